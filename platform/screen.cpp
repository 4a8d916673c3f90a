/*
 * Keeps the text screen as a row-by-row array of cells with a cursor that counts from 1. Text goes
 * in through WriteText, which hands wrapping to BreakLine, and that scrolls at the bottom row.
 * Between calls the cursor stays within the screen; only inside WriteText does the column briefly
 * reach 81.
 */
#include "platform/screen.h"

#include <algorithm>

namespace {

// Column 5 of row 3 is index 2 * 80 + 4 = 164. Nothing is range-checked, so callers must pass
// positions on the screen.
Cell& MutableCell(Screen& screen, int column, int row) {
  return screen.Cells[static_cast<size_t>((row - 1) * kScreenColumns + (column - 1))];
}

void ScrollUp(Screen& screen) {
  // The ranges overlap, but copying forward to a lower position reads each cell before it is
  // overwritten.
  std::copy(screen.Cells.begin() + kScreenColumns, screen.Cells.end(), screen.Cells.begin());
  // The new bottom row gets default cells, not the current text colour.
  std::fill(screen.Cells.end() - kScreenColumns, screen.Cells.end(), Cell{});
}

}  // namespace

void ClearScreen(Screen& screen) {
  screen.Cells.fill(Cell{});
  screen.Column = 1;
  screen.Row = 1;
}

void MoveCursor(Screen& screen, int column, int row) {
  screen.Column = std::clamp(column, 1, kScreenColumns);
  screen.Row = std::clamp(row, 1, kScreenRows);
}

void SetTextColour(Screen& screen, int colour) { screen.Colour = static_cast<uint8_t>(colour & 15); }

void BreakLine(Screen& screen) {
  screen.Column = 1;
  if (screen.Row == kScreenRows) {
    ScrollUp(screen);
  } else {
    ++screen.Row;
  }
}

void WriteText(Screen& screen, std::string_view text) {
  for (char c : text) {
    if (screen.Column > kScreenColumns) BreakLine(screen);
    MutableCell(screen, screen.Column, screen.Row) = Cell{static_cast<uint8_t>(c), screen.Colour};
    ++screen.Column;
  }
  // As on the PC console, a character written in column 80 takes the cursor to the next row.
  if (screen.Column > kScreenColumns) {
    BreakLine(screen);
  }
}

void WriteOwnLine(Screen& screen, std::string_view text) {
  if (screen.Column != 1) BreakLine(screen);
  WriteText(screen, text);
  // An 80-character text has already wrapped by itself, so this break would leave an empty row;
  // kRowTextLength is 79 for that reason.
  BreakLine(screen);
}

std::string ShortenedToRow(std::string_view text) {
  if (text.size() <= kRowTextLength) return std::string(text);
  // The start names the error and the operation (52 characters hold the longest of them but
  // for the rarest errors); the end names the file.
  constexpr size_t kKeptStart = 52;
  constexpr std::string_view kGap = "...";
  std::string shortened(text.substr(0, kKeptStart));
  shortened += kGap;
  // The end gets 79 - 52 - 3 = 24 characters. A text that reaches here has at least 80, so the two
  // kept parts cannot overlap.
  shortened += text.substr(text.size() - (kRowTextLength - kKeptStart - kGap.size()));
  return shortened;
}

const Cell& CellAt(const Screen& screen, int column, int row) {
  return screen.Cells[static_cast<size_t>((row - 1) * kScreenColumns + (column - 1))];
}

bool RowChanged(const Screen& before, const Screen& after, int row, int columns, bool bytes_only) {
  for (int column = 1; column <= columns; ++column) {
    const Cell& was = CellAt(before, column, row);
    const Cell& is = CellAt(after, column, row);
    if (bytes_only ? was.Byte != is.Byte : was != is) return true;
  }
  return false;
}

std::string RowText(const Screen& screen, int row) {
  std::string text(kScreenColumns, ' ');
  for (int column = 1; column <= kScreenColumns; ++column) {
    text[static_cast<size_t>(column - 1)] = static_cast<char>(CellAt(screen, column, row).Byte);
  }
  return text;
}

std::string TrimmedRowText(const Screen& screen, int row) {
  std::string text = RowText(screen, row);
  // For a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
