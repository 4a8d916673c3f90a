#include "korval/bulletins/lock_bulletin_directories.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "korval/testing/bulletin_disk_fixture.h"
#include "platform/dos_error.h"

namespace {

std::vector<std::string> LockEvents(const MemoryFileSystem& files) {
  std::vector<std::string> locked;
  for (const FileEvent& event : files.Events) {
    if (event.Operation == FileOperation::kLock) locked.push_back(event.Path);
  }
  return locked;
}

TEST(LockBulletinDirectories, LocksEachDirectoryOfTheRunOnceUntilTheLocksGo) {
  BulletinDisk d;
  d.State = FixtureAppendRunState("..\\ALL");
  d.Files.AddDirectory("/c/KORVAL");
  std::vector<LockedDirectory> locks;
  EXPECT_EQ(StopCode([&] { LockBulletinDirectories(d.Console, d.Files, d.State.Config, d.State.Node, locks); }),
            kNoStop);
  // The work files' directory, then the combined file's one above it.
  EXPECT_EQ(LockEvents(d.Files), (std::vector<std::string>{"/c/BBS/BULL", "/c/BBS"}));
  EXPECT_EQ(d.Files.Locked, (std::set<std::string>{"/c/BBS/BULL", "/c/BBS"}));
  EXPECT_EQ(d.Console.Presents, 0);
  locks.clear();
  EXPECT_TRUE(d.Files.Locked.empty());
}

TEST(LockBulletinDirectories, ADirectoryOfNoUseIsLeftToTheFirstBulletin) {
  struct Case {
    const char* name;
    const char* bulletin_directory;
  };
  const Case cases[] = {{"missing", "C:\\NOPE\\"}, {"on an unknown drive", "Q:\\BULL\\"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.State.Node.BulletinDirectory = c.bulletin_directory;
    std::vector<LockedDirectory> locks;
    EXPECT_EQ(StopCode([&] { LockBulletinDirectories(d.Console, d.Files, d.State.Config, d.State.Node, locks); }),
              kNoStop);
    EXPECT_TRUE(locks.empty());
    EXPECT_TRUE(d.Console.Reports.empty());
  }
}

// A directory another run holds is waited for; here nothing but a signal could end the wait,
// and the run stops with nothing written.
TEST(LockBulletinDirectories, ADirectoryHeldElsewhereIsWaitedFor) {
  BulletinDisk d;
  d.Files.Locked.insert("/c/BBS/BULL");
  std::vector<LockedDirectory> locks;
  const std::optional<int> stop =
      StopCode([&] { LockBulletinDirectories(d.Console, d.Files, d.State.Config, d.State.Node, locks); });
  EXPECT_TRUE(stop.has_value());
  // The screen goes out before the wait, and again as the stop acts on the signal.
  EXPECT_EQ(d.Console.Presents, 2);
  EXPECT_EQ(LockEvents(d.Files), (std::vector<std::string>{"/c/BBS/BULL", "/c/BBS/BULL"}));
  EXPECT_TRUE(locks.empty());
  EXPECT_EQ(d.Files.Locked, std::set<std::string>{"/c/BBS/BULL"});
  EXPECT_TRUE(d.Bulletins().empty());
}

// Runs whose two directories come in opposite orders would each hold one and wait for the other
// for ever; a run waits holding nothing.
TEST(LockBulletinDirectories, ARunWaitsHoldingNoDirectory) {
  BulletinDisk d;
  d.State = FixtureAppendRunState("..\\ALL");
  d.Files.AddDirectory("/c/KORVAL");
  d.Files.Locked.insert("/c/BBS");
  std::vector<LockedDirectory> locks;
  const std::optional<int> stop =
      StopCode([&] { LockBulletinDirectories(d.Console, d.Files, d.State.Config, d.State.Node, locks); });
  EXPECT_TRUE(stop.has_value());
  EXPECT_EQ(LockEvents(d.Files), (std::vector<std::string>{"/c/BBS/BULL", "/c/BBS", "/c/BBS"}));
  EXPECT_TRUE(locks.empty());
  EXPECT_EQ(d.Files.Locked, std::set<std::string>{"/c/BBS"});
}

TEST(LockBulletinDirectories, AFailingLockStopsTheRun) {
  BulletinDisk d;
  d.Files.FailOperationNumber = 1;
  d.Files.FailError = kDosHardwareFailure;
  std::vector<LockedDirectory> locks;
  EXPECT_EQ(StopCode([&] { LockBulletinDirectories(d.Console, d.Files, d.State.Config, d.State.Node, locks); }),
            kDosHardwareFailure);
  EXPECT_EQ(d.Console.Reports, std::vector<std::string>{"I/O error 162 (hardware failure) locking " +
                                                        std::string(kFixtureBulletinDirectory)});
}

}  // namespace
