/*
 * Turns text with ANSI colour sequences into rows of coloured cells. One Rendition lasts through
 * all the lines: ReadEscape consumes a sequence and lets Apply change the colour, and each byte
 * drawn takes the colour of that moment.
 */
#include "korval/web/draw_ansi_rows.h"

#include <string_view>

#include "korval/bulletins/bulletin_rows.h"
#include "platform/pc_colours.h"

namespace {

constexpr char kEscape = '\x1b';

// The terminal's colour: one of the eight ANSI colours and whether it is brightened.
struct Rendition {
  int Base = kLightGrey;
  bool Bright = false;
  // Brightness joins the base colour only here, as bit 3, so choosing another base after parameter
  // 1 stays bright.
  uint8_t Colour() const { return static_cast<uint8_t>(Bright ? Base | 8 : Base); }
};

void Apply(Rendition& rendition, int parameter) {
  if (parameter == 0) {
    rendition = Rendition{};
  } else if (parameter == 1) {
    rendition.Bright = true;
  } else if (parameter == 22) {
    rendition.Bright = false;
  } else if (parameter >= 30 && parameter <= 37) {
    // ANSI numbers red 1 and blue 4, the PC palette the reverse, so the parameter goes through a
    // table.
    rendition.Base = kPcAnsiOrder[static_cast<size_t>(parameter - 30)];
  } else if (parameter == 39) {
    rendition.Base = kLightGrey;
  }
}

// Reads the sequence that starts at line[i] (the escape byte) and returns the index after it.
size_t ReadEscape(std::string_view line, size_t i, Rendition& rendition) {
  ++i;
  if (i >= line.size() || line[i] != '[') return i;
  ++i;
  std::vector<int> parameters;
  int value = 0;
  bool any = false;
  while (i < line.size()) {
    const char c = line[i++];
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      // An empty parameter counts as 0: "ESC[;31m" resets and then chooses red.
      parameters.push_back(any ? value : 0);
      value = 0;
      any = false;
    } else if (c >= 0x40 && c <= 0x7e) {
      // The final byte also ends the last parameter, so "ESC[m" holds a single 0 and resets.
      parameters.push_back(any ? value : 0);
      if (c == 'm') {
        for (int parameter : parameters) Apply(rendition, parameter);
      }
      return i;
    }
  }
  return i;
}

}  // namespace

std::vector<std::vector<Cell>> DrawAnsiRows(const std::vector<std::string>& lines) {
  std::vector<std::vector<Cell>> rows;
  Rendition rendition;
  for (const std::string& line : lines) {
    std::vector<Cell>& row = rows.emplace_back();
    size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      if (c == kEscape) {
        i = ReadEscape(line, i, rendition);
        continue;
      }
      if (kHostControls.find(c) == std::string_view::npos) {
        row.push_back(Cell{static_cast<uint8_t>(c), rendition.Colour()});
      }
      ++i;
    }
  }
  return rows;
}
