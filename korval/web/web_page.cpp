/*
 * Puts together the whole statistics page as one HTML string, with its style sheet inside. WebPage
 * first works out the heading and a font size from the widest screen, then writes the head, the
 * history section if there is one, and a section for each bulletin. Each bulletin appears twice:
 * AppendScreen draws the coloured cells, hidden from screen readers, and AppendScreenText gives
 * the same screen's figures as a table. Text from outside is kept plain until it is written and is
 * escaped at that point, so it must not be escaped earlier.
 */
#include "korval/web/web_page.h"

#include <algorithm>
#include <cstdio>

#include "common/site_name.h"
#include "korval/web/history_section.h"
#include "korval/web/html_text.h"
#include "korval/web/screen_figures.h"
#include "platform/cp437.h"
#include "platform/pc_colours.h"

namespace {

// A screen's cell is about 0.6 of the font size wide in the usual monospace fonts; the font is
// sized so that the widest block still fits a phone's window.
constexpr double kCellWidthPerFontSize = 0.6;
// The fewest columns the font size is worked out for, so a page of narrow screens does not get
// larger letters.
constexpr int kNarrowestBlock = 80;

// One cell's glyph as HTML text.
void AppendGlyph(std::string& out, uint8_t byte) {
  std::string glyph;
  AppendUtf8(glyph, Cp437ToUnicode(byte));
  // Escaped after the conversion, since the cell may hold a character such as < or & that HTML
  // would take as markup.
  AppendHtml(out, glyph);
}

void AppendScreen(std::string& out, const PageScreen& screen) {
  out += "<pre class=\"screen\" aria-hidden=\"true\">";
  for (const std::vector<Cell>& row : screen.Rows) {
    size_t i = 0;
    while (i < row.size()) {
      // Only the low four bits are used, which gives the numbers 0 to 15 that the style sheet has
      // classes for.
      const uint8_t colour = row[i].Colour & 15;
      out += "<span class=\"c";
      out += std::to_string(colour);
      out += "\">";
      // Neighbouring cells of one colour share a span: colours 7, 7, 15 give two spans, not three.
      // The first cell matches its own colour, so the outer loop moves on by at least one cell.
      for (; i < row.size() && (row[i].Colour & 15) == colour; ++i) AppendGlyph(out, row[i].Byte);
      out += "</span>";
    }
    out += '\n';
  }
  out += "</pre>\n";
}

// The screen's words for a reader: its title as a heading, then its figures as a table.
void AppendScreenText(std::string& out, const ScreenText& text, size_t number) {
  // Must be the id that WebPage gives to the bulletin's h3, since the table takes its name from
  // that heading. The number counts from 1.
  const std::string id = "bulletin-" + std::to_string(number);
  const std::string title = text.Title.empty() ? "Bulletin " + std::to_string(number) : text.Title;
  out += "<table class=\"figures\" aria-labelledby=\"" + id + "\">\n<caption>The figures of " + Html(title) +
         "</caption>\n<tbody>\n";
  for (const ScreenFigure& figure : text.Figures) {
    out += "<tr><th scope=\"row\">" + Html(figure.Label) + "</th><td>" + Html(figure.Value) + "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

size_t WidestRow(const std::vector<PageScreen>& screens) {
  size_t widest = kNarrowestBlock;
  for (const PageScreen& screen : screens) {
    for (const std::vector<Cell>& row : screen.Rows) widest = std::max(widest, row.size());
  }
  return widest;
}

int HeadingColour(const ColourScheme* colours) {
  if (colours == nullptr) return kWhite;
  const int number = colours->Numbers[RoleIndex(ColourRole::Header)];
  // The range is tested first, so ReadableOnBlack is asked only about 1 to 15; a number outside
  // it, or a colour too dark for the black page, falls back to white.
  return number >= 1 && number <= 15 && ReadableOnBlack(number) ? number : kWhite;
}

}  // namespace

// Trimmed while still in code page 437 and converted afterwards. The result is not yet escaped for
// HTML.
std::string DisplayedSiteName(std::string_view site_name) { return Cp437ToUtf8(TrimmedSiteName(site_name)); }

std::string WebPage(const WebPageParts& parts) {
  const std::string site = DisplayedSiteName(parts.SiteName);
  // A site name that is empty after trimming leaves out the colon as well.
  const std::string heading = site.empty() ? std::string("BBS statistics") : site + ": BBS statistics";
  const std::string made = ShownTime(parts.Made);
  // One width for all screens, so that they are shown in the same letter size.
  const size_t columns = WidestRow(parts.Screens);
  // Font size in hundredths of the window's width, so that `columns` cells and a margin fit.
  const double font_vw = 100.0 / (static_cast<double>(columns) * kCellWidthPerFontSize + 2.0);
  char font_size[32];
  std::snprintf(font_size, sizeof font_size, "%.3fvw", font_vw);

  std::string out;
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<meta name=\"generator\" content=\"korval " KORVAL_VERSION "\">\n<title>";
  AppendHtml(out, heading + " " + made);
  out += "</title>\n<style>\n";
  out += "html,body{margin:0;background:#000;color:#AAAAAA}\n";
  out += "body{padding:1em 0;font:16px/1.5 \"DejaVu Sans\",\"Liberation Sans\",Arial,sans-serif}\n";
  // Words keep a margin from the window's edges; the screens, which are sized to the window, do not.
  out += "header,h2,h3,p,table,.scroll{margin-left:1rem;margin-right:1rem}\n";
  out += "h1,h2,h3{color:" + std::string(CssColour(HeadingColour(parts.Colours))) + ";line-height:1.25}\n";
  out += "h1{font-size:1.6rem;margin:0 0 .25rem}\nh2{font-size:1.35rem;margin-top:2rem}\nh3{font-size:1.1rem}\n";
  out += "header p{margin:0}\n";
  out += "table{border-collapse:collapse;margin-bottom:1.5rem}\n";
  out += "caption{text-align:left;color:#FFFFFF;padding-bottom:.25rem}\n";
  out += "th,td{padding:.1rem .75rem .1rem 0;border-bottom:1px solid #555555;text-align:left}\n";
  out += "th{white-space:nowrap}\ntd{text-align:right;color:#FFFFFF}\nthead th{color:#FFFFFF}\n";
  out += ".scroll{overflow-x:auto}\n.scroll table{margin-left:0;margin-right:0}\n";
  out += "svg{display:block;width:calc(100% - 2rem);margin:0 1rem .75rem;font-size:14px;overflow:visible}\n";
  out +=
      "@media (min-width:60em){.charts{display:grid;grid-template-columns:1fr 1fr;column-gap:2rem}"
      ".figures{display:inline-table;vertical-align:top}}\n";
  // One ch is the width of the digit 0, and in a monospace font that is the width of a cell, so
  // the block is exactly as wide as its widest row and the auto margins can centre it.
  out += "pre{display:block;width:" + std::to_string(columns) + "ch;margin:0 auto 1em;padding:0;";
  out += "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,\"Courier New\",monospace;";
  // The smaller of the two wins: with 80 columns the letters grow with the window until it is 800
  // pixels wide and then stay at 16 pixels.
  out += "font-size:min(16px," + std::string(font_size) + ");";
  // Rows touch, so that the frames' lines join from row to row.
  out += "line-height:1;letter-spacing:0;font-variant-ligatures:none;white-space:pre;background:#000}\n";
  for (int colour = 0; colour < 16; ++colour) {
    out += ".c" + std::to_string(colour) + "{color:" + std::string(CssColour(colour)) + "}\n";
  }
  out += "</style>\n</head>\n<body>\n<header>\n<h1>";
  AppendHtml(out, heading);
  out += "</h1>\n<p>Made <time datetime=\"" + IsoTime(parts.Made) + "\">" + made +
         "</time> by korval " KORVAL_VERSION " from the board's callers log.</p>\n</header>\n<main>\n";
  // The section needs both the history and the colours; when either is missing it is left out and
  // the page goes straight to the bulletins.
  if (parts.BoardHistory != nullptr && parts.Colours != nullptr) {
    out += HistorySection(*parts.BoardHistory, *parts.Colours);
  }
  out += "<section aria-labelledby=\"bulletins\">\n<h2 id=\"bulletins\">The bulletins</h2>\n";
  for (size_t i = 0; i < parts.Screens.size(); ++i) {
    // Read once for each screen, so that the heading and the table below it use the same title.
    const ScreenText text = TextOfScreen(parts.Screens[i]);
    const size_t number = i + 1;
    out += "<section class=\"bulletin\" aria-labelledby=\"bulletin-" + std::to_string(number) + "\">\n";
    // Falls back to the same "Bulletin N" as the table's caption, so the two agree for a screen
    // without a title.
    out += "<h3 id=\"bulletin-" + std::to_string(number) + "\">" +
           Html(text.Title.empty() ? "Bulletin " + std::to_string(number) : text.Title) + "</h3>\n";
    AppendScreen(out, parts.Screens[i]);
    AppendScreenText(out, text, number);
    out += "</section>\n";
  }
  out += "</section>\n</main>\n</body>\n</html>\n";
  return out;
}
