#include "platform/windows/windows_console.h"

#include <algorithm>
#include <vector>

#include "platform/cp437.h"
#include "platform/render_frame.h"
#include "platform/run_stop.h"
#include "platform/windows/console_events.h"

namespace {

// The console's cursor size is a percentage of the cell: the colour mode's underline is its
// lines 6 and 7 of 8, the other modes' lines 12 and 13 of 14.
constexpr DWORD kUnderlineColourPercent = 25;
constexpr DWORD kUnderlineOtherPercent = 15;

wchar_t GlyphOf(uint8_t byte) {
  // Byte 0 shows as a blank on the PC screen; every other glyph is one UTF-16 unit.
  return byte == 0 ? L' ' : static_cast<wchar_t>(Cp437ToUnicode(byte));
}

bool WriteAllTo(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
    if (!WriteFile(handle, bytes.data(), size, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// Whether standard error is the file the output goes to (`> last-run.txt 2>&1`, the same handle):
// what the screen's lines carry need not be written there again. Pipes are told apart by handle.
bool StandardErrorIsOutput(HANDLE output) {
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  if (errors == output) return true;
  if (GetFileType(output) != FILE_TYPE_DISK || GetFileType(errors) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION output_file{};
  BY_HANDLE_FILE_INFORMATION errors_file{};
  return GetFileInformationByHandle(output, &output_file) && GetFileInformationByHandle(errors, &errors_file) &&
         output_file.dwVolumeSerialNumber == errors_file.dwVolumeSerialNumber &&
         output_file.nFileIndexHigh == errors_file.nFileIndexHigh &&
         output_file.nFileIndexLow == errors_file.nFileIndexLow;
}

}  // namespace

WindowsConsole::WindowsConsole(HANDLE output, ::Clock& clock) : Output(output), Clock(clock) {
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO buffer{};
  Drawing = output != INVALID_HANDLE_VALUE && output != nullptr && GetConsoleMode(output, &mode) &&
            GetConsoleScreenBufferInfo(output, &buffer);
  if (!Drawing) {
    ErrorsInOutput = StandardErrorIsOutput(output);
    return;
  }
  GetConsoleCursorInfo(output, &StartedCursor);
  Window = buffer.srWindow;
  TakeWindow();
  StartedAttributes = buffer.wAttributes;
  Background = buffer.wAttributes & 0xF0;
}

WindowsConsole::~WindowsConsole() {
  if (!Finished) Finish();
}

void WindowsConsole::ActOnEvent() {
  const int code = PendingStopCode();
  if (code == 0) return;
  ClearConsoleEvents();
  if (code != kExitBreak) throw RunStop{code};
  WriteText(Model, "^C");
  BreakLine(Model);
  // The console may have shown the key itself somewhere (wine's does): the last frame draws
  // every row.
  Redrawing = Drawing;
  NoteChange();
  throw RunStop{kExitBreak};
}

void WindowsConsole::NoteChange() {
  if (!Drawing || Finished) return;
  if (FrameDueAfterChange(Pacing, Clock.MonotonicMilliseconds())) SendFrame();
}

void WindowsConsole::TakeWindow() {
  Left = Window.Left;
  Top = Window.Top;
  Columns = std::clamp(Window.Right - Window.Left + 1, 1, kScreenColumns);
  Rows = std::clamp(Window.Bottom - Window.Top + 1, 1, kScreenRows);
}

void WindowsConsole::SendFrame() {
  // A window resized or scrolled since the last frame shows something else where the drawing
  // stood: the whole screen is drawn again in its new place.
  CONSOLE_SCREEN_BUFFER_INFO buffer{};
  if (GetConsoleScreenBufferInfo(Output, &buffer)) {
    const SMALL_RECT& now = buffer.srWindow;
    if (now.Left != Window.Left || now.Top != Window.Top || now.Right != Window.Right || now.Bottom != Window.Bottom) {
      Window = now;
      TakeWindow();
      if (!FirstFrame) Redrawing = true;
    }
  }
  Screen shown = Sent;
  if (FirstFrame || Redrawing) {
    // Like clearing a DOS screen: the whole visible window is blanked, not only 80x25 of it.
    const DWORD width = static_cast<DWORD>(Window.Right - Window.Left + 1);
    for (SHORT y = Window.Top; y <= Window.Bottom; ++y) {
      DWORD done = 0;
      const COORD start{Window.Left, y};
      FillConsoleOutputCharacterW(Output, L' ', width, start, &done);
      FillConsoleOutputAttribute(Output, StartedAttributes, width, start, &done);
    }
    // Every row is drawn once, so each cell gets the model's colour: no model cell has colour 255.
    shown.Cells.fill(Cell{0xFF, 0xFF});
  }
  std::vector<CHAR_INFO> cells(static_cast<size_t>(Columns));
  for (int row = 1; row <= Rows; ++row) {
    if (!RowChanged(shown, Model, row, Columns, /*bytes_only=*/false)) continue;
    for (int column = 1; column <= Columns; ++column) {
      const Cell& cell = CellAt(Model, column, row);
      CHAR_INFO& out = cells[static_cast<size_t>(column - 1)];
      out.Char.UnicodeChar = GlyphOf(cell.Byte);
      out.Attributes = static_cast<WORD>(Background | (cell.Colour & 15));
    }
    SMALL_RECT area{Left, static_cast<SHORT>(Top + row - 1), static_cast<SHORT>(Left + Columns - 1),
                    static_cast<SHORT>(Top + row - 1)};
    WriteConsoleOutputW(Output, cells.data(), COORD{static_cast<SHORT>(Columns), 1}, COORD{0, 0}, &area);
  }
  if (FirstFrame || Redrawing || Model.Cursor != Sent.Cursor) ShowCursor();
  const SHORT column = static_cast<SHORT>(std::min(Model.Column, Columns) - 1);
  const SHORT row = static_cast<SHORT>(std::min(Model.Row, Rows) - 1);
  SetConsoleCursorPosition(Output, COORD{static_cast<SHORT>(Left + column), static_cast<SHORT>(Top + row)});
  Sent = Model;
  FirstFrame = false;
  Redrawing = false;
  NoteFrameSent(Pacing);
}

void WindowsConsole::ShowCursor() {
  CONSOLE_CURSOR_INFO cursor = StartedCursor;
  switch (Model.Cursor) {
    case CursorShape::kAsStarted: break;
    case CursorShape::kHidden: cursor.bVisible = FALSE; break;
    case CursorShape::kLines6To7: cursor = CONSOLE_CURSOR_INFO{kUnderlineColourPercent, TRUE}; break;
    case CursorShape::kLines12To13: cursor = CONSOLE_CURSOR_INFO{kUnderlineOtherPercent, TRUE}; break;
  }
  SetConsoleCursorInfo(Output, &cursor);
}

void WindowsConsole::WriteOut(std::string_view bytes) {
  // A closed pipe or a full disk: the run goes on without its screen.
  if (!OutputFailed && !WriteAllTo(Output, bytes)) OutputFailed = true;
}

void WindowsConsole::Clear() {
  ActOnEvent();
  ClearScreen(Model);
  NoteChange();
}

void WindowsConsole::MoveTo(int column, int row) {
  ActOnEvent();
  MoveCursor(Model, column, row);
  NoteChange();
}

void WindowsConsole::SetColour(int colour) {
  ActOnEvent();
  SetTextColour(Model, colour);
}

void WindowsConsole::Write(std::string_view text) {
  ActOnEvent();
  WriteText(Model, text);
  NoteChange();
}

void WindowsConsole::LineBreak() {
  ActOnEvent();
  BreakLine(Model);
  NoteChange();
}

void WindowsConsole::SetCursorShape(CursorShape shape) {
  ActOnEvent();
  Model.Cursor = shape;
  NoteChange();
}

void WindowsConsole::ReportFailure(std::string_view line) {
  const std::string shown = ShortenedToRow(line);
  WriteOwnLine(Model, shown);
  NoteChange();
  // Where no one watches the window, the report must reach a person at once, unless standard
  // error is the file the lines go to; in a window, and there, the whole of a shortened one
  // follows the last frame.
  const std::string whole = Cp437ToUtf8(line) + "\n";
  if (!Drawing && !ErrorsInOutput) {
    WriteAllTo(GetStdHandle(STD_ERROR_HANDLE), whole);
    return;
  }
  if (shown.size() != line.size()) WholeReports += whole;
}

void WindowsConsole::Note(std::string_view line) {
  WriteAllTo(GetStdHandle(STD_ERROR_HANDLE), Cp437ToUtf8(line) + "\n");
}

void WindowsConsole::PresentBeforeWait() {
  ActOnEvent();
  Present();
  ActOnEvent();
}

void WindowsConsole::WindowSize(int& columns, int& rows) {
  ActOnEvent();
  columns = kScreenColumns;
  rows = kScreenRows;
  CONSOLE_SCREEN_BUFFER_INFO buffer{};
  if (!Drawing || Finished || !GetConsoleScreenBufferInfo(Output, &buffer)) return;
  columns = buffer.srWindow.Right - buffer.srWindow.Left + 1;
  rows = buffer.srWindow.Bottom - buffer.srWindow.Top + 1;
}

void WindowsConsole::Present() {
  if (Drawing && !Finished && Pacing.Unsent) SendFrame();
}

void WindowsConsole::Redraw() {
  if (!Drawing || Finished) return;
  Redrawing = true;
  SendFrame();
}

void WindowsConsole::LeaveCursorBelowDrawing() {
  // The command prompt's next line must come below everything drawn, whatever the window's height.
  int target = Sent.Column > 1 ? Sent.Row + 1 : Sent.Row;
  for (int row = kScreenRows; row > target; --row) {
    if (!TrimmedRowText(Sent, row).empty()) {
      target = row + 1;
      break;
    }
  }
  if (target == Sent.Row && target <= Rows) return;
  CONSOLE_SCREEN_BUFFER_INFO buffer{};
  if (!GetConsoleScreenBufferInfo(Output, &buffer)) return;
  const int below = Top + std::min(target, Rows + 1) - 1;
  if (below < buffer.dwSize.Y) {
    // Below a short window: the console scrolls the window down to show the cursor.
    SetConsoleCursorPosition(Output, COORD{Left, static_cast<SHORT>(below)});
    return;
  }
  // The window stands at the end of the screen buffer: a line feed on its last row scrolls it.
  SetConsoleCursorPosition(Output, COORD{Left, static_cast<SHORT>(buffer.dwSize.Y - 1)});
  DWORD written = 0;
  WriteConsoleW(Output, L"\n", 1, &written, nullptr);
}

void WindowsConsole::Finish() {
  if (Finished) return;
  if (Drawing) {
    if (Pacing.Unsent) SendFrame();
    LeaveCursorBelowDrawing();
    // The last screen stays, as on DOS; the cursor is shown as it was found.
    SetConsoleCursorInfo(Output, &StartedCursor);
  } else {
    WriteOut(PlainScreenText(Model, /*utf8=*/true));
  }
  if (!WholeReports.empty()) WriteAllTo(GetStdHandle(STD_ERROR_HANDLE), WholeReports);
  Finished = true;
}
