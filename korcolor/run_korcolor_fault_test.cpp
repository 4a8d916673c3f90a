#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "korcolor/run_korcolor.h"
#include "platform/dos_error.h"
#include "platform/keyboard.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_environment.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_keyboard.h"
#include "platform/run_stop.h"
#include "platform/temporary_name.h"

// Every file operation of a complete colour set-up made to fail in turn: the session stops with
// that error, STATCOL.CFG keeps its previous content or gets the complete new one, and no
// temporary file is left.

namespace {

const std::string kColourPath = "/STATCOL.CFG";
const std::string kLeftover = "/~KVLEFT0.TMP";
const std::string kPrevious = "4\r\n9\r\n11\r\n14\r\n10\r\n13\r\n3\r\n12\r\n";
const std::string kChosen = "1\r\n15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n";

struct Session {
  MemoryConsole Console;
  MemoryKeyboard Keys;
  MemoryFileSystem Files;
  MemoryClock Clock;
  MemoryEnvironment Environment;

  Session() {
    Files.AddFile(kColourPath, kPrevious);
    Files.AddFile(kLeftover, "4\r\n9\r\n");  // a killed session's
    Files.Unfinished.insert("/");            // and its mark
    Keys.Keys = {'+',       kKeyEnter, '-',       '-',       '-',       '+',      kKeyEnter,
                 kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter};
  }

  int Run() {
    KorcolorSeams seams{Console, Keys, Files, Clock, Environment};
    return RunKorcolorProgram(seams);
  }
};

bool ScreenShowsRow(const Screen& screen, const std::string& text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (TrimmedRowText(screen, row) == text) return true;
  }
  return false;
}

// What a session does when one file operation fails.
enum class Outcome {
  kGoesOn,        // the unfinished mark could not be read, set or cleared: it only spares a listing
  kNoDirectory,   // the probe for a directory named STATCOL.CFG failed: the answer is "none"
  kLeftoverKept,  // the killed session's leftover could not be erased: noted, and the session goes on
  kIoStop,        // every other failure: the I/O-error report
};

Outcome ExpectedOutcome(const FileEvent& failing, long n, long leftover_erasure) {
  if (failing.Operation == FileOperation::kMark || failing.Operation == FileOperation::kReadMark) {
    return Outcome::kGoesOn;
  }
  if (failing.Operation == FileOperation::kList && failing.Path == kColourPath) return Outcome::kNoDirectory;
  if (n == leftover_erasure) return Outcome::kLeftoverKept;
  return Outcome::kIoStop;
}

// Saved, and synced before the session said so.
void ExpectSaved(const Session& session, int exit_code) {
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(session.Files.Files.at(kColourPath), kChosen);
  EXPECT_TRUE(session.Console.Reports.empty());
  EXPECT_TRUE(session.Files.Unsynced.empty());
}

// The session stops with the error and the colour file is the old one or the complete new one;
// after the failure nothing runs but the removal of the session's own temporary file and the
// clearing of its mark.
void ExpectIoStop(const Session& session, int exit_code, int error, long failing) {
  EXPECT_EQ(exit_code, error);
  const std::string& now = session.Files.Files.at(kColourPath);
  EXPECT_TRUE(now == kPrevious || now == kChosen) << now;
  EXPECT_EQ(session.Console.Reports.size(), 1u);
  const std::string report = session.Console.Reports.empty() ? "" : session.Console.Reports[0];
  EXPECT_TRUE(report.starts_with("I/O error " + std::to_string(error) + " (")) << report;
  if (session.Files.Events[static_cast<size_t>(failing - 1)].Operation == FileOperation::kSync) {
    EXPECT_EQ(report, IoErrorReport(error, "syncing", "."));
  }
  EXPECT_TRUE(ScreenShowsRow(session.Console.Model, report)) << report;
  for (size_t i = static_cast<size_t>(failing); i < session.Files.Events.size(); ++i) {
    const FileEvent& later = session.Files.Events[i];
    EXPECT_TRUE((later.Operation == FileOperation::kErase && IsTemporaryPath(later.Path)) ||
                later.Operation == FileOperation::kMark)
        << later.Path;
  }
}

// The killed session's file stays exactly when it should, and a file left keeps the mark that has
// the next session sweep it (unless setting or clearing the mark was what failed).
void ExpectLeftoverAndMark(const Session& session, const FileEvent& failing, bool leftover_stays) {
  const bool leftover = session.Files.Files.count(kLeftover) != 0;
  EXPECT_EQ(leftover, leftover_stays);
  if (failing.Operation != FileOperation::kMark) {
    EXPECT_EQ(session.Files.Unfinished.count("/") != 0, leftover);
  }
  EXPECT_EQ(session.Files.Files.size(), leftover ? 2u : 1u);
}

// On every way out: the lock gone, no file left open, the console finished.
void ExpectLeftClean(const Session& session) {
  EXPECT_TRUE(session.Files.Locked.empty());
  EXPECT_EQ(session.Files.OpenFiles, 0);
  EXPECT_EQ(session.Console.Finishes, 1);
}

TEST(RunKorcolorProgram, EveryFailingFileOperationKeepsTheOldColourFileOrSavesTheNewOne) {
  Session baseline;
  ASSERT_EQ(baseline.Run(), 0);
  ASSERT_EQ(baseline.Files.Files.at(kColourPath), kChosen);
  const std::vector<FileEvent> events = baseline.Files.Events;
  // lock, read mark, list, erase, mark, probe, create, write, close, rename, sync, clear mark
  ASSERT_GE(events.size(), 12u);
  long leftover_erasure = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].Operation == FileOperation::kErase && events[i].Path == kLeftover)
      leftover_erasure = static_cast<long>(i + 1);
  }
  ASSERT_GT(leftover_erasure, 0);
  std::map<Outcome, int> outcomes;
  for (long n = 1; n <= static_cast<long>(events.size()); ++n) {
    const FileEvent& failing = events[static_cast<size_t>(n - 1)];
    SCOPED_TRACE("operation " + std::to_string(n) + " on " + failing.Path);
    Session session;
    const int error = 29 + static_cast<int>(n % 50);
    session.Files.FailOperationNumber = n;
    session.Files.FailError = error;
    const int exit_code = session.Run();
    const Outcome outcome = ExpectedOutcome(failing, n, leftover_erasure);
    ++outcomes[outcome];
    switch (outcome) {
      case Outcome::kGoesOn:
        ExpectSaved(session, exit_code);
        EXPECT_TRUE(session.Console.Notes.empty());
        break;
      case Outcome::kNoDirectory: ExpectSaved(session, exit_code); break;
      case Outcome::kLeftoverKept:
        ExpectSaved(session, exit_code);
        EXPECT_EQ(session.Console.Notes.size(), 1u);
        break;
      case Outcome::kIoStop: ExpectIoStop(session, exit_code, error, n); break;
    }
    // Only a failure at or before the erasure of the killed session's file can leave that file (a
    // mark that cannot be read has the session sweep).
    ExpectLeftoverAndMark(session, failing, n <= leftover_erasure && outcome != Outcome::kGoesOn);
    ExpectLeftClean(session);
  }
  std::printf("korcolor session: %zu operations failed in turn, %d stops with the injected error, %d failed marks\n",
              events.size(), outcomes[Outcome::kIoStop], outcomes[Outcome::kGoesOn]);
  EXPECT_GE(outcomes[Outcome::kGoesOn], 3);  // reading, setting and clearing
}

TEST(RunKorcolorProgram, CtrlBreakAtEveryConsoleCallKeepsTheOldColourFile) {
  Session counted;
  ASSERT_EQ(counted.Run(), 0);
  const long calls = counted.Console.Calls;
  ASSERT_GT(calls, 100);
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE("Ctrl-Break before console call " + std::to_string(n));
    Session session;
    session.Console.BreakBeforeCall = n;
    EXPECT_EQ(session.Run(), kExitBreak);
    EXPECT_EQ(session.Files.Files.at(kColourPath), kPrevious);
    bool came_to_the_leftover = false;
    for (const FileEvent& event : session.Files.Events) {
      came_to_the_leftover = came_to_the_leftover || event.Operation == FileOperation::kErase;
    }
    EXPECT_EQ(session.Files.Files.size(), came_to_the_leftover ? 1u : 2u);
    EXPECT_EQ(session.Files.OpenFiles, 0);
    EXPECT_EQ(session.Console.Finishes, 1);
  }
  std::printf("korcolor session: Ctrl-Break before each of %ld console calls\n", calls);
}

}  // namespace
