#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

// The console for tests: the screen model only, with a switch that presses Ctrl-Break.
class MemoryConsole : public Console {
 public:
  explicit MemoryConsole(int startup_video_mode = kVideoModeColourText) : VideoMode(startup_video_mode) {}

  void Clear() override;
  void MoveTo(int column, int row) override;
  void SetColour(int colour) override;
  void Write(std::string_view text) override;
  void LineBreak() override;
  void SetCursorShape(CursorShape shape) override;
  int StartupVideoMode() const override { return VideoMode; }
  void ReportFailure(std::string_view line) override;
  void Note(std::string_view line) override { Notes.emplace_back(line); }
  void Finish() override;

  Screen Model;
  int VideoMode;
  // Ctrl-Break is pressed before the call with this number (1 = the first call); 0 = never.
  long BreakBeforeCall = 0;
  long Calls = 0;
  std::vector<CursorShape> CursorLog;  // every shape set, in order
  std::vector<std::string> Reports;    // every failure report, in order
  std::vector<std::string> Notes;      // every remark for standard error, in order
  int Finishes = 0;                    // how often Finish ran

 private:
  void CountCall();
};
