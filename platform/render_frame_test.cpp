/*
 * Checks rendered frames in two ways. Many tests fill a Screen with Put, render it against the
 * screen sent before and compare the bytes exactly. Others feed the frame to FakeTerminal, which
 * carries out the sequences, and ExpectShows then compares its cells and cursor with the Screen.
 * What FakeTerminal does not know goes into Faults, so a stray control byte or sequence fails the
 * test. The colour mapping, the restore text and the plain text are checked by direct comparison.
 */
#include "platform/render_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

const std::string kEsc = "\x1b";

Screen Blank() { return Screen{}; }

// Leaves the cursor behind the text and the colour set, so a frame ends there unless MoveCursor
// follows: "2" put at column 24 of row 7 gives a final ESC[7;25H.
void Put(Screen& screen, int column, int row, std::string_view text, int colour) {
  MoveCursor(screen, column, row);
  SetTextColour(screen, colour);
  WriteText(screen, text);
}

// Decodes one UTF-8 character of `text` at `i`, advancing `i`.
char32_t NextCodePoint(const std::string& text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  // The mask keeps the lead byte's payload, and each further byte adds six bits. For E2 96 A0,
  // extra is 2 and the mask 0F, so c runs 2, 96, 25A0 (hex), the black square.
  char32_t c = lead & (0x3F >> extra);
  for (int k = 0; k < extra && i < text.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  return c;
}

// A small VT terminal of a given size that understands what frames may hold; anything else
// (another control byte, an unknown sequence) is noted as a fault.
struct FakeTerminal {
  // Starts blank with each cell at 39, the value AnsiForeground gives light grey.
  explicit FakeTerminal(int columns = kScreenColumns, int rows = kScreenRows)
      : Columns(columns), Rows(rows), Glyphs(static_cast<size_t>(columns * rows), U' '),
        Sgr(static_cast<size_t>(columns * rows), 39) {}

  // With `utf8` false, a byte from 80 hex up is a fault, though it is still decoded and printed.
  void Feed(const std::string& bytes, bool utf8 = true) {
    size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b) {
        i = Sequence(bytes, i + 1);
      } else if (byte < 0x20 || byte == 0x7F) {
        Faults.push_back("raw control byte " + std::to_string(byte));
        ++i;
      } else {
        if (!utf8 && byte >= 0x80) Faults.push_back("non-ASCII byte " + std::to_string(byte));
        Print(NextCodePoint(bytes, i));
      }
    }
  }

  // Takes the index after the ESC and returns the index of the first byte not consumed. After a
  // fault Feed goes on from there, so one bad sequence does not hide later ones.
  size_t Sequence(const std::string& bytes, size_t i) {
    if (i >= bytes.size() || bytes[i] != '[') {
      Faults.push_back("ESC not followed by [");
      return i;
    }
    ++i;
    std::string parameters;
    // The space counts as a parameter because the cursor shape sequence has one before its final
    // letter: ESC[3 q gives "3 " and 'q'.
    while (i < bytes.size() &&
           ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';' || bytes[i] == '?' || bytes[i] == ' ')) {
      parameters += bytes[i++];
    }
    if (i >= bytes.size()) {
      Faults.push_back("unfinished sequence");
      return i;
    }
    const char final = bytes[i++];
    Apply(parameters, final);
    return i;
  }

  void Apply(const std::string& parameters, char final) {
    if (final == 'H') {
      int row = 1;
      int column = 1;
      // A bare ESC[H keeps the 1;1 set above. The row comes first in the sequence.
      if (!parameters.empty()) sscanf(parameters.c_str(), "%d;%d", &row, &column);
      Row = std::clamp(row, 1, Rows);
      Column = std::clamp(column, 1, Columns);
      PendingWrap = false;
    } else if (final == 'J' && parameters == "2") {
      std::fill(Glyphs.begin(), Glyphs.end(), U' ');
      ++Clears;
    } else if (final == 'K' && parameters.empty()) {
      // The erase takes in the cursor's own cell. After a full row the cursor still stands on the
      // last column, so a wrong ESC[K blanks that character here and ExpectShows finds it missing.
      for (int column = Column; column <= Columns; ++column) At(Glyphs, column, Row) = U' ';
    } else if (final == 'm') {
      // Only a single colour number is understood; 0 and 39 both end as 39, the default.
      const int value = parameters.empty() ? 0 : std::stoi(parameters);
      if (value == 0 || value == 39 || (value >= 30 && value <= 37) || (value >= 90 && value <= 97)) {
        Colour = value == 0 ? 39 : value;
      } else {
        Faults.push_back("unexpected SGR " + parameters);
      }
    } else if (final == 'l' && parameters == "?25") {
      CursorVisible = false;
    } else if (final == 'h' && parameters == "?25") {
      CursorVisible = true;
    } else if (final == 'q' && (parameters == "0 " || parameters == "3 ")) {
      CursorStyle = parameters[0] - '0';
    } else {
      Faults.push_back(std::string("unexpected sequence ") + parameters + final);
    }
  }

  void Print(char32_t c) {
    // A character in the last column leaves the cursor there with the wrap pending. Another one
    // before a cursor move is a fault, as frames address each row by itself and must not count on
    // wrapping.
    if (PendingWrap) {
      Faults.push_back("text past the last column");
      return;
    }
    At(Glyphs, Column, Row) = c;
    At(Sgr, Column, Row) = Colour;
    if (Column == Columns) {
      PendingWrap = true;
    } else {
      ++Column;
    }
  }

  template <typename T>
  T& At(std::vector<T>& cells, int column, int row) {
    // Cells lie row by row and positions count from 1: with 80 columns, column 3 of row 4 is index
    // 3 * 80 + 2 = 242.
    return cells[static_cast<size_t>((row - 1) * Columns + (column - 1))];
  }

  int Columns;
  int Rows;
  std::vector<char32_t> Glyphs;
  std::vector<int> Sgr;
  int Column = 1;
  int Row = 1;
  int Colour = 39;
  bool PendingWrap = false;
  bool CursorVisible = true;
  int CursorStyle = -1;
  int Clears = 0;
  std::vector<std::string> Faults;
};

// Expects the terminal to show the screen cell for cell where it has room, and the cells up to
// the row's last non-blank one in the model's colours.
void ExpectShows(FakeTerminal& terminal, const Screen& screen) {
  EXPECT_EQ(terminal.Faults, std::vector<std::string>{});
  for (int row = 1; row <= std::min(terminal.Rows, kScreenRows); ++row) {
    // Behind the last non-blank cell a frame erases instead of drawing and sets no colour, so only
    // the glyphs are compared there.
    int last = kScreenColumns;
    while (last > 0 && (CellAt(screen, last, row).Byte == ' ' || CellAt(screen, last, row).Byte == 0)) --last;
    for (int column = 1; column <= std::min(terminal.Columns, kScreenColumns); ++column) {
      const Cell& cell = CellAt(screen, column, row);
      const char32_t glyph = Cp437ToUnicode(cell.Byte);
      // ASSERT stops at the first wrong cell instead of reporting a whole screen of them; it
      // leaves this function only, not the calling test.
      ASSERT_EQ(terminal.At(terminal.Glyphs, column, row), glyph) << "column " << column << " row " << row;
      if (column <= last) {
        ASSERT_EQ(terminal.At(terminal.Sgr, column, row), AnsiForeground(cell.Colour))
            << "column " << column << " row " << row;
      }
    }
  }
  // A cursor outside a small terminal is expected at its edge, where RenderFrame places it.
  EXPECT_EQ(terminal.Column, std::min(screen.Column, terminal.Columns));
  EXPECT_EQ(terminal.Row, std::min(screen.Row, terminal.Rows));
}

// Colour 12 shows the path: 12 - 8 = 4 is red on the PC, red is 1 in ANSI, and 90 + 1 = 91. Colour
// 7 stands apart with 39 instead of 37.
TEST(AnsiForeground, MapsPcColourOrderOntoAnsi) {
  struct Case {
    int Pc;
    int Sgr;
  };
  // clang-format off
  const Case cases[] = {{0, 30}, {1, 34}, {2, 32}, {3, 36},  {4, 31},  {5, 35},  {6, 33},  {7, 39},
                        {8, 90}, {9, 94}, {10, 92}, {11, 96}, {12, 91}, {13, 95}, {14, 93}, {15, 97}};
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Pc);
    EXPECT_EQ(AnsiForeground(c.Pc), c.Sgr);
  }
}

TEST(RenderFrame, FirstFrameClearsAndDrawsOnlyRowsWithText) {
  Screen now = Blank();
  Put(now, 1, 1, "Hello", 7);
  Put(now, 3, 4, "World", 15);
  MoveCursor(now, 1, 12);
  const std::string frame = RenderFrame(Blank(), now, RenderOptions{.FirstFrame = true});
  // No colour is sent before the two blanks of row 4, because the 39 from row 1 still holds after
  // the cursor move.
  EXPECT_EQ(frame, kEsc + "[0m" + kEsc + "[H" + kEsc + "[2J" + kEsc + "[1;1H" + kEsc + "[39mHello" + kEsc + "[K" +
                       kEsc + "[4;1H  " + kEsc + "[97mWorld" + kEsc + "[K" + kEsc + "[12;1H");
}

TEST(RenderFrame, DrawsOnlyTheRowsThatChanged) {
  Screen sent = Blank();
  Put(sent, 1, 1, "Banner", 11);
  Put(sent, 2, 7, "Scanning Line Number: 1", 15);
  Screen now = sent;
  Put(now, 24, 7, "2", 15);
  const std::string frame = RenderFrame(sent, now, RenderOptions{});
  // One changed digit redraws the row from column 1. The colour is sent anew as well, since each
  // frame starts without knowing the terminal's colour.
  EXPECT_EQ(frame,
            kEsc + "[7;1H" + kEsc + "[39m " + kEsc + "[97mScanning Line Number: 2" + kEsc + "[K" + kEsc + "[7;25H");
}

TEST(RenderFrame, UnchangedScreenOnlyPlacesTheCursor) {
  Screen sent = Blank();
  Put(sent, 1, 1, "Text", 14);
  Screen now = sent;
  MoveCursor(now, 5, 9);
  // The cursor position ends every frame, even one in which no row is drawn.
  EXPECT_EQ(RenderFrame(sent, now, RenderOptions{}), kEsc + "[9;5H");
}

TEST(RenderFrame, ColourChangesOnlyWhereTheColourChanges) {
  Screen now = Blank();
  Put(now, 1, 2, "AB", 11);
  Put(now, 3, 2, " ", 9);  // a blank carries its colour like any cell
  // C and D are written separately but share a colour, so one ESC[95m serves both.
  Put(now, 4, 2, "C", 13);
  Put(now, 5, 2, "D", 13);
  Put(now, 6, 2, "E", 0);
  const std::string frame = RenderFrame(Blank(), now, RenderOptions{});
  EXPECT_EQ(frame, kEsc + "[2;1H" + kEsc + "[96mAB" + kEsc + "[94m " + kEsc + "[95mCD" + kEsc + "[30mE" + kEsc + "[K" +
                       kEsc + "[2;7H");
}

TEST(RenderFrame, MessageWithALeadingBlankIsColouredFromItsFirstCell) {
  Screen now = Blank();
  Put(now, 1, 1, " \xFE Sorry", 13);
  MoveCursor(now, 1, 2);
  EXPECT_EQ(RenderFrame(Blank(), now, RenderOptions{}),
            kEsc + "[1;1H" + kEsc + "[95m \u25A0 Sorry" + kEsc + "[K" + kEsc + "[2;1H");
}

TEST(RenderFrame, EraseFollowsTheLastNonBlankCellUnlessTheRowIsFull) {
  struct Case {
    const char* name;
    int column;
    std::string text;
    std::string expected_row;
  };
  // "xyz" at column 77 ends in 79 and leaves a cell to erase; at column 78 it fills 78 to 80, and
  // the erase must be missing.
  const Case cases[] = {
      {"text with blanks after it", 1, "abc", kEsc + "[5;1H" + kEsc + "[39mabc" + kEsc + "[K"},
      {"text ending in column 79", 77, "xyz",
       kEsc + "[5;1H" + kEsc + "[39m" + std::string(76, ' ') + "xyz" + kEsc + "[K"},
      {"text ending in column 80", 78, "xyz", kEsc + "[5;1H" + kEsc + "[39m" + std::string(77, ' ') + "xyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen now = Blank();
    Put(now, c.column, 5, c.text, 7);
    MoveCursor(now, 1, 1);
    EXPECT_EQ(RenderFrame(Blank(), now, RenderOptions{}), c.expected_row + kEsc + "[1;1H");
  }
}

TEST(RenderFrame, RowThatBecameBlankIsErased) {
  Screen sent = Blank();
  Put(sent, 10, 3, "gone", 7);
  Screen now = sent;
  // Written blanks leave the row without a non-blank cell, so neither glyph nor colour is sent,
  // only the erase from column 1.
  Put(now, 10, 3, "    ", 7);
  MoveCursor(now, 1, 1);
  EXPECT_EQ(RenderFrame(sent, now, RenderOptions{}), kEsc + "[3;1H" + kEsc + "[K" + kEsc + "[1;1H");
}

TEST(RenderFrame, CursorShapeSequences) {
  struct Case {
    const char* name;
    CursorShape sent;
    CursorShape now;
    std::string before_rows;
    std::string after_rows;
  };
  // A hide is expected before the row and a show after it. Going from hidden to kAsStarted sends
  // nothing at all, not even a show.
  const Case cases[] = {
      {"hide", CursorShape::kAsStarted, CursorShape::kHidden, kEsc + "[?25l", ""},
      {"colour underline", CursorShape::kHidden, CursorShape::kLines6To7, "", kEsc + "[?25h" + kEsc + "[0 q"},
      {"other underline", CursorShape::kHidden, CursorShape::kLines12To13, "", kEsc + "[?25h" + kEsc + "[3 q"},
      {"unchanged hidden", CursorShape::kHidden, CursorShape::kHidden, "", ""},
      {"unchanged underline", CursorShape::kLines6To7, CursorShape::kLines6To7, "", ""},
      {"as started", CursorShape::kHidden, CursorShape::kAsStarted, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen sent = Blank();
    sent.Cursor = c.sent;
    Screen now = Blank();
    Put(now, 1, 1, "x", 7);
    now.Cursor = c.now;
    const std::string row = kEsc + "[1;1H" + kEsc + "[39mx" + kEsc + "[K";
    EXPECT_EQ(RenderFrame(sent, now, RenderOptions{}), c.before_rows + row + c.after_rows + kEsc + "[1;2H");
  }
}

TEST(RenderFrame, CellBytesNeverReachTheTerminalRaw) {
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    Screen now = Blank();
    // Puts all 256 byte values on the screen, with the colour changing at each one.
    for (int byte = 0; byte < 256; ++byte) {
      SetTextColour(now, byte % 16);
      WriteText(now, std::string(1, static_cast<char>(byte)));
    }
    const std::string frame = RenderFrame(Blank(), now, RenderOptions{.Utf8 = utf8, .FirstFrame = true});
    FakeTerminal terminal;
    terminal.Feed(frame, utf8);
    EXPECT_EQ(terminal.Faults, std::vector<std::string>{});
    if (utf8) ExpectShows(terminal, now);
  }
}

TEST(RenderFrame, AsciiTerminalGetsStandIns) {
  Screen now = Blank();
  // The line-drawing bytes come out as +, -, | and =, the square as *, and the control bytes 1B
  // and 07 as question marks.
  Put(now, 1, 1, "\xDA\xC4\xBF \xB3\xCD\xB3 \xFE x\x1b\x07", 7);
  MoveCursor(now, 1, 2);
  const std::string frame = RenderFrame(Blank(), now, RenderOptions{.Utf8 = false});
  EXPECT_EQ(frame, kEsc + "[1;1H" + kEsc + "[39m+-+ |=| * x??" + kEsc + "[K" + kEsc + "[2;1H");
}

TEST(RenderFrame, Utf8TerminalGetsGlyphs) {
  Screen now = Blank();
  // Byte 01 is a control code in ASCII but a smiling face in code page 437, and is drawn as that.
  Put(now, 1, 1, "\xDA\xC4\xBF\xFE\x01", 7);
  MoveCursor(now, 1, 2);
  const std::string frame = RenderFrame(Blank(), now, RenderOptions{.Utf8 = true});
  EXPECT_EQ(frame, kEsc + "[1;1H" + kEsc + "[39m\u250C\u2500\u2510\u25A0\u263A" + kEsc + "[K" + kEsc + "[2;1H");
}

TEST(RenderFrame, SmallTerminalGetsWhatFits) {
  Screen now = Blank();
  // Row 1 is cut from 60 characters to 40, row 2 fits exactly, row 11 lies below the terminal, and
  // the cursor at 70, 20 ends at 40, 10.
  Put(now, 1, 1, std::string(60, 'a'), 7);
  Put(now, 1, 2, std::string(40, 'b'), 7);
  Put(now, 1, 11, "below the terminal", 7);
  MoveCursor(now, 70, 20);
  const RenderOptions options{.FirstFrame = true, .Columns = 40, .Rows = 10};
  FakeTerminal terminal(40, 10);
  terminal.Feed(RenderFrame(Blank(), now, options));
  ExpectShows(terminal, now);
  // The full row 2 ends in the terminal's last column: no erase may follow it.
  EXPECT_EQ(RenderFrame(Blank(), now, options).find(std::string(40, 'b') + kEsc + "[K"), std::string::npos);
}

// Random changes, each rendered against the screen sent before: the terminal always ends up
// showing the model, whatever the changes were.
TEST(RenderFrame, SuccessiveFramesKeepTheTerminalEqualToTheModel) {
  // A fixed seed gives the same changes in every run, so the frame number in a failure can be
  // reached again.
  std::mt19937 random(1996);
  FakeTerminal terminal;
  Screen sent = Blank();
  Screen now = Blank();
  bool first = true;
  for (int frame = 0; frame < 300; ++frame) {
    const int changes = static_cast<int>(random() % 6);
    for (int change = 0; change < changes; ++change) {
      switch (random() % 6) {
        case 0:
          if (random() % 8 == 0) ClearScreen(now);
          break;
        // Columns 0 to 81 and rows 0 to 26 are asked for, so positions before the first column and
        // row come up too.
        case 1: MoveCursor(now, static_cast<int>(random() % 82), static_cast<int>(random() % 27)); break;
        case 2: SetTextColour(now, static_cast<int>(random() % 16)); break;
        case 3: BreakLine(now); break;
        // Takes two of the six values, so text is the most frequent change. It runs up to 89
        // characters, more than a row of 80, and holds any byte.
        default: {
          std::string text(random() % 90, ' ');
          for (char& c : text) c = static_cast<char>(random() % 256);
          WriteText(now, text);
        }
      }
    }
    // FirstFrame is set only while `sent` is still the blank screen that it requires.
    terminal.Feed(RenderFrame(sent, now, RenderOptions{.FirstFrame = first}));
    // The next frame builds on what the terminal shows by now, so an error in one frame stays
    // visible in later ones.
    sent = now;
    first = false;
    SCOPED_TRACE(frame);
    ExpectShows(terminal, now);
    // A failed ASSERT in ExpectShows returns here, and without this check the remaining frames
    // would repeat the failure.
    if (HasFatalFailure()) return;
  }
}

TEST(RenderFrame, NoColourSendsNoSgrButTheSameTextPositionsAndCursor) {
  Screen now = Blank();
  Put(now, 1, 1, "Banner", 14);
  Put(now, 2, 7, "\xFE Please Hold... ", 11);
  Put(now, 41, 7, "1234", 15);
  Put(now, 1, 9, " \xFE Sorry", 13);
  MoveCursor(now, 1, 12);
  now.Cursor = CursorShape::kHidden;
  const std::string plain = RenderFrame(Blank(), now, RenderOptions{.FirstFrame = true, .NoColour = true});
  // The square and "Please Hold..." fill columns 2 to 17 and "1234" starts at 41, which leaves the
  // 23 blanks of columns 18 to 40.
  EXPECT_EQ(plain, kEsc + "[H" + kEsc + "[2J" + kEsc + "[?25l" + kEsc + "[1;1HBanner" + kEsc + "[K" + kEsc +
                       "[7;1H \u25A0 Please Hold..." + std::string(23, ' ') + "1234" + kEsc + "[K" + kEsc +
                       "[9;1H \u25A0 Sorry" + kEsc + "[K" + kEsc + "[12;1H");
  // The coloured frame less its SGR sequences, the reset included, is the same frame.
  const std::string coloured = RenderFrame(Blank(), now, RenderOptions{.FirstFrame = true});
  // The pattern matches only sequences ending in m, so positions, erases and the cursor's hiding
  // stay in the comparison.
  EXPECT_EQ(std::regex_replace(coloured, std::regex("\x1b\\[[0-9;]*m"), ""), plain);

  Screen later = now;
  later.Cursor = CursorShape::kLines6To7;
  // Only the cursor shape differs, so no row is drawn between the show and the final position.
  EXPECT_EQ(RenderFrame(now, later, RenderOptions{.NoColour = true}), kEsc + "[?25h" + kEsc + "[0 q" + kEsc + "[12;1H");
}

TEST(RenderFrame, NoColourSkipsRowsWhereOnlyTheColourChanged) {
  Screen sent = Blank();
  Put(sent, 1, 3, "same text", 11);
  Put(sent, 1, 4, "old text", 11);
  Screen now = sent;
  // The same glyphs in another colour: with colours this row would be drawn again, without them it
  // must not appear.
  Put(now, 1, 3, "same text", 13);
  // The five blanks cover the rest of "old text"; the frame sends just "new" and erases the
  // remainder.
  Put(now, 1, 4, "new     ", 13);
  MoveCursor(now, 1, 5);
  EXPECT_EQ(RenderFrame(sent, now, RenderOptions{.NoColour = true}), kEsc + "[4;1Hnew" + kEsc + "[K" + kEsc + "[5;1H");
}

TEST(TerminalRestoreText, ShowsAHiddenCursorAndResetsAttributes) {
  // The order is part of the check: the cursor is shown, then the attributes are reset, then the
  // shape.
  EXPECT_EQ(TerminalRestoreText(CursorShape::kHidden, false), kEsc + "[?25h" + kEsc + "[0m" + kEsc + "[0 q");
  EXPECT_EQ(TerminalRestoreText(CursorShape::kHidden, true), kEsc + "[?25h" + kEsc + "[0 q");
  for (CursorShape shape : {CursorShape::kAsStarted, CursorShape::kLines6To7, CursorShape::kLines12To13}) {
    EXPECT_EQ(TerminalRestoreText(shape, false), kEsc + "[0m");
    EXPECT_EQ(TerminalRestoreText(shape, true), "") << "no colour sent, nothing to reset";
  }
}

TEST(PlainScreenText, RowsUpToTheLastWithTextTrailingBlanksRemoved) {
  Screen screen = Blank();
  Put(screen, 3, 1, "first   ", 11);
  Put(screen, 1, 4, "fourth", 13);
  MoveCursor(screen, 1, 12);
  // Leading blanks stay and trailing ones go. Blank rows 2 and 3 still give their line ends, while
  // the rows below the last text give none, wherever the cursor stands.
  EXPECT_EQ(PlainScreenText(screen, true), "  first\n\n\nfourth\n");
}

TEST(PlainScreenText, BlankScreenGivesNothing) {
  Screen screen = Blank();
  // A row of written blanks counts the same as one never written to.
  Put(screen, 1, 1, std::string(80, ' '), 7);
  EXPECT_EQ(PlainScreenText(screen, true), "");
}

TEST(PlainScreenText, GlyphsInTheLocaleEncodingAndNoControlByte) {
  Screen screen = Blank();
  // The text carries a whole clear-screen sequence: its escape byte must come out as a glyph or a
  // question mark, which leaves "[2J" as harmless text.
  Put(screen, 1, 1, "\xFE Sorry\x1b[2J\x07", 13);
  EXPECT_EQ(PlainScreenText(screen, true), "\u25A0 Sorry\u2190[2J\u2022\n");
  EXPECT_EQ(PlainScreenText(screen, false), "* Sorry?[2J?\n");
}

TEST(PlainScreenText, FullRowIsKeptWhole) {
  Screen screen = Blank();
  Put(screen, 1, 24, std::string(80, 'z'), 7);
  // Rows 1 to 23 are blank and give one line end each; the full row 24 gets its own as well.
  EXPECT_EQ(PlainScreenText(screen, false), std::string(23, '\n') + std::string(80, 'z') + "\n");
}

}  // namespace
