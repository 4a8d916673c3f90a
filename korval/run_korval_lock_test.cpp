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
    if (append) fixture.Env.Arguments = {"/A", "ALL"};
    fixture.Disk.AddFile("/logs/Callers.Log", "Caller Ann Lee, 14400 BPS, node 1\r\n");
    ASSERT_EQ(fixture.Run(), 0);
    long lock = 0, log = 0, sweep = 0, first_bulletin = 0;
    for (size_t i = 0; i < fixture.Disk.Events.size(); ++i) {
      const FileEvent& event = fixture.Disk.Events[i];
      const long number = static_cast<long>(i + 1);
      if (event.Operation == FileOperation::kLock && lock == 0) lock = number;
      if (event.Operation == FileOperation::kOpen && event.Path == "/logs/Callers.Log") log = number;
      if (event.Operation == FileOperation::kList && event.Path == "/bulletins" && sweep == 0) sweep = number;
      if (event.Operation == FileOperation::kCreate && first_bulletin == 0) first_bulletin = number;
      EXPECT_FALSE(event.Operation == FileOperation::kLock && event.Path != "/bulletins") << event.Path;
    }
    EXPECT_GT(lock, 0);
    EXPECT_LT(lock, log);
    EXPECT_LT(lock, sweep);
    EXPECT_LT(sweep, first_bulletin);
    EXPECT_TRUE(fixture.Disk.Locked.empty());
  }
}

TEST(RunKorvalProgram, ABulletinDirectoryHeldElsewhereStopsTheRunBeforeTheLog) {
  KorvalFixture fixture;
  fixture.Disk.Locked.insert("/bulletins");
  const auto files_before = fixture.Disk.Files;
  EXPECT_NE(fixture.Run(), 0);
  EXPECT_EQ(fixture.Disk.Files, files_before);
  for (const FileEvent& event : fixture.Disk.Events) {
    EXPECT_FALSE(event.Operation == FileOperation::kOpen && event.Path == "/logs/Callers.Log");
  }
  EXPECT_EQ(fixture.Disk.Locked, std::set<std::string>{"/bulletins"});
}

}  // namespace
