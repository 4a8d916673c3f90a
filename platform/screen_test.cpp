/*
 * Exercises the screen model through its public functions: writing, wrapping, scrolling, clearing,
 * cursor limits, row comparison and shortening. Each test builds its own Screen, places the
 * cursor, acts, then reads cells back through CellAt, RowText or TrimmedRowText. Checks on Column
 * and Row matter as much as the text, since the next write starts there.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

namespace {

TEST(WriteText, WritesAtTheCursorInTheCurrentColour) {
  Screen screen;
  MoveCursor(screen, 5, 3);
  SetTextColour(screen, 13);
  WriteText(screen, "Hi");
  EXPECT_EQ(CellAt(screen, 5, 3), (Cell{'H', 13}));
  EXPECT_EQ(CellAt(screen, 6, 3), (Cell{'i', 13}));
  // The cell after the text must still be a default one, in byte and in colour.
  EXPECT_EQ(CellAt(screen, 7, 3), Cell{});
  EXPECT_EQ(screen.Column, 7);
  EXPECT_EQ(screen.Row, 3);
}

// Columns 78 to 80 take "abc"; "de" goes on in row 3 and leaves the cursor at column 3.
TEST(WriteText, WrapsPastColumn80) {
  Screen screen;
  MoveCursor(screen, 78, 2);
  WriteText(screen, "abcde");
  EXPECT_EQ(TrimmedRowText(screen, 2), std::string(77, ' ') + "abc");
  EXPECT_EQ(TrimmedRowText(screen, 3), "de");
  EXPECT_EQ(screen.Column, 3);
  EXPECT_EQ(screen.Row, 3);
}

// The cursor moves on at once, without waiting for another character.
TEST(WriteText, CharacterInColumn80TakesTheCursorToTheNextRow) {
  Screen screen;
  MoveCursor(screen, 80, 4);
  WriteText(screen, "x");
  EXPECT_EQ(CellAt(screen, 80, 4).Byte, 'x');
  EXPECT_EQ(screen.Column, 1);
  EXPECT_EQ(screen.Row, 5);
}

TEST(WriteText, ScrollsBelowRow25) {
  Screen screen;
  WriteText(screen, "top");
  MoveCursor(screen, 1, 25);
  SetTextColour(screen, 14);
  // The 80 b's fill row 25 and the "n" that follows forces one scroll, so they end up in row 24
  // with "next" below them.
  WriteText(screen, std::string(80, 'b') + "next");
  EXPECT_EQ(TrimmedRowText(screen, 1), "");  // "top" scrolled away
  EXPECT_EQ(TrimmedRowText(screen, 24), std::string(80, 'b'));
  EXPECT_EQ(TrimmedRowText(screen, 25), "next");
  EXPECT_EQ(CellAt(screen, 1, 25).Colour, 14);
  // The row brought in by the scroll is blank in the default colour, although colour 14 is
  // current.
  EXPECT_EQ(CellAt(screen, 5, 25), Cell{});
  EXPECT_EQ(screen.Row, 25);
  EXPECT_EQ(screen.Column, 5);
}

// Control bytes such as escape and bell are stored as characters, not acted on. The expected
// string is given its length because a plain literal would end at the NUL.
TEST(WriteText, KeepsEveryByte) {
  Screen screen;
  WriteText(screen, std::string(1, '\0') + "\x1b\x07\xFF");
  EXPECT_EQ(RowText(screen, 1).substr(0, 4), std::string("\0\x1b\x07\xFF", 4));
}

TEST(BreakLine, MovesToColumnOneOfTheNextRowAndScrollsAtTheBottom) {
  Screen screen;
  MoveCursor(screen, 30, 10);
  BreakLine(screen);
  EXPECT_EQ(screen.Column, 1);
  EXPECT_EQ(screen.Row, 11);

  WriteText(screen, "row 11");
  MoveCursor(screen, 9, 25);
  BreakLine(screen);
  EXPECT_EQ(screen.Row, 25);
  EXPECT_EQ(screen.Column, 1);
  // The scroll moved the text up from row 11, where it was written.
  EXPECT_EQ(TrimmedRowText(screen, 10), "row 11");
}

TEST(ClearScreen, BlanksCellsHomesTheCursorAndKeepsTheColour) {
  Screen screen;
  SetTextColour(screen, 9);
  MoveCursor(screen, 40, 20);
  WriteText(screen, "text");
  // Clearing must leave the cursor's shape alone, as it does the colour.
  screen.Cursor = CursorShape::kHidden;
  ClearScreen(screen);
  for (int row = 1; row <= kScreenRows; ++row) EXPECT_EQ(TrimmedRowText(screen, row), "");
  EXPECT_EQ(CellAt(screen, 40, 20), Cell{});
  EXPECT_EQ(screen.Column, 1);
  EXPECT_EQ(screen.Row, 1);
  EXPECT_EQ(screen.Colour, 9);
  EXPECT_EQ(screen.Cursor, CursorShape::kHidden);
}

TEST(MoveCursor, BringsPositionsOutsideTheScreenToItsEdge) {
  struct Case {
    const char* name;
    int column, row;
    int expected_column, expected_row;
  };
  const Case cases[] = {
      {"inside", 41, 7, 41, 7},         {"corner", 80, 25, 80, 25},       {"zero", 0, 0, 1, 1},
      {"negative", -5, -1, 1, 1},       {"past the right", 81, 3, 80, 3}, {"below the bottom", 2, 26, 2, 25},
      {"far away", 1000, 1000, 80, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    MoveCursor(screen, c.column, c.row);
    EXPECT_EQ(screen.Column, c.expected_column);
    EXPECT_EQ(screen.Row, c.expected_row);
  }
}

TEST(SetTextColour, KeepsTheLowFourBits) {
  Screen screen;
  SetTextColour(screen, 15);
  EXPECT_EQ(screen.Colour, 15);
  // 27 is 11 once the bits above the low four are dropped.
  SetTextColour(screen, 16 + 11);
  EXPECT_EQ(screen.Colour, 11);
}

TEST(RowText, WholeRowAndTrimmedRow) {
  Screen screen;
  MoveCursor(screen, 3, 2);
  // The two blanks written at the end cannot be told from untouched cells, so trimming removes
  // both kinds.
  WriteText(screen, "a b  ");
  EXPECT_EQ(RowText(screen, 2), "  a b" + std::string(75, ' '));
  EXPECT_EQ(TrimmedRowText(screen, 2), "  a b");
  EXPECT_EQ(RowText(screen, 1), std::string(80, ' '));
}

// Each case changes a single cell of row 2 and asks whether that row needs drawing. Colour 7 in
// the table stands for the default colour, so the first case puts back an identical cell.
TEST(RowChanged, OnlyCellsTheDisplayShowsCount) {
  Screen before;
  MoveCursor(before, 1, 2);
  WriteText(before, "same");
  struct Case {
    const char* name;
    int column;
    Cell cell;
    int columns;
    bool bytes_only;
    bool changed;
  };
  const Case cases[] = {
      {"nothing changed", 1, Cell{'s', 7}, 80, false, false},
      {"a byte", 2, Cell{'A', 7}, 80, false, true},
      {"a colour", 3, Cell{'m', 12}, 80, false, true},
      {"a colour, drawn without colours", 3, Cell{'m', 12}, 80, true, false},
      {"a byte in column 80", 80, Cell{'x', 7}, 80, true, true},
      {"a byte beyond a 40-column display", 41, Cell{'x', 7}, 40, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen after = before;
    // Skipping kScreenColumns cells lands in row 2, where column 1 is index 80.
    after.Cells[static_cast<size_t>(kScreenColumns + c.column - 1)] = c.cell;
    EXPECT_EQ(RowChanged(before, after, 2, c.columns, c.bytes_only), c.changed);
    // Row 1 was not touched, so a change in row 2 must never be reported for it.
    EXPECT_FALSE(RowChanged(before, after, 1, c.columns, c.bytes_only));
  }
}

// Shortened texts are 52 characters, "..." and the last 24, which makes 79. At 80 characters the
// four m's give way to three dots, the smallest cut possible.
TEST(ShortenedToRow, KeepsStartAndEndOfALongText) {
  struct Case {
    const char* name;
    std::string text;
    std::string shortened;
  };
  const std::string start(52, 's');
  const std::string end(24, 'e');
  const Case cases[] = {
      {"short text unchanged", "I/O error 2 (file not found) opening X", "I/O error 2 (file not found) opening X"},
      {"79 characters fit", std::string(79, 'a'), std::string(79, 'a')},
      {"80 characters would wrap", start + std::string(4, 'm') + end, start + "..." + end},
      {"3,000 characters", start + std::string(3000, 'm') + end, start + "..." + end},
      {"a path too long for the row",
       "I/O error 3 (path not found) changing to directory /" + std::string(3000, 'x') + "/SF/SFNODE",
       "I/O error 3 (path not found) changing to directory /...xxxxxxxxxxxxxx/SF/SFNODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortenedToRow(c.text), c.shortened);
    EXPECT_LE(ShortenedToRow(c.text).size(), kRowTextLength);
  }
}

}  // namespace
