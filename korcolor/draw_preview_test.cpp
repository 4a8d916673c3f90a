/*
 * Draws the preview on an in-memory console and compares the resulting screen cell by cell with a
 * second description of the bulletin. ExpectedRows writes that description in UTF-8 glyphs and
 * role colours, without using the drawing helpers, so a slip in those does not repeat itself here.
 * ExpectPreview flattens each row into cells and also checks column 80, the rows below and the
 * cursor. The tests vary the colours, the site name, the date and what the screen held before.
 */
#include "korcolor/draw_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/memory/memory_console.h"

namespace {

// A run of bytes in one colour; a row's pieces lie side by side from column 1.
struct Piece {
  int Colour = 0;
  std::string Bytes;  // code page 437
};
using Row = std::vector<Piece>;

// A piece written here in UTF-8, as the glyphs appear on the screen.
Piece Glyphs(int colour, const std::string& utf8) { return {colour, Utf8ToCp437(utf8)}; }

// Repeats a whole UTF-8 sequence; the string fill constructor takes a single byte and could not
// repeat a box glyph.
std::string Repeat(const std::string& utf8, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += utf8;
  return text;
}

// The sample bulletin's rows 1 to 21 as the sysop must see them.
std::vector<Row> ExpectedRows(const ColourChoice& choice) {
  const int frame = choice.Colour(ColourRole::ExteriorBox);
  const int boxes = choice.Colour(ColourRole::InteriorBoxes);
  const int text = choice.Colour(ColourRole::InteriorText);
  const int totals = choice.Colour(ColourRole::InteriorTotals);
  const Row box_top = {Glyphs(frame, "│ "), Glyphs(boxes, "┌" + Repeat("─", 73) + "┐"), Glyphs(frame, " │")};
  const Row box_bottom = {Glyphs(frame, "│ "), Glyphs(boxes, "└" + Repeat("─", 73) + "┘"), Glyphs(frame, " │")};
  const Row box_middle = {Glyphs(frame, "│ "), Glyphs(boxes, "├" + Repeat("─", 73) + "┤"), Glyphs(frame, " │")};
  const Row frame_middle = {Glyphs(frame, "╞" + Repeat("═", 77) + "╡")};
  auto figures = [&](const std::string& inner_left, const std::vector<std::string>& labels) {
    Row row = {Glyphs(frame, "│ "), Glyphs(boxes, inner_left)};
    for (const std::string& label : labels) {
      row.push_back(Glyphs(text, label));
      // AllWhite leaves SampleFigure at 0, which is three blanks and a zero in 4 columns.
      row.push_back(Glyphs(totals, "   0"));
    }
    row.push_back(Glyphs(boxes, " │"));
    row.push_back(Glyphs(frame, " │"));
    return row;
  };
  const Row nodes_1_to_4 = figures("│", {" Node1: ", "         Node2: ", "        Node3: ", "          Node4: "});
  const Row nodes_5_to_8 = figures("│", {" Node5: ", "         Node6: ", "        Node7: ", "          Node8: "});
  return {
      {Glyphs(frame, "╒" + Repeat("═", 77) + "╕")},
      {Glyphs(frame, "│ "), Glyphs(9, "KORVAL v2.5 "),
       Glyphs(choice.Colour(ColourRole::Header), "        -■ MODEM CONNECTION INFORMATION ■-         "),
       Glyphs(choice.Colour(ColourRole::Header), std::string(12, ' ')), Glyphs(frame, " │")},
      frame_middle,
      box_top,
      {Glyphs(frame, "│ "), Glyphs(boxes, "│ "), Glyphs(choice.Colour(ColourRole::BbsTitle), "BBS STATISTICS FOR: "),
       Piece{choice.Colour(ColourRole::BbsName), choice.SiteName},
       Piece{choice.Colour(ColourRole::Date), std::string(13, ' ') + choice.Stamp.DateText}, Glyphs(boxes, " │"),
       Glyphs(frame, " │")},
      box_bottom,
      box_top,
      figures("│", {" Total Calls: ", "   ANSI Logons: ", "   RIP Logons: ", "    Local: "}),
      box_middle,
      nodes_1_to_4,
      nodes_5_to_8,
      box_bottom,
      box_top,
      figures("│", {"  2400: ", "     4800: ", "    9600: ", "     12000: ", "    14400: "}),
      figures("│ ", {"16800: ", "    19200: ", "   21600: ", "     24000: ", "    28800: "}),
      box_middle,
      figures("│", {" Error Correction: ", "     New Callers: ", "     Dropped Carriers: "}),
      box_bottom,
      frame_middle,
      {Glyphs(frame, "│ "), Piece{8, std::string(kPreviewFooter)}, Glyphs(frame, " │")},
      {Glyphs(frame, "╘" + Repeat("═", 77) + "╛")},
  };
}

// Compares every cell of rows 1 to 21 with the expected pieces and checks that the rest of the
// screen is blank; reports the first differing cell of each row.
void ExpectPreview(const Screen& screen, const ColourChoice& choice) {
  const std::vector<Row> rows = ExpectedRows(choice);
  // Guards the indexing by row below; on a mismatch it leaves this helper only, not the calling
  // test.
  ASSERT_EQ(rows.size(), static_cast<size_t>(kPreviewRows));
  for (int row = 1; row <= kPreviewRows; ++row) {
    std::vector<Cell> expected;
    for (const Piece& piece : rows[static_cast<size_t>(row - 1)]) {
      // Box glyphs lie above 127 and char may be signed, so each byte is cast to uint8_t before
      // the comparison.
      for (char byte : piece.Bytes)
        expected.push_back(Cell{static_cast<uint8_t>(byte), static_cast<uint8_t>(piece.Colour)});
    }
    // Checks the expected text itself, so a miscounted label fails here rather than reading past
    // the end of the cells.
    ASSERT_EQ(expected.size(), static_cast<size_t>(kPreviewWidth)) << "row " << row;
    for (int column = 1; column <= kPreviewWidth; ++column) {
      const Cell& want = expected[static_cast<size_t>(column - 1)];
      const Cell& got = CellAt(screen, column, row);
      if (got != want) {
        ADD_FAILURE() << "row " << row << " column " << column << ": byte " << int{got.Byte} << " colour "
                      << int{got.Colour} << ", expected byte " << int{want.Byte} << " colour " << int{want.Colour};
        // One wrong width shifts the rest of the row, so further differences would only repeat the
        // first.
        break;
      }
    }
    // The preview is 79 wide, and the last screen column must stay blank.
    EXPECT_EQ(CellAt(screen, 80, row).Byte, ' ') << "row " << row;
  }
  for (int row = kPromptRow; row <= kScreenRows; ++row) EXPECT_EQ(TrimmedRowText(screen, row), "") << "row " << row;
  // The line break after row 21 must leave the cursor where the prompts start.
  EXPECT_EQ(screen.Column, 1);
  EXPECT_EQ(screen.Row, kPromptRow);
}

// The name must come in as 30 code page 437 bytes, because nothing here pads or converts it.
ColourChoice AllWhite(std::string site_name) {
  ColourChoice choice;
  choice.RoleColours.fill(15);
  choice.SiteName = std::move(site_name);
  choice.Stamp.DateText = "03-05-96";
  return choice;
}

TEST(DrawPreview, DrawsEveryCellOfTheSampleBulletin) {
  struct Case {
    std::string name;
    ColourChoice choice;
  };
  ColourChoice chosen = AllWhite("Night Owl BBS                 ");
  // Eight different colours, none of them the fixed 8 or 9, so a piece drawn in another role's
  // colour shows up.
  chosen.RoleColours = {1, 2, 3, 4, 5, 6, 10, 12};
  // 26 letters, three bytes above 127 and an exclamation mark make 30, with no blank to hide a
  // lost last character.
  ColourChoice full_name = AllWhite("ABCDEFGHIJKLMNOPQRSTUVWXYZ\x84\x94\x81!");
  // Each role gets another colour than in the case before.
  full_name.RoleColours = {14, 13, 12, 11, 10, 7, 3, 2};
  const std::vector<Case> cases = {
      {"all roles white", AllWhite("Night Owl BBS                 ")},
      {"a colour of its own for every role", chosen},
      {"a site name of 30 characters", full_name},
      {"an empty site name", AllWhite(std::string(30, ' '))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole console;
    DrawPreview(console, c.choice);
    ExpectPreview(console.Model, c.choice);
  }
}

// Shows that the name fills its 30 columns whether blank or full: 4 + 20 + 30 = 54, so the date
// piece follows in column 55.
TEST(DrawPreview, DatePieceStartsInColumn55WhateverTheName) {
  for (const std::string& name : {std::string(30, ' '), std::string(30, 'W')}) {
    SCOPED_TRACE(name);
    ColourChoice choice = AllWhite(name);
    // Name and date need different colours, since with a blank name only the colour marks the
    // border between them.
    choice.RoleColours[RoleIndex(ColourRole::BbsName)] = 4;
    choice.RoleColours[RoleIndex(ColourRole::Date)] = 2;
    choice.Stamp.DateText = "12-31-99";
    MemoryConsole console;
    DrawPreview(console, choice);
    EXPECT_EQ(CellAt(console.Model, 54, 5), (Cell{static_cast<uint8_t>(name.back()), 4}));
    EXPECT_EQ(CellAt(console.Model, 55, 5), (Cell{' ', 2}));
    // The piece opens with 13 blanks, so the date itself starts in column 55 + 13 = 68, which is
    // index 67 of the row text.
    EXPECT_EQ(RowText(console.Model, 5).substr(67, 8), "12-31-99");
    EXPECT_EQ(CellAt(console.Model, 68, 5), (Cell{'1', 2}));
  }
}

TEST(DrawPreview, ClearsWhatWasOnTheScreenBefore) {
  MemoryConsole console;
  // Row 22 lies below the preview and is not drawn over, so only the clearing can remove this
  // text.
  console.MoveTo(1, 22);
  console.Write(std::string(79, 'X'));
  console.MoveTo(40, 3);
  console.Write("leftover");
  const ColourChoice choice = AllWhite(std::string(30, ' '));
  DrawPreview(console, choice);
  ExpectPreview(console.Model, choice);
}

}  // namespace
