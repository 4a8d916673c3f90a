/*
 * Checks DrawAnsiRows against a table of cases, each giving raw lines and the drawing expected.
 * Drawn flattens the resulting cells into one string, so bytes, colours and row ends are compared
 * together.
 */
#include "korval/web/draw_ansi_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each drawn cell as its byte followed by its colour in hexadecimal, e.g. "a7b7" for "ab" in grey.
std::string Drawn(const std::vector<std::vector<Cell>>& rows) {
  std::string out;
  for (const std::vector<Cell>& row : rows) {
    for (const Cell& cell : row) {
      out += static_cast<char>(cell.Byte);
      out += "0123456789abcdef"[cell.Colour & 15];
    }
    // Closes empty rows too, so a line that draws nothing still shows as a lone bar.
    out += '|';
  }
  return out;
}

// For the title's blue, 1;33 gives brown 6 plus the bright bit 8, shown as e; 1;34 then changes
// only the base to blue 1, and 1 + 8 is 9. The NUL case passes explicit lengths, because a plain C
// string would end at the NUL.
TEST(DrawAnsiRows, ColoursAsATerminalShowsThem) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string drawn;
  };
  const Case cases[] = {
      {"no sequence is light grey", {"ab"}, "a7b7|"},
      {"the fifteen colours of the scheme's table",
       {"\x1b[0;34ma\x1b[0;32mb\x1b[0;36mc\x1b[0;31md\x1b[0;35me\x1b[0;33mf\x1b[0mg\x1b[0;1;30mh",
        "\x1b[0;1;34mi\x1b[0;1;32mj\x1b[0;1;36mk\x1b[0;1;31ml\x1b[0;1;35mm\x1b[0;1;33mn\x1b[0;1mo"},
       "a1b2c3d4e5f6g7h8|i9jakblcmdneof|"},
      {"the colour carries over to the next line", {"\x1b[0;1;33mx", "y"}, "xe|ye|"},
      {"bright without a reset keeps the brightness: the title's blue", {"\x1b[0;1;33m\x1b[1;34mK"}, "K9|"},
      {"bright without a reset after a dim colour", {"\x1b[0;33m\x1b[1;34mK"}, "K9|"},
      {"a colour without a reset keeps the brightness", {"\x1b[0;1m\x1b[31mr"}, "rc|"},
      {"22 dims, 39 is the default colour", {"\x1b[0;1;31ma\x1b[22mb\x1b[39mc"}, "acb4c7|"},
      {"an empty parameter is a reset", {"\x1b[1;31ma\x1b[mb\x1b[;1mc"}, "acb7cf|"},
      {"other sequences draw nothing", {"\x1b[2J\x1b[1;1Ha\x1b[Kb"}, "a7b7|"},
      {"the host's control bytes draw nothing", {"\x0c\x02\x03", "\x1b[0m\x10", "a"}, "||a7|"},
      {"NUL is drawn like a letter",
       {std::string("a\0b", 3)},
       std::string("a7\0"
                   "7b7|",
                   7)},
      {"a sequence cut off at the line end", {"a\x1b[1;3"}, "a7|"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message; EXPECT_EQ lets the remaining cases run.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Drawn(DrawAnsiRows(c.lines)), c.drawn);
  }
}

}  // namespace
