#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc_colours.h"

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// One character cell: a code page 437 byte and its foreground colour (0 to 15).
struct Cell {
  uint8_t Byte = ' ';
  uint8_t Colour = kLightGrey;
  bool operator==(const Cell&) const = default;
};

// The text cursor's shape, as the video BIOS would set it.
enum class CursorShape : uint8_t {
  kAsStarted,    // untouched since start-up
  kHidden,       // start line 20h: invisible
  kLines6To7,    // the colour text mode's underline
  kLines12To13,  // the underline of every other mode
};

// The 80x25 console model both console forms keep: cells, cursor and current colour.
struct Screen {
  std::array<Cell, kScreenColumns * kScreenRows> Cells{};
  int Column = 1;  // 1 = left
  int Row = 1;     // 1 = top
  uint8_t Colour = kLightGrey;
  CursorShape Cursor = CursorShape::kAsStarted;
  bool operator==(const Screen&) const = default;
};

// Blanks every cell and puts the cursor at column 1, row 1; the colour stays.
void ClearScreen(Screen& screen);
// Moves the cursor; values outside the screen are brought to its nearest edge.
void MoveCursor(Screen& screen, int column, int row);
// Sets the colour of text written from now on (its low four bits).
void SetTextColour(Screen& screen, int colour);
// Writes code page 437 bytes at the cursor in the current colour; past column 80 the text
// goes on at column 1 of the next row, and below row 25 the screen scrolls up a row.
void WriteText(Screen& screen, std::string_view text);
// Moves the cursor to column 1 of the next row, scrolling at the bottom.
void BreakLine(Screen& screen);

// Writes a line of its own: a line break first unless the cursor is at column 1, then the text
// and a line break. Failure reports use it so that they never run on from a progress notice.
void WriteOwnLine(Screen& screen, std::string_view text);

// The most characters a line of its own may have without running into the next row.
constexpr size_t kRowTextLength = kScreenColumns - 1;

// The text as it fits on one row: a longer one keeps its start (where a report names the error
// and the operation) and its end, with "..." between them.
std::string ShortenedToRow(std::string_view text);

const Cell& CellAt(const Screen& screen, int column, int row);
// Whether a display showing `before` must draw row `row` again to show `after`: a cell of its
// first `columns` differs (with `bytes_only`, in its byte; colours are not drawn).
bool RowChanged(const Screen& before, const Screen& after, int row, int columns, bool bytes_only);
// The 80 bytes of a row.
std::string RowText(const Screen& screen, int row);
// The row's bytes with trailing blanks removed.
std::string TrimmedRowText(const Screen& screen, int row);
