/*
 * Builds the HTML section that shows a board's history as charts. HistorySection has
 * ChartsOfHistory work out the figures, picks three colours from the board's scheme and, once
 * there are two runs to compare, appends the five charts in a fixed order to one string. Each
 * chart with figures is an SVG drawing hidden from screen readers, followed by a table with the
 * same numbers. Widths are percentages and heights are pixels, so the drawings stretch with the
 * page while text and rows keep their size.
 */
#include "korval/web/history_section.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "korval/web/history_charts.h"
#include "korval/web/html_text.h"
#include "platform/pc_colours.h"

namespace {

// A role's colour on the page; a role without a colour (a number outside 1 to 15) is light grey.
int RoleColour(const ColourScheme& colours, ColourRole role) {
  // Black, number 0, counts as no colour too, since it would vanish on a black page.
  const int number = colours.Numbers[RoleIndex(role)];
  return number >= 1 && number <= 15 ? number : kLightGrey;
}

// The same for words, which must be readable on black.
int WordColour(const ColourScheme& colours, ColourRole role) {
  // RoleColour has already replaced numbers outside 1 to 15, so ReadableOnBlack is asked about a
  // colour of the page only. Bars and lines skip this test and may be darker than words.
  const int colour = RoleColour(colours, role);
  return ReadableOnBlack(colour) ? colour : kLightGrey;
}

// The CSS colours for one section, worked out once in HistorySection and handed to each chart: the
// filled shapes, the axis and guide lines, and the text.
struct Palette {
  std::string Bars;
  std::string Lines;
  std::string Words;
};

// Horizontal places and widths, as a share of the drawing's width: 28.75 gives 28.750%.
std::string Percent(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f%%", value);
  return text;
}

// Vertical places, heights and radii, without a unit, which SVG takes as pixels here.
std::string Pixels(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// x comes as text because it can be a percentage, while y is the text's baseline in pixels. With
// end set the text finishes at x instead of starting there, which keeps a label at 100% inside the
// drawing. The text is escaped here, so callers pass it plain.
std::string SvgText(const std::string& x, double y, const std::string& text, const Palette& palette, bool end = false) {
  return "<text x=\"" + x + "\" y=\"" + Pixels(y) + "\" fill=\"" + palette.Words + "\"" +
         (end ? " text-anchor=\"end\"" : "") + ">" + Html(text) + "</text>\n";
}

int64_t Largest(const std::vector<ChartBar>& bars) {
  // Starting from 0 gives 0 for an empty list, which the charts test before they divide by it.
  int64_t largest = 0;
  for (const ChartBar& bar : bars) largest = std::max(largest, bar.Value);
  return largest;
}

// Leaves both the section and the svg open. The caller draws, closes the svg, adds its table and
// closes the section, in that order. The id ties the section to its heading and so must be unique
// on the page.
void OpenChart(std::string& out, const std::string& id, const std::string& title, int height) {
  out += "<section class=\"chart\" aria-labelledby=\"" + id + "\">\n<h3 id=\"" + id + "\">" + Html(title) + "</h3>\n";
  out += "<svg width=\"100%\" height=\"" + std::to_string(height) + "\" aria-hidden=\"true\" focusable=\"false\">\n";
}

// A table of label and value rows after a chart.
void AppendTable(std::string& out, const std::string& caption, const std::vector<std::string>& headers,
                 const std::vector<std::vector<std::string>>& rows) {
  out += "<table>\n<caption>" + Html(caption) + "</caption>\n<thead><tr>";
  for (const std::string& header : headers) out += "<th scope=\"col\">" + Html(header) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const std::vector<std::string>& row : rows) {
    // The first cell heads its row, so each row needs at least one cell. All cells are escaped
    // here.
    out += "<tr><th scope=\"row\">" + Html(row[0]) + "</th>";
    for (size_t i = 1; i < row.size(); ++i) out += "<td>" + Html(row[i]) + "</td>";
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

// Upright bars, one a period, with the largest figure at the top and the first and last period
// below.
void AppendColumns(std::string& out, const std::vector<ChartBar>& bars, const Palette& palette,
                   const std::string& unit) {
  // Bars stand on y = 160 and the tallest reaches up to 24, which leaves 136 pixels for the
  // largest figure and room above for the line that names it.
  constexpr double kTop = 24;
  constexpr double kBase = 160;
  const int64_t largest = Largest(bars);
  // The bars share the width evenly. The list must not be empty, for this division and for front()
  // and back() below.
  const double slot = 100.0 / static_cast<double>(bars.size());
  out += "<line x1=\"0\" y1=\"" + Pixels(kBase) + "\" x2=\"100%\" y2=\"" + Pixels(kBase) + "\" stroke=\"" +
         palette.Lines + "\"/>\n";
  // With no figure above 0 the loop is skipped, which also avoids dividing by zero; the base line
  // and labels still appear.
  for (size_t i = 0; i < bars.size() && largest > 0; ++i) {
    if (bars[i].Value <= 0) continue;
    // Heights are in proportion to the largest figure: with 200 as the largest, 50 gives 136 * 50
    // / 200 = 34 pixels. A small figure still gets 1 pixel, so it can be told from a period with
    // none.
    const double height =
        std::max(1.0, (kBase - kTop) * static_cast<double>(bars[i].Value) / static_cast<double>(largest));
    // Each bar takes the middle 70% of its slot, with 15% free on either side. With four bars a
    // slot is 25%, so the second starts at 28.75% and is 17.5% wide.
    out += "<rect x=\"" + Percent(slot * (static_cast<double>(i) + 0.15)) + "\" y=\"" + Pixels(kBase - height) +
           "\" width=\"" + Percent(slot * 0.7) + "\" height=\"" + Pixels(height) + "\" fill=\"" + palette.Bars +
           "\"/>\n";
  }
  out += SvgText("0", 16, "most: " + std::to_string(largest) + " " + unit, palette);
  // The labels' baseline is at 182, inside the 190 pixels that the callers ask of OpenChart.
  out += SvgText("0", kBase + 22, bars.front().Label, palette);
  out += SvgText("100%", kBase + 22, bars.back().Label, palette, /*end=*/true);
}

// Lying bars, one a row, each with its label before it and its figure after it.
void AppendRows(std::string& out, const std::vector<ChartBar>& bars, const Palette& palette) {
  // Callers size the drawing as 26 pixels times the number of bars, so a change here needs the
  // same change there.
  constexpr double kRow = 26;
  constexpr double kBarStart = 26;  // percent of the width, after the labels
  // The longest bar ends at 26 + 60 = 86%, which leaves the rest of the width for its figure.
  constexpr double kBarRoom = 60;
  const int64_t largest = Largest(bars);
  out += "<line x1=\"" + Percent(kBarStart) + "\" y1=\"0\" x2=\"" + Percent(kBarStart) + "\" y2=\"" +
         Pixels(kRow * static_cast<double>(bars.size())) + "\" stroke=\"" + palette.Lines + "\"/>\n";
  for (size_t i = 0; i < bars.size(); ++i) {
    // Each row holds a bar 16 pixels high with 5 free above and below it.
    const double top = kRow * static_cast<double>(i);
    const double width =
        largest > 0 ? kBarRoom * static_cast<double>(bars[i].Value) / static_cast<double>(largest) : 0.0;
    out += SvgText("0", top + 18, bars[i].Label, palette);
    if (width > 0) {
      out += "<rect x=\"" + Percent(kBarStart) + "\" y=\"" + Pixels(top + 5) + "\" width=\"" + Percent(width) +
             "\" height=\"16\" fill=\"" + palette.Bars + "\"/>\n";
    }
    // The figure follows 1% after the end of the bar: at half the largest value the bar is 30%
    // wide and the figure starts at 57%. A row of 0 has no bar and shows its figure at 27%.
    out += SvgText(Percent(kBarStart + width + 1), top + 18, std::to_string(bars[i].Value), palette);
  }
}

std::vector<std::vector<std::string>> BarRows(const std::vector<ChartBar>& bars) {
  std::vector<std::vector<std::string>> rows;
  for (const ChartBar& bar : bars) rows.push_back({bar.Label, std::to_string(bar.Value)});
  return rows;
}

void AppendNights(std::string& out, const HistoryCharts& charts, const Palette& palette) {
  OpenChart(out, "calls-per-night", "Calls per night, the last " + std::to_string(kChartNights) + " nights", 190);
  AppendColumns(out, charts.CallsPerNight, palette, "calls");
  out += "</svg>\n";
  // A new log makes that night's figure incomplete, so the nights concerned are named below the
  // chart.
  if (!charts.NewLogNights.empty()) {
    std::string nights;
    for (const std::string& night : charts.NewLogNights) nights += (nights.empty() ? "" : ", ") + night;
    out += "<p>The callers log was started anew before the run of " + Html(nights) +
           ": that night counts the new log's calls; what the old log gained after the run before and before "
           "it was replaced cannot be known.</p>\n";
  }
  AppendTable(out, "Calls per night", {"Night", "Calls"}, BarRows(charts.CallsPerNight));
  out += "</section>\n";
}

void AppendMonths(std::string& out, const HistoryCharts& charts, const Palette& palette) {
  OpenChart(out, "calls-per-month", "Calls per month, the last " + std::to_string(kChartMonths) + " months", 190);
  AppendColumns(out, charts.CallsPerMonth, palette, "calls");
  out += "</svg>\n";
  AppendTable(out, "Calls per month", {"Month", "Calls"}, BarRows(charts.CallsPerMonth));
  out += "</section>\n";
}

// Shares are parts of the sum over the nodes in the chart, not of all lines in the log.
void AppendNodes(std::string& out, const HistoryCharts& charts, const Palette& palette) {
  OpenChart(out, "node-share",
            "Each node's share of the log lines, the last " + std::to_string(kRecentNights) + " nights",
            static_cast<int>(26 * charts.NodeLines.size()));
  AppendRows(out, charts.NodeLines, palette);
  out += "</svg>\n";
  int64_t total = 0;
  for (const ChartBar& bar : charts.NodeLines) total += bar.Value;
  std::vector<std::vector<std::string>> rows;
  for (const ChartBar& bar : charts.NodeLines) {
    char share[32];
    // With 30 lines out of 120 this gives 25.0%. If no node has lines each share is 0.0%, as a
    // division by zero would print no number.
    std::snprintf(share, sizeof share, "%.1f%%",
                  total > 0 ? 100.0 * static_cast<double>(bar.Value) / static_cast<double>(total) : 0.0);
    rows.push_back({bar.Label, std::to_string(bar.Value), share});
  }
  AppendTable(out, "Log lines naming each node", {"Node", "Lines", "Share"}, rows);
  out += "</section>\n";
}

// Draws a grid of dots, one row for each speed and one column for each month, and then the same
// figures with months as rows. The list of months must not be empty, as the slot width divides by
// its size and the labels take its first and last month.
void AppendSpeeds(std::string& out, const HistoryCharts& charts, const Palette& palette) {
  constexpr double kRow = 24;
  constexpr double kLabels = 20;  // percent of the width
  // The 30 pixels beyond the rows hold the month labels, whose baseline is 24 below the last row.
  const int height = static_cast<int>(kRow * kSpeedCount + 30);
  OpenChart(out, "speeds-per-month", "Modem speeds by month, the last " + std::to_string(kSpeedMonths) + " months",
            height);
  // One largest figure for all speeds and months, so dots can be compared across the whole grid.
  int64_t largest = 0;
  for (const SpeedMonth& month : charts.SpeedsByMonth) {
    for (int64_t count : month.Counts) largest = std::max(largest, count);
  }
  // The months share the 80% to the right of the labels: four months would get 20% each, with dots
  // centred at 30, 50, 70 and 90%.
  const double slot = (100.0 - kLabels) / static_cast<double>(charts.SpeedsByMonth.size());
  for (int i = 0; i < kSpeedCount; ++i) {
    // The middle of the row, moved down by 4 so that the largest dot has room above: the first
    // rows lie at 16 and 40.
    const double y = kRow * (i + 0.5) + 4;
    out += SvgText("0", y + 5, SpeedLabel(i), palette);
    out += "<line x1=\"" + Percent(kLabels) + "\" y1=\"" + Pixels(y) + "\" x2=\"100%\" y2=\"" + Pixels(y) +
           "\" stroke=\"" + palette.Lines + "\"/>\n";
    for (size_t m = 0; m < charts.SpeedsByMonth.size() && largest > 0; ++m) {
      const int64_t count = charts.SpeedsByMonth[m].Counts[static_cast<size_t>(i)];
      // No dot for 0, as the smallest radius would make it look like a few calls.
      if (count <= 0) continue;
      // The dot's area grows with the figure.
      const double radius = 1.5 + 8.5 * std::sqrt(static_cast<double>(count) / static_cast<double>(largest));
      out += "<circle cx=\"" + Percent(kLabels + slot * (static_cast<double>(m) + 0.5)) + "\" cy=\"" + Pixels(y) +
             "\" r=\"" + Pixels(radius) + "\" fill=\"" + palette.Bars + "\"/>\n";
    }
  }
  out += SvgText(Percent(kLabels), kRow * kSpeedCount + 24, charts.SpeedsByMonth.front().Month, palette);
  out += SvgText("100%", kRow * kSpeedCount + 24, charts.SpeedsByMonth.back().Month, palette, /*end=*/true);
  out += "</svg>\n";
  // Eleven columns are wider than a phone: the table scrolls in its own box.
  out += "<div class=\"scroll\" tabindex=\"0\" role=\"region\" aria-label=\"Modem speeds by month, table\">\n";
  std::vector<std::string> headers = {"Month"};
  for (int i = 0; i < kSpeedCount; ++i) headers.push_back(SpeedLabel(i));
  std::vector<std::vector<std::string>> rows;
  for (const SpeedMonth& month : charts.SpeedsByMonth) {
    // Starts the row with one cell, the month; the figures follow in the order of the headers,
    // which is that of SpeedLabel.
    std::vector<std::string>& row = rows.emplace_back(1, month.Month);
    for (int64_t count : month.Counts) row.push_back(std::to_string(count));
  }
  AppendTable(out, "Connections by modem speed (bps) and month", headers, rows);
  out += "</div>\n</section>\n";
}

void AppendDoors(std::string& out, const HistoryCharts& charts, const Palette& palette) {
  const std::string title = "Doors played most, the last " + std::to_string(kRecentNights) + " nights";
  // Without doors there would be a drawing of height 0 and an empty table, so a sentence takes
  // their place. The id and heading stay the same as in the full chart.
  if (charts.DoorsPlayed.empty()) {
    out += "<section class=\"chart\" aria-labelledby=\"doors-played\">\n<h3 id=\"doors-played\">" + Html(title) +
           "</h3>\n<p>No door was played in these nights.</p>\n</section>\n";
    return;
  }
  OpenChart(out, "doors-played", title, static_cast<int>(26 * charts.DoorsPlayed.size()));
  AppendRows(out, charts.DoorsPlayed, palette);
  out += "</svg>\n";
  AppendTable(out, "Door runs", {"Door", "Runs"}, BarRows(charts.DoorsPlayed));
  out += "</section>\n";
}

}  // namespace

// Returns a whole section in either case, so the caller can place it in the page as it is.
std::string HistorySection(const History& history, const ColourScheme& colours) {
  const HistoryCharts charts = ChartsOfHistory(history);
  // The order follows Palette's fields: bars, lines, words. Only the words go through WordColour,
  // which makes sure they can be read.
  const Palette palette{std::string(CssColour(RoleColour(colours, ColourRole::InteriorTotals))),
                        std::string(CssColour(RoleColour(colours, ColourRole::InteriorBoxes))),
                        std::string(CssColour(WordColour(colours, ColourRole::InteriorText)))};
  std::string out =
      "<section class=\"history\" aria-labelledby=\"history\">\n<h2 id=\"history\">The board over time</h2>\n";
  // Figures come from comparing a run with the one before it, so a single run has nothing to draw.
  // This return also spares the chart functions a history without periods.
  if (charts.Runs < 2) {
    out += "<p>korval has seen " + std::to_string(charts.Nights) + (charts.Nights == 1 ? " night" : " nights") +
           " of this board so far; the charts begin with the next run, which has a run before it to compare.</p>\n";
    return out + "</section>\n";
  }
  out +=
      "<p>Each night counts what the callers log gained up to that night's run; the first run counts "
      "nothing, as it has no run before it.</p>\n";
  out += "<div class=\"charts\">\n";
  AppendNights(out, charts, palette);
  AppendMonths(out, charts, palette);
  AppendNodes(out, charts, palette);
  AppendSpeeds(out, charts, palette);
  AppendDoors(out, charts, palette);
  out += "</div>\n</section>\n";
  return out;
}
