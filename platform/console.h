#pragma once

#include <string_view>

#include "platform/screen.h"

// The text console: an 80x25 screen addressed by column and row from 1, 16 foreground colours.
// Every call first acts on a pending Ctrl-Break: it writes "^C" and a line break at the cursor and
// throws RunStop{255} (platform/run_stop.h); a request to end the run (termination, hang-up, quit)
// throws RunStop{128 + signal} without a word.
class Console {
 public:
  virtual ~Console() = default;

  virtual void Clear() = 0;
  virtual void MoveTo(int column, int row) = 0;
  virtual void SetColour(int colour) = 0;
  // Writes code page 437 bytes at the cursor.
  virtual void Write(std::string_view text) = 0;
  virtual void LineBreak() = 0;
  virtual void SetCursorShape(CursorShape shape) = 0;
  // The video mode found at start-up: 3 for 80x25 colour text, 7 for monochrome text, another
  // number for any other text mode. A mode that is not a text mode was already replaced by 3.
  virtual int StartupVideoMode() const = 0;
  // Shows every change not yet shown; called before a call that may wait (a read of a slow file,
  // a key, a lock), so the screen is current while the program waits.
  virtual void PresentBeforeWait() = 0;
  // The size of the window the screen is shown in; 80x25 where no window shows it (a file, a
  // pipe). The screen stays 80x25: a smaller window shows its top-left part.
  virtual void WindowSize(int& columns, int& rows) = 0;
  // Writes a one-line failure report on a line of its own (see WriteOwnLine), shortened to one
  // row (see ShortenedToRow); a console that is not a terminal also puts the line on standard
  // error, unless that is where the screen's lines go already, and a shortened line goes there
  // whole. Never throws.
  virtual void ReportFailure(std::string_view line) = 0;
  // A remark that needs no stop (a file skipped, a link cut): on standard error only, never on the
  // screen. Never throws.
  virtual void Note(std::string_view line) = 0;
  // Sends the last frame and leaves the terminal as it was found; called once on every way out.
  virtual void Finish() = 0;
};

constexpr int kVideoModeColourText = 3;
constexpr int kVideoModeMonochrome = 7;
