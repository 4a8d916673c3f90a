#include "korval/bulletins/lock_bulletin_directories.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "korval/testing/bulletin_disk_fixture.h"
#include "platform/dos_error.h"
#include "platform/memory/memory_environment.h"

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
  EXPECT_EQ(StopCode([&] {
              LockBulletinDirectories(d.Console, d.Files, d.Clock, d.State.Config, d.State.Node,
                                      kDefaultLockWaitSeconds, locks);
            }),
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
    EXPECT_EQ(StopCode([&] {
                LockBulletinDirectories(d.Console, d.Files, d.Clock, d.State.Config, d.State.Node,
                                        kDefaultLockWaitSeconds, locks);
              }),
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
  const std::optional<int> stop = StopCode([&] {
    LockBulletinDirectories(d.Console, d.Files, d.Clock, d.State.Config, d.State.Node, kDefaultLockWaitSeconds, locks);
  });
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
  const std::optional<int> stop = StopCode([&] {
    LockBulletinDirectories(d.Console, d.Files, d.Clock, d.State.Config, d.State.Node, kDefaultLockWaitSeconds, locks);
  });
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
  EXPECT_EQ(StopCode([&] {
              LockBulletinDirectories(d.Console, d.Files, d.Clock, d.State.Config, d.State.Node,
                                      kDefaultLockWaitSeconds, locks);
            }),
            kDosHardwareFailure);
  EXPECT_EQ(d.Console.Reports, std::vector<std::string>{"I/O error 162 (hardware failure) locking " +
                                                        std::string(kFixtureBulletinDirectory)});
}

// ".\\GENERAL" and the plain name reach one directory: it is locked once and never waited for.
TEST(LockBulletinDirectories, OneDirectoryReachedByTwoSpellingsIsLockedOnce) {
  struct Case {
    const char* name;
    bool append;
    const char* general;
    const char* combined;
  };
  const Case cases[] = {
      {"a bulletin name with .\\", false, ".\\GENERAL", ""},
      {"a bulletin name through ..", false, "..\\BULL\\GENERAL", ""},
      {"the combined name with .\\", true, "GENERAL", ".\\ALL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    if (c.append) d.State = FixtureAppendRunState(c.combined);
    d.State.Config.GeneralBulletin = c.general;
    std::vector<LockedDirectory> locks;
    EXPECT_EQ(StopCode([&] {
                LockBulletinDirectories(d.Console, d.Files, d.Clock, d.State.Config, d.State.Node,
                                        kDefaultLockWaitSeconds, locks);
              }),
              kNoStop);
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].Directory, kFixtureBulletinDirectory);
    EXPECT_TRUE(d.Files.LockWaits.empty());
    EXPECT_TRUE(d.Console.Reports.empty());
    locks.clear();
    EXPECT_TRUE(d.Files.Locked.empty());
  }
}

// Held past KORVAL_LOCK_WAIT, the run ends with error 32 naming the directory, having said on its
// row what it waits for; the other program's ending in time lets it go on.
TEST(LockBulletinDirectories, TheWaitIsBoundedAndSaid) {
  struct Case {
    const char* name;
    bool released_while_waiting;
    std::optional<int> stop;
    std::vector<std::string> reports;
  };
  const std::string waiting =
      "Waiting up to 600 seconds for " + std::string(kFixtureBulletinDirectory) + ", which another program has locked";
  const Case cases[] = {
      {"the other program ends in time", true, kNoStop, {waiting}},
      {"the wait runs out",
       false,
       kDosSharingViolation,
       {waiting, "I/O error 32 (sharing violation) locking " + std::string(kFixtureBulletinDirectory) +
                     ": another program held its lock for 600 seconds (KORVAL_LOCK_WAIT)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.Files.Locked.insert(kFixtureBulletinFolder);
    d.Files.LockWaitRunsOut = true;
    if (c.released_while_waiting) d.Files.WhileLockWaits = [&d] { d.Files.Locked.erase(kFixtureBulletinFolder); };
    std::vector<LockedDirectory> locks;
    EXPECT_EQ(StopCode([&] {
                LockBulletinDirectories(d.Console, d.Files, d.Clock, d.State.Config, d.State.Node, 600, locks);
              }),
              c.stop);
    EXPECT_EQ(d.Files.LockWaits, std::vector<int>{600});
    EXPECT_EQ(d.Console.Reports, c.reports);
    EXPECT_EQ(locks.size(), c.stop ? 0u : 1u);
    EXPECT_TRUE(d.Bulletins().empty());
  }
}

// Time spent in one wait counts against the next: the bound is for the whole wait.
TEST(LockBulletinDirectories, TheBoundIsForTheWholeWait) {
  BulletinDisk d;
  d.State = FixtureAppendRunState("..\\ALL");
  d.Files.AddDirectory("/c/KORVAL");
  d.Files.Locked = {kFixtureBulletinFolder, "/c/BBS"};
  // The first wait ends as its holder goes, 250 seconds on; then the second directory is held.
  d.Files.WhileLockWaits = [&d] {
    d.Files.Locked.erase(kFixtureBulletinFolder);
    d.Clock.Milliseconds += 250'000;
    d.Files.WhileLockWaits = nullptr;
  };
  d.Files.LockWaitRunsOut = true;
  std::vector<LockedDirectory> locks;
  EXPECT_EQ(
      StopCode([&] { LockBulletinDirectories(d.Console, d.Files, d.Clock, d.State.Config, d.State.Node, 600, locks); }),
      kDosSharingViolation);
  EXPECT_EQ(d.Files.LockWaits, (std::vector<int>{600, 350}));
}

TEST(LockWaitSeconds, ReadsWholeSecondsOrTakesTheDefault) {
  struct Case {
    const char* name;
    std::optional<std::string> value;
    int seconds;
  };
  const Case cases[] = {
      {"not set", std::nullopt, 600}, {"empty", "", 600},
      {"two seconds", "2", 2},        {"no wait", "0", 0},
      {"a week", "604800", 604800},   {"past a week", "604801", 600},
      {"negative", "-1", 600},        {"not a number", "ten", 600},
      {"a fraction", "2.5", 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryEnvironment environment;
    if (c.value) environment.Variables.emplace_back("KORVAL_LOCK_WAIT", *c.value);
    EXPECT_EQ(LockWaitSeconds(environment), c.seconds);
  }
}

}  // namespace
