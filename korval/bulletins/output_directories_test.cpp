#include "korval/bulletins/output_directories.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/replacement_file.h"
#include "korval/testing/bulletin_disk_fixture.h"
#include "platform/dos_error.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_environment.h"
#include "platform/temporary_name.h"

namespace {

// The run's directories locked, as the run locks them before its scan.
void LockAll(BulletinDisk& d, OutputDirectories& output, int wait_seconds = kDefaultLockWaitSeconds) {
  LockOutputDirectories(d.Console, d.Files, d.Clock, d.State.Config, d.State.Node, wait_seconds, output);
}

// The same; the stop's exit code.
std::optional<int> Lock(BulletinDisk& d, OutputDirectories& output, int wait_seconds = kDefaultLockWaitSeconds) {
  return StopCode([&] { LockAll(d, output, wait_seconds); });
}

std::vector<std::string> LockEvents(const MemoryFileSystem& files) {
  std::vector<std::string> locked;
  for (const FileEvent& event : files.Events) {
    if (event.Operation == FileOperation::kLock) locked.push_back(event.Path);
  }
  return locked;
}

TEST(LockOutputDirectories, LocksEachDirectoryOfTheRunOnceUntilTheLocksGo) {
  BulletinDisk d;
  d.State = FixtureAppendRunState("..\\ALL");
  d.Files.AddDirectory("/c/KORVAL");
  OutputDirectories output;
  EXPECT_EQ(Lock(d, output), kNoStop);
  // The work files' directory, then the combined file's one above it.
  EXPECT_EQ(LockEvents(d.Files), (std::vector<std::string>{"/c/BBS/BULL", "/c/BBS"}));
  EXPECT_EQ(d.Files.Locked, (std::set<std::string>{"/c/BBS/BULL", "/c/BBS"}));
  EXPECT_EQ(d.Console.Presents, 0);
  output.Locks.clear();
  EXPECT_TRUE(d.Files.Locked.empty());
}

TEST(LockOutputDirectories, ADirectoryOfNoUseIsLeftToTheFirstBulletin) {
  struct Case {
    const char* name;
    const char* bulletin_directory;
  };
  const Case cases[] = {{"missing", "C:\\NOPE\\"}, {"on an unknown drive", "Q:\\BULL\\"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.State.Node.BulletinDirectory = c.bulletin_directory;
    OutputDirectories output;
    EXPECT_EQ(Lock(d, output), kNoStop);
    EXPECT_TRUE(output.Locks.empty());
    EXPECT_TRUE(d.Console.Reports.empty());
  }
}

// A directory another run holds is waited for; here nothing but a signal could end the wait,
// and the run stops with nothing written.
TEST(LockOutputDirectories, ADirectoryHeldElsewhereIsWaitedFor) {
  BulletinDisk d;
  d.Files.Locked.insert("/c/BBS/BULL");
  OutputDirectories output;
  const std::optional<int> stop = Lock(d, output);
  EXPECT_TRUE(stop.has_value());
  // The screen goes out before the wait, and again as the stop acts on the signal.
  EXPECT_EQ(d.Console.Presents, 2);
  EXPECT_EQ(LockEvents(d.Files), (std::vector<std::string>{"/c/BBS/BULL", "/c/BBS/BULL"}));
  EXPECT_TRUE(output.Locks.empty());
  EXPECT_EQ(d.Files.Locked, std::set<std::string>{"/c/BBS/BULL"});
  EXPECT_TRUE(d.Bulletins().empty());
}

// Runs whose two directories come in opposite orders would each hold one and wait for the other
// for ever; a run waits holding nothing.
TEST(LockOutputDirectories, ARunWaitsHoldingNoDirectory) {
  BulletinDisk d;
  d.State = FixtureAppendRunState("..\\ALL");
  d.Files.AddDirectory("/c/KORVAL");
  d.Files.Locked.insert("/c/BBS");
  OutputDirectories output;
  const std::optional<int> stop = Lock(d, output);
  EXPECT_TRUE(stop.has_value());
  EXPECT_EQ(LockEvents(d.Files), (std::vector<std::string>{"/c/BBS/BULL", "/c/BBS", "/c/BBS"}));
  EXPECT_TRUE(output.Locks.empty());
  EXPECT_EQ(d.Files.Locked, std::set<std::string>{"/c/BBS"});
}

TEST(LockOutputDirectories, AFailingLockStopsTheRun) {
  BulletinDisk d;
  d.Files.FailOperationNumber = 1;
  d.Files.FailError = kDosHardwareFailure;
  OutputDirectories output;
  EXPECT_EQ(Lock(d, output), kDosHardwareFailure);
  EXPECT_EQ(d.Console.Reports, std::vector<std::string>{"I/O error 162 (hardware failure) locking " +
                                                        std::string(kFixtureBulletinDirectory)});
}

// ".\\GENERAL" and the plain name reach one directory: it is locked once and never waited for.
TEST(LockOutputDirectories, OneDirectoryReachedByTwoSpellingsIsLockedOnce) {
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
    OutputDirectories output;
    EXPECT_EQ(Lock(d, output), kNoStop);
    ASSERT_EQ(output.Locks.size(), 1u);
    EXPECT_EQ(output.Locks[0].Directory, kFixtureBulletinDirectory);
    EXPECT_TRUE(d.Files.LockWaits.empty());
    EXPECT_TRUE(d.Console.Reports.empty());
    output.Locks.clear();
    EXPECT_TRUE(d.Files.Locked.empty());
  }
}

// Held past KORVAL_LOCK_WAIT, the run ends with error 32 naming the directory, having said on its
// row what it waits for; the other program's ending in time lets it go on.
TEST(LockOutputDirectories, TheWaitIsBoundedAndSaid) {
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
    OutputDirectories output;
    EXPECT_EQ(Lock(d, output, 600), c.stop);
    EXPECT_EQ(d.Files.LockWaits, std::vector<int>{600});
    EXPECT_EQ(d.Console.Reports, c.reports);
    EXPECT_EQ(output.Locks.size(), c.stop ? 0u : 1u);
    EXPECT_TRUE(d.Bulletins().empty());
  }
}

// Time spent in one wait counts against the next: the bound is for the whole wait.
TEST(LockOutputDirectories, TheBoundIsForTheWholeWait) {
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
  OutputDirectories output;
  EXPECT_EQ(Lock(d, output, 600), kDosSharingViolation);
  EXPECT_EQ(d.Files.LockWaits, (std::vector<int>{600, 350}));
}

// A value that is not taken is said on standard error, with the wait used instead.
TEST(LockWaitSeconds, ReadsWholeSecondsOrTakesTheDefault) {
  struct Case {
    const char* name;
    std::optional<std::string> value;
    int seconds;
    bool said;
  };
  const Case cases[] = {
      {"not set", std::nullopt, 600, false}, {"empty", "", 600, false},
      {"two seconds", "2", 2, false},        {"no wait", "0", 0, false},
      {"a week", "604800", 604800, false},   {"past a week", "604801", 600, true},
      {"negative", "-1", 600, true},         {"not a number", "ten", 600, true},
      {"a fraction", "2.5", 600, true},      {"a blank before", " 30", 600, true},
      {"a blank after", "30 ", 600, true},   {"far past a week", "99999999999", 600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryEnvironment environment;
    MemoryConsole console;
    if (c.value) environment.Variables.emplace_back("KORVAL_LOCK_WAIT", *c.value);
    EXPECT_EQ(LockWaitSeconds(console, environment), c.seconds);
    if (c.said) {
      EXPECT_EQ(console.Notes, std::vector<std::string>{"KORVAL_LOCK_WAIT=\"" + *c.value +
                                                        "\" is no whole number of seconds from 0 to 604800 (a "
                                                        "week): the wait is 600 seconds"});
    } else {
      EXPECT_TRUE(console.Notes.empty());
    }
    EXPECT_TRUE(console.Reports.empty());
  }
}

// The sweep under the run's locks, with the marks it sets cleared at the end, as when the run's
// bulletins are done.
std::optional<int> Remove(BulletinDisk& d) {
  return StopCode([&] {
    OutputDirectories output;
    LockAll(d, output);
    StartBulletinStage(d.Console, d.Files, output);
  });
}

// Every directory marked, as a run killed there leaves them.
void MarkAsKilled(BulletinDisk& d) { d.Files.Unfinished = d.Files.Directories; }

long Count(const BulletinDisk& d, FileOperation operation) {
  long count = 0;
  for (const FileEvent& event : d.Files.Events) count += event.Operation == operation;
  return count;
}

// The temporary files of runs cut short: whatever run left the mark, a name of the temporary
// pattern is a run's own.
TEST(StartBulletinStage, ErasesOnlyFilesOfTheTemporaryPattern) {
  BulletinDisk d;
  const std::vector<std::string> leftovers = {"~KV00000.TMP", "~KVZZZZZ.TMP", "~kv1a2b3.tmp", "~KVLEFT0.TMP"};
  const std::vector<std::string> kept = {"MODEM.BBS",        "GENERAL.CLR",          "Temp5.BBS",    "~KV0000.TMP",
                                         "~KV000000.TMP",    "~KV0000_.TMP",         "~KV00000.BBS", "KV00000.TMP",
                                         "~KV00000.TMP.BAK", "MODEM.BBS.korval-tmp", "Temp1.TXT",    "Temp1"};
  for (const std::string& name : leftovers) d.Put(name, "half a bulletin");
  for (const std::string& name : kept) d.Put(name, "kept");
  MarkAsKilled(d);
  ASSERT_EQ(Remove(d), kNoStop);
  for (const std::string& name : leftovers) EXPECT_FALSE(d.Has(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(d.Has(name)) << name;
  EXPECT_EQ(d.Console.Reports.size(), 0u);
  EXPECT_TRUE(d.Console.Notes.empty());
}

// A work file's name is the sysop's to use as well ("Temp1" in KORVAL.CFG, the combined bulletin of
// "korval /A Temp1", a file of a web directory): a directory marked by a run that recorded no work
// file there (a run that wrote none, a version that recorded none) keeps every such file.
TEST(StartBulletinStage, KeepsWorkFileNamesTheMarkDoesNotRecord) {
  struct Case {
    const char* name;
    bool append;
    const char* web;  // "" for none
  };
  const Case cases[] = {
      {"the sysop's bulletins named Temp1 to Temp4", false, ""},
      {"the combined bulletin of /A Temp1", true, ""},
      {"a web directory beside the bulletins", false, "C:\\WWW"},
  };
  const std::vector<std::string> work_names = {"Temp1.BBS", "TEMP1.CLR", "temp2.bbs", "Temp4.CLR"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    if (c.append) d.State = FixtureAppendRunState("Temp1");
    if (*c.web) d.State.Config.WebDirectory = c.web;
    for (const std::string& name : work_names) {
      d.Put(name, "the sysop's");
      d.Files.AddFile("/c/WWW/" + name, "the sysop's");
    }
    d.Put("~KV00000.TMP", "half a bulletin");
    MarkAsKilled(d);
    ASSERT_EQ(Remove(d), kNoStop);
    for (const std::string& name : work_names) {
      EXPECT_EQ(d.Content(name), "the sysop's") << name;
      EXPECT_EQ(d.Files.Files.at("/c/WWW/" + name), "the sysop's") << name;
    }
    EXPECT_FALSE(d.Has("~KV00000.TMP"));
  }
}

TEST(StartBulletinStage, LooksInEveryDirectoryABulletinLandsIn) {
  struct Case {
    const char* name;
    const char* bulletin_directory;
    const char* modem_name;
    const char* combined_name;         // "" for a normal run
    std::vector<std::string> cleaned;  // POSIX paths of leftovers that must go
  };
  // clang-format off
  const Case cases[] = {
      {"directory text without its separator: the names start in the directory above", "C:\\BBS\\BULL",
       "MODEM", "", {"/c/BBS/~KV00001.TMP"}},
      {"a configured name holding a directory", kFixtureBulletinDirectory, "SUB\\MODEM", "",
       {"/c/BBS/BULL/SUB/~KV00002.TMP", "/c/BBS/BULL/~KV00003.TMP"}},
      {"the empty directory text is the current directory", "", "MODEM", "", {"/c/KORVAL/~KV00004.TMP"}},
      {"a drive alone", "C:", "MODEM", "", {"/c/KORVAL/~KV00005.TMP"}},
      {"an append run's combined name in a directory of its own", kFixtureBulletinDirectory, "", "..\\ALL",
       {"/c/BBS/~KV00006.TMP", "/c/BBS/BULL/~KV00007.TMP"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.State.Node.BulletinDirectory = c.bulletin_directory;
    d.State.Config.ModemBulletin = c.modem_name;
    if (*c.combined_name)
      d.State = [&] {
        RunState append = FixtureAppendRunState(c.combined_name);
        append.Node.BulletinDirectory = c.bulletin_directory;
        return append;
      }();
    d.Files.AddDirectory("/c/BBS/BULL/SUB");
    for (const std::string& path : c.cleaned) d.Files.AddFile(path, "half");
    d.Files.AddFile("/c/OTHER/~KV00000.TMP", "not a directory of this run");
    MarkAsKilled(d);
    ASSERT_EQ(Remove(d), kNoStop);
    for (const std::string& path : c.cleaned) EXPECT_EQ(d.Files.Files.count(path), 0u) << path;
    EXPECT_EQ(d.Files.Files.count("/c/OTHER/~KV00000.TMP"), 1u);
  }
}

TEST(StartBulletinStage, Failures) {
  struct Case {
    const char* name;
    const char* bulletin_directory;
    bool fail_listing;
    bool read_only_leftover;
    std::optional<int> exit_code;
    const char* report;
    const char* note;
  };
  const Case cases[] = {
      {"a missing directory is left to the first bulletin", "C:\\NOPE\\", false, false, kNoStop, "", ""},
      {"an unknown drive is left to the first bulletin", "Q:\\BULL\\", false, false, kNoStop, "", ""},
      {"a failing listing stops the run", kFixtureBulletinDirectory, true, false, kDosHardwareFailure,
       "I/O error 162 (hardware failure) listing C:\\BBS\\BULL\\", ""},
      // Another user's file, say: every later run would stop on it.
      {"a leftover that cannot be erased is noted and left", kFixtureBulletinDirectory, false, true, kNoStop, "",
       "I/O error 5 (access denied) erasing the leftover C:\\BBS\\BULL\\~KV00000.TMP: it is read-only, so it is "
       "kept; left as it is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.State.Node.BulletinDirectory = c.bulletin_directory;
    d.Put("~KV00000.TMP", "half");
    d.Put("~KV00001.TMP", "half");
    MarkAsKilled(d);
    if (c.read_only_leftover) d.Files.ReadOnly.insert(BulletinDisk::PathOf("~KV00000.TMP"));
    if (c.fail_listing) {
      d.Files.FailOperationNumber = 3;  // after the lock and reading the mark
      d.Files.FailError = kDosHardwareFailure;
    }
    EXPECT_EQ(Remove(d), c.exit_code);
    if (*c.report) {
      ASSERT_EQ(d.Console.Reports.size(), 1u);
      EXPECT_EQ(d.Console.Reports[0], c.report);
    } else {
      EXPECT_TRUE(d.Console.Reports.empty());
    }
    if (*c.note) {
      EXPECT_EQ(d.Console.Notes, std::vector<std::string>{c.note});
      // The sweep goes on past it.
      EXPECT_FALSE(d.Has("~KV00001.TMP"));
    } else {
      EXPECT_TRUE(d.Console.Notes.empty());
    }
  }
}

TEST(StartBulletinStage, ListsOnlyADirectoryWhoseMarkIsThereOrCannotBeRead) {
  struct Case {
    const char* name;
    bool marked;
    bool marks_unsupported;
    long fail_reading_mark;  // the operation number of reading the mark (after the lock), to fail it; 0 for none
    bool swept;
    long marks_set_and_cleared;
  };
  const Case cases[] = {
      {"no mark: a finished run left nothing, the directory is not read", false, false, 0, false, 2},
      {"the mark of a run cut short: swept", true, false, 0, true, 2},
      {"marks unsupported: swept as on every run, nothing marked", false, true, 0, true, 1},
      {"the mark cannot be read: swept", false, false, 2, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.Put("~KV00000.TMP", "half");
    if (c.marked) MarkAsKilled(d);
    d.Files.MarksUnsupported = c.marks_unsupported;
    if (c.fail_reading_mark != 0) {
      d.Files.FailOperationNumber = c.fail_reading_mark;
      d.Files.FailError = kDosHardwareFailure;
    }
    ASSERT_EQ(Remove(d), kNoStop);
    EXPECT_EQ(d.Has("~KV00000.TMP"), !c.swept);
    EXPECT_EQ(Count(d, FileOperation::kList), c.swept ? 1 : 0);
    EXPECT_EQ(Count(d, FileOperation::kReadMark), 1);
    // The run marks the directory before its first temporary file; done, it clears the mark.
    EXPECT_EQ(Count(d, FileOperation::kMark), c.marks_set_and_cleared);
    EXPECT_EQ(d.Files.Unfinished.count(kFixtureBulletinFolder), 0u);
    EXPECT_TRUE(d.Console.Notes.empty());
  }
}

TEST(StartBulletinStage, ARunKilledLeavesItsMarkAndTheNextRunSweepsAndClearsIt) {
  BulletinDisk d;
  std::map<std::string, std::string> files_when_killed;
  std::set<std::string> marks_when_killed;
  {
    OutputDirectories output;
    LockAll(d, output);
    StartBulletinStage(d.Console, d.Files, output);
    ReplacementFile bulletin;
    ASSERT_EQ(BeginReplacement(d.Files, std::string(kFixtureBulletinDirectory) + "MODEM.BBS", bulletin), kDosOk);
    files_when_killed = d.Files.Files;
    marks_when_killed = d.Files.Unfinished;
  }
  // Ended in order, the run takes its temporary file and its mark away ...
  EXPECT_FALSE(d.HasTemporaryFile());
  EXPECT_TRUE(d.Files.Unfinished.empty());
  // ... killed with the file made, it leaves both.
  EXPECT_EQ(marks_when_killed, std::set<std::string>{kFixtureBulletinFolder});
  d.Files.Files = files_when_killed;
  d.Files.Unfinished = marks_when_killed;
  std::string leftover;
  for (const auto& [path, content] : d.Files.Files) {
    if (IsTemporaryPath(path)) leftover = path;
  }
  ASSERT_FALSE(leftover.empty());
  ASSERT_FALSE(d.Files.Unfinished.empty());
  ASSERT_EQ(Remove(d), kNoStop);
  EXPECT_EQ(d.Files.Files.count(leftover), 0u);
  EXPECT_TRUE(d.Files.Unfinished.empty());
  // And the run after that has nothing to look through.
  d.Files.Events.clear();
  ASSERT_EQ(Remove(d), kNoStop);
  EXPECT_EQ(Count(d, FileOperation::kList), 0);
}

// A web directory the bulletins' stage swept stays marked through the web files, marked once, and
// is cleared and synced with them; where that sweep kept a leftover, its mark stays past the run.
TEST(StartWebStage, ADirectorySweptWithTheBulletinsIsMarkedOnce) {
  struct Case {
    const char* name;
    bool leftover_kept;
  };
  for (const Case& c : {Case{"nothing left", false}, Case{"a leftover that cannot be erased", true}}) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.State.Config.WebDirectory = "C:\\BBS\\BULL";
    d.Put("~KV00000.TMP", "half");
    d.Files.Unfinished.insert(kFixtureBulletinFolder);
    if (c.leftover_kept) d.Files.ReadOnly.insert(BulletinDisk::PathOf("~KV00000.TMP"));
    ASSERT_EQ(StopCode([&] {
                OutputDirectories output;
                LockAll(d, output);
                StartBulletinStage(d.Console, d.Files, output);
                ReplaceFileOrStop(d.Console, d.Files, std::string(kFixtureBulletinDirectory) + "MODEM.BBS", {"x"});
                FinishBulletinStage(d.Console, d.Files, output);
                // Neither its mark cleared nor its renames synced: the web files come there.
                EXPECT_EQ(d.Files.Unfinished.count(kFixtureBulletinFolder), 1u);
                EXPECT_EQ(d.Files.Unsynced.count(kFixtureBulletinFolder), 1u);
                EXPECT_EQ(StartWebStage(d.Console, d.Files, d.Clock, d.State.Config, output), "C:\\BBS\\BULL");
                FinishWebStage(d.Console, d.Files, output);
              }),
              kNoStop);
    EXPECT_EQ(Count(d, FileOperation::kMark), c.leftover_kept ? 0 : 2);
    EXPECT_EQ(Count(d, FileOperation::kSync), 1);
    EXPECT_EQ(d.Files.Unfinished.count(kFixtureBulletinFolder), c.leftover_kept ? 1u : 0u);
    EXPECT_EQ(d.Has("~KV00000.TMP"), c.leftover_kept);
    EXPECT_TRUE(d.Files.Locked.empty());
  }
}

// A web directory made by this run and taken meanwhile by another is waited for with what is left
// of KORVAL_LOCK_WAIT after the run's first wait, the wait said; held past it, the run ends with 32
// as a lock wait does, no web file begun.
TEST(StartWebStage, ADirectoryTakenMeanwhileIsWaitedForInTheSameTotal) {
  struct Case {
    const char* name;
    bool released;
    std::optional<int> stop;
  };
  for (const Case& c :
       {Case{"the other run ends in time", true, kNoStop}, Case{"the wait runs out", false, kDosSharingViolation}}) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.State.Config.WebDirectory = "C:\\WWW\\";
    // The run's first wait, for the bulletin directory, takes 250 of the 600 seconds.
    d.Files.Locked.insert(kFixtureBulletinFolder);
    d.Files.WhileLockWaits = [&d] {
      d.Files.Locked.erase(kFixtureBulletinFolder);
      d.Clock.Milliseconds += 250'000;
    };
    d.Files.LockWaitRunsOut = true;
    std::string path;
    const std::optional<int> stop = StopCode([&] {
      OutputDirectories output;
      LockAll(d, output, 600);
      d.Files.Locked.insert("/c/WWW");  // another run takes it as soon as it is made
      d.Files.WhileLockWaits = [&d, &c] {
        if (c.released) d.Files.Locked.erase("/c/WWW");
      };
      path = StartWebStage(d.Console, d.Files, d.Clock, d.State.Config, output);
      EXPECT_EQ(d.Files.HeldHere.count("/c/WWW"), 1u);
    });
    EXPECT_EQ(stop, c.stop);
    EXPECT_EQ(d.Files.LockWaits, (std::vector<int>{600, 350}));
    std::vector<std::string> reports = {"Waiting up to 600 seconds for " + std::string(kFixtureBulletinDirectory) +
                                            ", which another program has locked",
                                        "Waiting up to 350 seconds for C:\\WWW, which another program has locked"};
    if (!c.released) {
      reports.emplace_back(
          "I/O error 32 (sharing violation) locking C:\\WWW: another program held its lock for 600 seconds "
          "(KORVAL_LOCK_WAIT)");
    }
    EXPECT_EQ(d.Console.Reports, reports);
    EXPECT_EQ(path, c.released ? "C:\\WWW" : "");
    EXPECT_TRUE(d.Files.Unfinished.empty());
  }
}

// A missing web directory is made and locked in the web files' stage, after the bulletins, swept
// and marked; the locks go when the run's directories do.
TEST(StartWebStage, AMissingDirectoryIsMadeLockedAndMarked) {
  BulletinDisk d;
  d.State.Config.WebDirectory = "C:\\WWW\\";
  ASSERT_EQ(StopCode([&] {
              OutputDirectories output;
              LockAll(d, output);
              EXPECT_EQ(output.Locks.size(), 1u);
              EXPECT_EQ(d.Files.Directories.count("/c/WWW"), 0u);
              EXPECT_EQ(StartWebStage(d.Console, d.Files, d.Clock, d.State.Config, output), "C:\\WWW");
              EXPECT_TRUE(d.Console.Reports.empty());
              EXPECT_TRUE(d.Files.LockWaits.empty());
              EXPECT_EQ(d.Files.Directories.count("/c/WWW"), 1u);
              EXPECT_EQ(d.Files.Locked, (std::set<std::string>{kFixtureBulletinFolder, "/c/WWW"}));
              EXPECT_EQ(d.Files.Unfinished, std::set<std::string>{"/c/WWW"});
            }),
            kNoStop);
  EXPECT_TRUE(d.Files.Unfinished.empty());
  EXPECT_TRUE(d.Files.Locked.empty());
}

}  // namespace
