/*
 * Plays the console on a screen model alone. Calls that pass through CountCall are numbered and
 * may end there with RunStop before they touch the model. ReportFailure and Finish are not
 * counted, so a pending stop cannot interrupt them.
 */
#include "platform/memory/memory_console.h"

#include "platform/run_stop.h"

void MemoryConsole::CountCall() {
  ++Calls;
  if (BreakBeforeCall != 0 && Calls == BreakBeforeCall) PendingSignalExit = kExitBreak;
  if (PendingSignalExit == 0) return;
  const int exit_code = PendingSignalExit;
  // Cleared before the throw, so calls made while the run winds down are not stopped again.
  PendingSignalExit = 0;
  if (exit_code == kExitBreak) {
    WriteText(Model, "^C");
    BreakLine(Model);
  }
  throw RunStop{exit_code};
}

void MemoryConsole::PresentBeforeWait() {
  CountCall();
  ++Presents;
}

void MemoryConsole::WindowSize(int& columns, int& rows) {
  CountCall();
  columns = WindowColumns;
  rows = WindowRows;
}

void MemoryConsole::Clear() {
  CountCall();
  ClearScreen(Model);
}

void MemoryConsole::MoveTo(int column, int row) {
  CountCall();
  MoveCursor(Model, column, row);
}

void MemoryConsole::SetColour(int colour) {
  CountCall();
  SetTextColour(Model, colour);
}

void MemoryConsole::Write(std::string_view text) {
  CountCall();
  WriteText(Model, text);
}

void MemoryConsole::LineBreak() {
  CountCall();
  BreakLine(Model);
}

void MemoryConsole::SetCursorShape(CursorShape shape) {
  CountCall();
  Model.Cursor = shape;
  CursorLog.push_back(shape);
}

void MemoryConsole::ReportFailure(std::string_view line) {
  // The row gets a shortened line; Reports keeps it whole.
  WriteOwnLine(Model, ShortenedToRow(line));
  Reports.emplace_back(line);
}

void MemoryConsole::Finish() { ++Finishes; }
