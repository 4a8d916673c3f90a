#include "platform/render_frame.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/pc_colours.h"

namespace {

constexpr char kEscape = '\x1b';

// Byte 0 shows as a blank on the PC screen, like the space.
bool IsBlank(const Cell& cell) { return cell.Byte == ' ' || cell.Byte == 0; }

void AppendNumber(std::string& out, int number) { out += std::to_string(number); }

void AppendCsi(std::string& out, std::string_view body) {
  out += kEscape;
  out += '[';
  out += body;
}

void AppendGlyph(std::string& out, uint8_t byte, bool utf8) {
  if (utf8) {
    AppendUtf8(out, Cp437ToUnicode(byte));
  } else {
    out += Cp437ToAscii(byte);
  }
}

// The last column (1 to `columns`) holding a non-blank cell, 0 for a blank row.
int LastNonBlankColumn(const Screen& screen, int row, int columns) {
  for (int column = columns; column >= 1; --column) {
    if (!IsBlank(CellAt(screen, column, row))) return column;
  }
  return 0;
}

void AppendCursorShape(std::string& out, CursorShape shape, const CursorSequences& cursor) {
  switch (shape) {
    case CursorShape::kAsStarted: break;
    case CursorShape::kHidden: out += cursor.Hide; break;
    case CursorShape::kLines6To7:
      out += cursor.Show;
      out += cursor.DefaultShape;
      break;
    case CursorShape::kLines12To13:
      out += cursor.Show;
      out += cursor.UnderlineShape;
      break;
  }
}

}  // namespace

int AnsiForeground(int pc_colour) {
  int colour = pc_colour & 15;
  if (colour == 7) return 39;
  if (colour < 8) return 30 + kPcAnsiOrder[static_cast<size_t>(colour)];
  return 90 + kPcAnsiOrder[static_cast<size_t>(colour - 8)];
}

std::string RenderFrame(const Screen& sent, const Screen& now, const RenderOptions& options) {
  const int columns = std::clamp(options.Columns, 1, kScreenColumns);
  const int rows = std::clamp(options.Rows, 1, kScreenRows);
  std::string out;
  if (options.FirstFrame) {
    if (!options.NoColour) AppendCsi(out, "0m");
    AppendCsi(out, "H");
    AppendCsi(out, "2J");
  }
  const bool shape_changed = now.Cursor != sent.Cursor;
  // Hiding comes before the drawing and showing after it, so no cursor flickers across the rows.
  if (shape_changed && now.Cursor == CursorShape::kHidden) AppendCursorShape(out, now.Cursor, options.Cursor);

  int colour_sent = -1;  // the terminal's colour is unknown until this frame sets one
  for (int row = 1; row <= rows; ++row) {
    if (!RowChanged(sent, now, row, columns, options.NoColour)) continue;
    out += CursorPositionText(1, row);
    const int last = LastNonBlankColumn(now, row, columns);
    for (int column = 1; column <= last; ++column) {
      const Cell& cell = CellAt(now, column, row);
      // Blanks get their colour too, so the terminal's cells hold the model's colours.
      if (!options.NoColour && cell.Colour != colour_sent) {
        colour_sent = cell.Colour;
        out += kEscape;
        out += '[';
        AppendNumber(out, AnsiForeground(colour_sent));
        out += 'm';
      }
      AppendGlyph(out, cell.Byte, options.Utf8);
    }
    // After a character in the terminal's last column the cursor still stands on it, and an
    // erase there would take that character away.
    if (last < columns) AppendCsi(out, "K");
  }

  if (shape_changed && now.Cursor != CursorShape::kHidden) AppendCursorShape(out, now.Cursor, options.Cursor);
  out += CursorPositionText(std::min(now.Column, columns), std::min(now.Row, rows));
  return out;
}

std::string CursorPositionText(int column, int row) {
  std::string out(1, kEscape);
  out += '[';
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
  return out;
}

std::string TerminalRestoreText(CursorShape shown, bool no_colour, const CursorSequences& cursor) {
  std::string out;
  if (shown == CursorShape::kHidden) out += cursor.Show;
  if (!no_colour) AppendCsi(out, "0m");
  if (shown == CursorShape::kHidden) out += cursor.DefaultShape;
  return out;
}

std::string PlainScreenText(const Screen& screen, bool utf8) {
  int last_row = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (LastNonBlankColumn(screen, row, kScreenColumns) != 0) last_row = row;
  }
  std::string out;
  for (int row = 1; row <= last_row; ++row) {
    const int last = LastNonBlankColumn(screen, row, kScreenColumns);
    for (int column = 1; column <= last; ++column) {
      AppendGlyph(out, CellAt(screen, column, row).Byte, utf8);
    }
    out += '\n';
  }
  return out;
}
