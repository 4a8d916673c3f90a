#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/frame_pacing.h"

// The console in a Windows console window. The screen model is drawn in whole frames with the
// console's cell calls, which every console host renders alike: each changed row as 80 cells of
// glyph and PC colour (the window's background kept), then the cursor's place and shape. The
// model, its pacing and the changed-row test are those of the POSIX console. The drawing stands
// at the top left of the visible window, cut to the window if it is smaller than 80x25; a window
// resized or scrolled gets the whole screen again in its new place with the next frame. When the
// output is no console (a file, a pipe, the Task Scheduler), nothing is drawn: Finish() writes
// the screen's rows as plain UTF-8 lines, and a failure report also goes to standard error at
// once unless that is the same file (`2>&1`). Console events (platform/windows/console_events.h) are
// acted on by the next drawing call: Ctrl-C and Ctrl-Break write "^C" and a line break and throw
// RunStop{255}, a closed console or an ending session throws RunStop with its code. At the end the
// cursor stands below everything drawn, whatever the window's height; a report shortened to one row
// on the screen then follows whole on standard error.
// ReportFailure, StartupVideoMode and Finish never throw.
class WindowsConsole : public Console {
 public:
  WindowsConsole(HANDLE output, ::Clock& clock);
  // Finishes the console if that has not been done.
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  void Clear() override;
  void MoveTo(int column, int row) override;
  void SetColour(int colour) override;
  void Write(std::string_view text) override;
  void LineBreak() override;
  void SetCursorShape(CursorShape shape) override;
  int StartupVideoMode() const override { return kVideoModeColourText; }
  void PresentBeforeWait() override;
  void WindowSize(int& columns, int& rows) override;
  void ReportFailure(std::string_view line) override;
  void Note(std::string_view line) override;
  void Finish() override;

  // Sends the changes not yet drawn at once, acting on no console event; the keyboard calls it
  // before it waits for a key, the speaker before a tone.
  void Present();
  // Draws the whole screen again at once, in the window as it now is (the keyboard calls it when
  // the window's size changed while it waits).
  void Redraw();
  // Whether frames are drawn: the output is a console.
  bool DrawsOnConsole() const { return Drawing; }

 private:
  void ActOnEvent();
  void NoteChange();
  void SendFrame();
  void ShowCursor();
  // Places the drawing in the window noted in Window.
  void TakeWindow();
  // Puts the cursor at the start of a line below everything drawn, scrolling a short window.
  void LeaveCursorBelowDrawing();
  // Writes bytes to the output that is no console.
  void WriteOut(std::string_view bytes);

  HANDLE Output;
  ::Clock& Clock;
  bool Drawing = false;
  CONSOLE_CURSOR_INFO StartedCursor{};
  SMALL_RECT Window{};  // the visible part of the screen buffer at the last frame
  SHORT Left = 0;       // the visible window's top left in the screen buffer
  SHORT Top = 0;
  int Columns = kScreenColumns;
  int Rows = kScreenRows;
  WORD Background = 0;  // the window's background attribute bits, kept under every cell
  WORD StartedAttributes = 7;
  Screen Model;
  Screen Sent;  // what the window shows
  bool FirstFrame = true;
  bool Redrawing = false;  // the next frame draws every row, in a window blanked first
  FramePacing Pacing;
  bool OutputFailed = false;
  bool ErrorsInOutput = false;  // standard error is the file the lines go to
  std::string WholeReports;     // reports shortened on the screen, for standard error at the end
  bool Finished = false;
};
