/*
 * Joins the plain and the ANSI lines of bulletin files into screens of coloured cells. The bytes
 * come from the plain line and the colours from the drawn ANSI row with the same index, so both
 * files must match line for line.
 */
#include "korval/web/page_screens.h"

#include <string_view>

#include "korval/bulletins/bulletin_rows.h"
#include "korval/web/draw_ansi_rows.h"

namespace {

// An empty line does not count as controls, so it stays as a blank row.
bool OnlyHostControls(std::string_view line) {
  return !line.empty() && line.find_first_not_of(kHostControls) == std::string_view::npos;
}

}  // namespace

std::vector<PageScreen> ScreensOfFiles(const std::vector<std::string>& plain_lines,
                                       const std::vector<std::string>& ansi_lines) {
  const std::vector<std::vector<Cell>> drawn = DrawAnsiRows(ansi_lines);
  std::vector<PageScreen> screens;
  for (size_t i = 0; i < plain_lines.size(); ++i) {
    const std::string& line = plain_lines[i];
    // This comes before the skip below, so a line that gives no row can still open a screen.
    if (screens.empty() || line.find(kFormFeed) != std::string::npos) screens.emplace_back();
    if (OnlyHostControls(line)) continue;
    const std::vector<Cell> none;
    // Without an ANSI row for this line, its cells stay light grey.
    const std::vector<Cell>& colours = i < drawn.size() ? drawn[i] : none;
    std::vector<Cell>& row = screens.back().Rows.emplace_back();
    for (size_t column = 0; column < line.size(); ++column) {
      // A plain row wider than its ANSI row (never written so) keeps the colour last drawn.
      uint8_t colour = kLightGrey;
      if (column < colours.size()) {
        colour = colours[column].Colour;
      } else if (!colours.empty()) {
        colour = colours.back().Colour;
      }
      row.push_back(Cell{static_cast<uint8_t>(line[column]), colour});
    }
  }
  return screens;
}

std::vector<PageScreen> ScreensOfFilePairs(const std::vector<ScreenFiles>& pairs) {
  std::vector<PageScreen> screens;
  for (const ScreenFiles& pair : pairs) {
    for (PageScreen& screen : ScreensOfFiles(pair.Plain, pair.Ansi)) screens.push_back(std::move(screen));
  }
  return screens;
}
