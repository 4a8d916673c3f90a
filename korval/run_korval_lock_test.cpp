#include <gtest/gtest.h>

#include <string>

#include "korval/run_korval.h"
#include "korval/testing/korval_fixture.h"

// The run holds its bulletin directory from before it reads the log to its end, so that the
// leftover sweep and the work files never meet another run's.

namespace {

TEST(RunKorvalProgram, HoldsTheBulletinDirectoryFromBeforeTheLogToTheEnd) {
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "append run" : "normal run");
    KorvalFixture fixture;
    if (append) fixture.Environment.Arguments = {"/A", "ALL"};
    fixture.Files.AddFile("/logs/Callers.Log", "Caller Ann Lee, 14400 BPS, node 1\r\n");
    ASSERT_EQ(fixture.Run(), 0);
    long lock = 0, log = 0, sweep = 0, marked = 0, first_bulletin = 0, last_rename = 0, cleared = 0;
    for (size_t i = 0; i < fixture.Files.Events.size(); ++i) {
      const FileEvent& event = fixture.Files.Events[i];
      const long number = static_cast<long>(i + 1);
      if (event.Operation == FileOperation::kLock && event.Path == "/bulletins" && lock == 0) lock = number;
      if (event.Operation == FileOperation::kOpen && event.Path == "/logs/Callers.Log") log = number;
      // The sweep reads the directory's mark first, and lists it only when a run left it.
      if (event.Operation == FileOperation::kReadMark && event.Path == "/bulletins" && sweep == 0) sweep = number;
      if (event.Operation == FileOperation::kMark && event.Path == "/bulletins") {
        if (marked == 0) marked = number;
        cleared = number;
      }
      if (event.Operation == FileOperation::kCreate && first_bulletin == 0) first_bulletin = number;
      if (event.Operation == FileOperation::kRename) last_rename = number;
      // The start directory, where STATCOL.CFG lies, is locked a moment for its own sweep.
      EXPECT_FALSE(event.Operation == FileOperation::kLock && event.Path != "/bulletins" && event.Path != "/bbs")
          << event.Path;
    }
    EXPECT_GT(lock, 0);
    EXPECT_LT(lock, log);
    EXPECT_LT(lock, sweep);
    EXPECT_LT(sweep, marked);
    EXPECT_LT(marked, first_bulletin);
    EXPECT_LT(last_rename, cleared);
    EXPECT_TRUE(fixture.Files.Unfinished.empty());
    EXPECT_TRUE(fixture.Files.Locked.empty());
  }
}

TEST(RunKorvalProgram, ABulletinDirectoryHeldElsewhereStopsTheRunBeforeTheLog) {
  KorvalFixture fixture;
  fixture.Files.Locked.insert("/bulletins");
  const auto files_before = fixture.Files.Files;
  EXPECT_NE(fixture.Run(), 0);
  EXPECT_EQ(fixture.Files.Files, files_before);
  for (const FileEvent& event : fixture.Files.Events) {
    EXPECT_FALSE(event.Operation == FileOperation::kOpen && event.Path == "/logs/Callers.Log");
  }
  EXPECT_EQ(fixture.Files.Locked, std::set<std::string>{"/bulletins"});
}

}  // namespace
