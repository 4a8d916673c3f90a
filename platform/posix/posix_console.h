#pragma once

#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/frame_pacing.h"
#include "platform/render_frame.h"

// The console on a POSIX terminal:
// - frames: the model in ANSI/VT sequences, one write each, sent 33 ms after the first change
//   they carry, on Present() and in Finish(); cursor sequences from TERM's terminfo entry; code
//   page 437 in UTF-8 under a UTF-8 locale, else ASCII stand-ins; no colour where NO_COLOR is
//   set and not empty.
// - a file, a pipe or TERM "dumb" gets no frames: Finish() writes the rows as plain lines, and
//   says so on standard error when they could not be written. A failure report goes to standard
//   error at once as well, unless standard error is the same file or pipe (`2>&1`).
// - interrupt, termination, hang-up and quit are flagged and acted on at the next drawing call:
//   "^C" and RunStop{255}, or RunStop{128 + signal}; Ctrl-Z suspends (Suspend) and the call goes
//   on; a new window size redraws the whole frame.
// - output held with Ctrl-S: a waiting write gives way to those signals; the way out lets it go.
// - at the end the cursor stands below everything drawn, whatever the window's height.
// ReportFailure, StartupVideoMode and Finish never throw.
class PosixConsole : public Console {
 public:
  // Installs the signal flags; on a terminal in the foreground, turns off the echo of typed keys
  // until Finish(), as DOS does not echo keys a program has not read. TERM and NO_COLOR are read
  // from `environment` here.
  PosixConsole(int output_fd, ::Clock& clock, Environment& environment);
  // Finishes the console if that has not been done.
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  void Clear() override;
  void MoveTo(int column, int row) override;
  void SetColour(int colour) override;
  void Write(std::string_view text) override;
  void LineBreak() override;
  void SetCursorShape(CursorShape shape) override;
  void PresentBeforeWait() override;
  void WindowSize(int& columns, int& rows) override;
  int StartupVideoMode() const override { return VideoMode; }
  void ReportFailure(std::string_view line) override;
  // While frames are drawn, the remarks wait for Finish, so that they follow the last frame.
  void Note(std::string_view line) override;
  void Finish() override;

  // Sends the changes not yet drawn at once, acting on no signal; the keyboard calls it before it
  // waits for a key.
  void Present();
  // Reads the window's size again and draws the whole frame, when the size changed since.
  void FollowResize();
  // Makes a suspend that was asked for and follows a new window size, leaving the signals that end
  // the run to the next call; for a wait that is no console call. Never throws.
  void FollowWhileWaiting();
  // Adds a step that undoes a change to the terminal; Finish() runs the steps last added first.
  // A step given a redo is also undone, last added first, when the run is suspended, and redone,
  // first added first, when it is continued.
  void AddRestoreStep(std::function<void()> undo, std::function<void()> redo = {});
  // Gives the terminal back as Finish() does, undoing the steps that have a redo, and stops the
  // process; once continued, redoes them and draws the whole screen again (the shell drew on it).
  // Where no frame is drawn the process just stops. Also the keyboard's, for Ctrl-Z while it waits.
  void Suspend();
  bool IsTerminal() const { return Terminal; }
  // Whether frames are drawn: the output is a terminal that is not dumb.
  bool DrawsOnTerminal() const { return Drawing; }
  // Draws the changes not yet drawn and sounds the terminal's bell; nothing when no frame is
  // drawn, as a dumb terminal may show the bell byte as text.
  void RingBell();

 private:
  struct RestoreStep {
    std::function<void()> Undo;
    std::function<void()> Redo;  // empty: the step is run by Finish() only
  };

  void ActOnSignal();
  void ReadWindowSize();
  void NoteChange();
  // NoteChange, then the end of the run when a signal asks for it.
  void AfterChange();
  // The frame that brings the terminal up to the model; the terminal is then taken to show it.
  std::string TakeFrame();
  // Sends the frame; one that gave way to a signal is drawn whole by the next.
  void SendFrame();
  // The changes not yet drawn and the text that leaves the terminal as it was found; with
  // `on_a_line_below`, the cursor then stands at the start of a line below everything drawn.
  std::string LeavingText(bool on_a_line_below);
  // False when the bytes gave way to a signal that ends the run.
  bool WriteOut(std::string_view bytes);

  int OutputFd;
  int OwnTerminalFd = -1;  // frames go out through it where it could be opened (OpenOwnTerminal)
  ::Clock& Clock;
  bool Terminal = false;  // the output is a terminal
  bool Drawing = false;   // ... and frames are drawn on it
  bool Utf8 = false;
  bool NoColour = false;
  int VideoMode = kVideoModeColourText;
  CursorSequences Cursor;
  int Columns = kScreenColumns;
  int Rows = kScreenRows;
  Screen Model;
  Screen Sent;  // what the terminal shows
  bool FirstFrame = true;
  FramePacing Pacing;
  bool OutputFailed = false;
  int OutputError = 0;          // errno of the failed write
  int EndSignal = 0;            // the signal that ended the run, once acted on
  bool ErrorsInOutput = false;  // standard error is the file or pipe the lines go to
  std::string WholeReports;     // reports shortened on the screen, for standard error at the end
  bool Finished = false;
  std::vector<RestoreStep> RestoreSteps;
  std::vector<std::string> Notes;  // remarks that wait for Finish
};
