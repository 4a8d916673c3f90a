#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

// The console for tests: the screen model only, with switches that press Ctrl-Break, send a
// signal and set the window's size.
class MemoryConsole : public Console {
 public:
  explicit MemoryConsole(int startup_video_mode = kVideoModeColourText) : VideoMode(startup_video_mode) {}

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
  void Note(std::string_view line) override { Notes.emplace_back(line); }
  void Finish() override;

  Screen Model;
  int VideoMode;
  // Ctrl-Break is pressed before the call with this number (1 = the first call); 0 = never.
  long BreakBeforeCall = 0;
  // A signal waits: the next call ends the run with this exit code (255 writes "^C" first, as
  // Ctrl-Break does); 0 = none. A test sets it where the signal comes, for example in a wait.
  int PendingSignalExit = 0;
  int WindowColumns = kScreenColumns;
  int WindowRows = kScreenRows;
  long Calls = 0;
  long Presents = 0;                   // how often PresentBeforeWait ran
  std::vector<CursorShape> CursorLog;  // every shape set, in order
  std::vector<std::string> Reports;    // every failure report, in order, whole
  std::vector<std::string> Notes;      // every remark for standard error, in order
  int Finishes = 0;                    // how often Finish ran

 private:
  void CountCall();
};
