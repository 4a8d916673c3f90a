/*
 * Runs the sweep of leftover temporary files against an in-memory disk and checks which files go,
 * which directories are listed and how failures are reported. A test puts files on a BulletinDisk,
 * usually marks its directories as a killed run would, and calls Remove, which takes the locks,
 * sweeps and lets the marks and locks go again. The disk's event log then shows what was read, and
 * its file map what is left. Setup order matters: MarkAsKilled copies the directories that exist
 * at that moment, and an injected failure is addressed by its operation number.
 */
#include "korval/bulletins/remove_leftover_temporary_files.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/replacement_file.h"
#include "common/unfinished_marks.h"
#include "korval/bulletins/lock_bulletin_directories.h"
#include "korval/testing/bulletin_disk_fixture.h"
#include "platform/dos_error.h"
#include "platform/temporary_name.h"

namespace {

// The sweep under the run's locks, with the marks it sets cleared at the end, as when the run's
// bulletins are done.
std::optional<int> Remove(BulletinDisk& d) {
  // The marks are declared after the locks and so are destroyed first: a directory's mark is
  // cleared while its lock is still held. The result is kNoStop when the sweep returns, else the
  // exit code it stopped with.
  return StopCode([&] {
    std::vector<LockedDirectory> locks;
    LockBulletinDirectories(d.Console, d.Files, d.Clock, d.State.Config, d.State.Node, kDefaultLockWaitSeconds, locks);
    UnfinishedMarks marks;
    RemoveLeftoverTemporaryFiles(d.Console, d.Files, locks, marks);
  });
}

// Every directory marked, as a run killed there leaves them.
void MarkAsKilled(BulletinDisk& d) { d.Files.Unfinished = d.Files.Directories; }

// The comparison adds 1 for a matching event and 0 for another.
long Count(const BulletinDisk& d, FileOperation operation) {
  long count = 0;
  for (const FileEvent& event : d.Files.Events) count += event.Operation == operation;
  return count;
}

TEST(DosDirectoryOf, KeepsEverythingUpToTheLastSeparator) {
  struct Case {
    const char* path;
    const char* directory;
  };
  // The cases cover both separators, a mixture of them, the root, a drive without a separator and
  // a bare name. The separator stays in the result, so a file name can be appended to it directly.
  for (Case c : {Case{"C:\\BBS\\BULL\\MODEM.BBS", "C:\\BBS\\BULL\\"}, Case{"C:\\BBS/BULL/MODEM.BBS", "C:\\BBS/BULL/"},
                 Case{"C:\\MODEM.BBS", "C:\\"}, Case{"C:MODEM.BBS", "C:"}, Case{"MODEM.BBS", ""}, Case{"", ""},
                 Case{"..\\MODEM.BBS", "..\\"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DosDirectoryOf(c.path), c.directory);
  }
}

// The temporary files of runs cut short, and the work files of an append run cut short before its
// merge (the directory stays marked while they exist).
TEST(RemoveLeftoverTemporaryFiles, ErasesOnlyFilesOfTheTemporaryPatternAndWorkFiles) {
  BulletinDisk d;
  // The accepted pattern is "~KV", five letters or digits and ".TMP", in either case, besides
  // Temp1 to Temp4 with a bulletin extension.
  const std::vector<std::string> leftovers = {"~KV00000.TMP", "~KVZZZZZ.TMP", "~kv1a2b3.tmp", "~KVLEFT0.TMP",
                                              "Temp1.BBS",    "TEMP2.CLR",    "temp3.bbs",    "Temp4.CLR"};
  // Each of these misses the pattern in one respect: "~KV0000.TMP" is one character short,
  // "~KV000000.TMP" one too long, "~KV0000_.TMP" holds an underscore, and Temp5 lies past the last
  // work file.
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

TEST(RemoveLeftoverTemporaryFiles, LooksInEveryDirectoryABulletinLandsIn) {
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
    // The append fixture replaces the whole state, so the directory set above is lost and has to
    // be set again; the modem name plays no part in such a run.
    if (*c.combined_name)
      d.State = [&] {
        RunState append = FixtureAppendRunState(c.combined_name);
        append.Node.BulletinDirectory = c.bulletin_directory;
        return append;
      }();
    // The directory has to exist before MarkAsKilled copies the list of directories, or SUB would
    // carry no mark and would not be swept.
    d.Files.AddDirectory("/c/BBS/BULL/SUB");
    for (const std::string& path : c.cleaned) d.Files.AddFile(path, "half");
    // This directory is marked as well, so it is spared because the run holds no lock on it, not
    // because it looks finished.
    d.Files.AddFile("/c/OTHER/~KV00000.TMP", "not a directory of this run");
    MarkAsKilled(d);
    ASSERT_EQ(Remove(d), kNoStop);
    for (const std::string& path : c.cleaned) EXPECT_EQ(d.Files.Files.count(path), 0u) << path;
    EXPECT_EQ(d.Files.Files.count("/c/OTHER/~KV00000.TMP"), 1u);
  }
}

TEST(RemoveLeftoverTemporaryFiles, Failures) {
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
       "I/O error 5 (access denied) erasing the leftover C:\\BBS\\BULL\\~KV00000.TMP; left as it is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.State.Node.BulletinDirectory = c.bulletin_directory;
    d.Put("~KV00000.TMP", "half");
    d.Put("~KV00001.TMP", "half");
    MarkAsKilled(d);
    // Of the two leftovers the first becomes read-only, so that the erasing of the second shows
    // whether the sweep carried on after the failure.
    if (c.read_only_leftover) d.Files.ReadOnly.insert(BulletinDisk::PathOf("~KV00000.TMP"));
    if (c.fail_listing) {
      d.Files.FailOperationNumber = 3;  // after the lock and reading the mark
      d.Files.FailError = kDosHardwareFailure;
    }
    EXPECT_EQ(Remove(d), c.exit_code);
    // An empty expected text means that nothing may be reported; otherwise the report must be the
    // only one.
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

TEST(RemoveLeftoverTemporaryFiles, ListsOnlyADirectoryWhoseMarkIsThereOrCannotBeRead) {
  struct Case {
    const char* name;
    bool marked;
    bool marks_unsupported;
    long fail_reading_mark;  // the operation number of reading the mark (after the lock), to fail it; 0 for none
    bool swept;
    long marks_set_and_cleared;
  };
  // Setting the mark and clearing it count as one kMark event each, hence 2. Where marks are
  // unsupported only one such event is logged, as there is no mark to clear afterwards.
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
    // A swept directory is listed exactly once. Without a sweep there is no listing at all, so an
    // unmarked directory costs the run just the reading of its mark.
    EXPECT_EQ(Count(d, FileOperation::kList), c.swept ? 1 : 0);
    EXPECT_EQ(Count(d, FileOperation::kReadMark), 1);
    // The run marks the directory before its first temporary file; done, it clears the mark.
    EXPECT_EQ(Count(d, FileOperation::kMark), c.marks_set_and_cleared);
    EXPECT_EQ(d.Files.Unfinished.count(kFixtureBulletinFolder), 0u);
    EXPECT_TRUE(d.Console.Notes.empty());
  }
}

TEST(RemoveLeftoverTemporaryFiles, ARunKilledLeavesItsMarkAndTheNextRunSweepsAndClearsIt) {
  BulletinDisk d;
  std::map<std::string, std::string> files_when_killed;
  std::set<std::string> marks_when_killed;
  {
    // The inner block stands for one run: leaving it destroys the replacement file first, then the
    // marks, then the locks.
    std::vector<LockedDirectory> locks;
    LockBulletinDirectories(d.Console, d.Files, d.Clock, d.State.Config, d.State.Node, kDefaultLockWaitSeconds, locks);
    UnfinishedMarks marks;
    RemoveLeftoverTemporaryFiles(d.Console, d.Files, locks, marks);
    ReplacementFile bulletin;
    ASSERT_EQ(BeginReplacement(d.Files, std::string(kFixtureBulletinDirectory) + "MODEM.BBS", bulletin), kDosOk);
    // The disk is copied while the run is still in progress, with its temporary file begun and its
    // mark set. Leaving the block cleans both up, so the state of a killed run can only be caught
    // here.
    files_when_killed = d.Files.Files;
    marks_when_killed = d.Files.Unfinished;
  }
  // Ended in order, the run takes its temporary file and its mark away ...
  EXPECT_FALSE(d.HasTemporaryFile());
  EXPECT_TRUE(d.Files.Unfinished.empty());
  // ... killed with the file made, it leaves both.
  EXPECT_EQ(marks_when_killed, std::set<std::string>{kFixtureBulletinFolder});
  // Putting the copies back gives the disk that a kill at that moment would have left, without the
  // cleanup the destructors have just done.
  d.Files.Files = files_when_killed;
  d.Files.Unfinished = marks_when_killed;
  // The temporary name was picked by BeginReplacement, so it has to be looked up on the disk
  // before the next run can be checked against it.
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
  // The events were cleared just before, so a listing counted here can only come from this last
  // run.
  ASSERT_EQ(Remove(d), kNoStop);
  EXPECT_EQ(Count(d, FileOperation::kList), 0);
}

}  // namespace
