/*
 * Checks that the test console stops a run at a chosen call and records what it was told. A stop
 * arrives as a RunStop exception; the model and the counters are then read to see what took effect
 * before it.
 */
#include "platform/memory/memory_console.h"

#include <gtest/gtest.h>

#include "platform/memory/stop_code.h"
#include "platform/run_stop.h"

namespace {

TEST(MemoryConsole, BreakBeforeTheNthCallWritesCaretCAndStops) {
  MemoryConsole console;
  console.BreakBeforeCall = 4;
  console.Clear();
  console.MoveTo(3, 5);
  console.Write("abc");
  // Clear, MoveTo and the first Write are calls 1 to 3, so this fourth one throws before its text
  // reaches the model.
  EXPECT_EQ(StopCode([&] { console.Write("never"); }), kExitBreak);
  EXPECT_EQ(TrimmedRowText(console.Model, 5), "  abc^C");
  EXPECT_EQ(console.Model.Column, 1);
  EXPECT_EQ(console.Model.Row, 6);
  EXPECT_EQ(console.Calls, 4);
}

TEST(MemoryConsole, NoBreakWhenSwitchedOff) {
  MemoryConsole console;
  // The text runs past the 80 columns of row 1, so that row ends up full.
  for (int i = 0; i < 100; ++i) console.Write("x");
  EXPECT_EQ(console.Calls, 100);
  EXPECT_EQ(TrimmedRowText(console.Model, 1), std::string(80, 'x'));
}

TEST(MemoryConsole, RecordsShapesReportsAndFinishes) {
  MemoryConsole console(kVideoModeMonochrome);
  EXPECT_EQ(console.StartupVideoMode(), kVideoModeMonochrome);
  console.SetCursorShape(CursorShape::kHidden);
  console.SetCursorShape(CursorShape::kLines12To13);
  console.ReportFailure("I/O error 5 (access denied) creating X");
  console.Finish();
  // The log keeps both shapes, the model only the last.
  EXPECT_EQ(console.CursorLog, (std::vector<CursorShape>{CursorShape::kHidden, CursorShape::kLines12To13}));
  EXPECT_EQ(console.Model.Cursor, CursorShape::kLines12To13);
  EXPECT_EQ(console.Reports, std::vector<std::string>{"I/O error 5 (access denied) creating X"});
  EXPECT_EQ(TrimmedRowText(console.Model, 1), "I/O error 5 (access denied) creating X");
  EXPECT_EQ(console.Model.Row, 2);
  EXPECT_EQ(console.Finishes, 1);
}

TEST(MemoryConsole, PendingSignalStopsTheNextCallWithItsCode) {
  struct Case {
    const char* name;
    int exit_code;
    const char* row;
  };
  const Case cases[] = {{"Ctrl-Break", kExitBreak, "abc^C"}, {"termination", 143, "abc"}, {"quit", 131, "abc"}};
  // Only the Ctrl-Break code adds "^C"; the other codes leave the row as it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole console;
    console.Write("abc");
    console.PendingSignalExit = c.exit_code;
    try {
      console.PresentBeforeWait();
      FAIL() << "no stop";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.ExitCode, c.exit_code);
    }
    EXPECT_EQ(TrimmedRowText(console.Model, 1), c.row);
    EXPECT_EQ(console.PendingSignalExit, 0) << "acted on once";
    // This would throw out of the test if the signal were still pending.
    console.Write("d");
  }
}

TEST(MemoryConsole, LongReportIsShortenedOnTheScreenAndKeptWhole) {
  MemoryConsole console;
  // Far longer than a row, so an unshortened line would spill onto row 2.
  const std::string report = "I/O error 3 (path not found) changing to " + std::string(3000, 'x');
  console.ReportFailure(report);
  EXPECT_EQ(console.Reports, std::vector<std::string>{report});
  EXPECT_EQ(TrimmedRowText(console.Model, 1), ShortenedToRow(report));
  EXPECT_EQ(TrimmedRowText(console.Model, 2), "") << "one row only";
  EXPECT_EQ(console.Model.Row, 2);
}

}  // namespace
