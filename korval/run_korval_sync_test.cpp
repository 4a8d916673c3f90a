#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "korval/run_korval.h"
#include "korval/testing/korval_fixture.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"
#include "platform/screen.h"

// A run says 0 only once the files it put in place survive a power cut: every directory it renamed
// into is synced, once, after its last rename; a sync that fails ends the run as a failed write.

namespace {

struct RunKind {
  const char* name;
  std::vector<std::string> arguments;
};

const RunKind kRunKinds[] = {
    {"normal run", {}},
    {"append run", {"/A", "ALL"}},
    {"web page in a new directory", {"--web", "/www"}},
    {"append run, web page beside the bulletins", {"/A", "ALL", "--web", "/bulletins/"}},
};

std::string ParentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

bool ScreenShowsRow(const KorvalFixture& fixture, const std::string& text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (fixture.Row(row) == text) return true;
  }
  return false;
}

TEST(RunKorval, EveryDirectoryRenamedIntoIsSyncedOnceAfterItsLastRename) {
  for (const RunKind& kind : kRunKinds) {
    SCOPED_TRACE(kind.name);
    KorvalFixture fixture;
    fixture.Environment.Arguments = kind.arguments;
    fixture.Files.Files["/logs/Callers.Log"] = "Caller one\r\nnode 1 executed door a\r\n";
    ASSERT_EQ(fixture.Run(), 0);
    std::map<std::string, size_t> last_rename;  // by directory: the event's index
    std::map<std::string, std::vector<size_t>> syncs;
    const std::vector<FileEvent>& events = fixture.Files.Events;
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].Operation == FileOperation::kRename) last_rename[ParentOf(events[i].Target)] = i;
      if (events[i].Operation == FileOperation::kSync) syncs[events[i].Path].push_back(i);
    }
    ASSERT_FALSE(last_rename.empty());
    std::set<std::string> renamed_into;
    for (const auto& [directory, index] : last_rename) {
      renamed_into.insert(directory);
      ASSERT_EQ(syncs[directory].size(), 1u) << directory;
      EXPECT_GT(syncs[directory][0], index) << directory;
    }
    EXPECT_EQ(syncs.size(), renamed_into.size());
    EXPECT_TRUE(fixture.Files.Unsynced.empty());
  }
}

// A directory's renames reach the disk before its unfinished mark is cleared, so that a power cut
// never keeps a cleared mark while losing a rename; and each directory is marked once, set before
// its first temporary file and cleared after its last, the web directory beside the bulletins too.
TEST(RunKorval, EveryDirectoryIsSyncedBeforeItsMarkIsClearedAndMarkedOnce) {
  for (const RunKind& kind : kRunKinds) {
    SCOPED_TRACE(kind.name);
    KorvalFixture fixture;
    fixture.Environment.Arguments = kind.arguments;
    ASSERT_EQ(fixture.Run(), 0);
    std::map<std::string, std::vector<size_t>> marks;  // by directory: the events setting or clearing it
    std::map<std::string, size_t> sync;
    const std::vector<FileEvent>& events = fixture.Files.Events;
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].Operation == FileOperation::kMark) marks[events[i].Path].push_back(i);
      if (events[i].Operation == FileOperation::kSync) sync[events[i].Path] = i;
    }
    ASSERT_FALSE(sync.empty());
    for (const auto& [directory, index] : sync) {
      SCOPED_TRACE(directory);
      ASSERT_EQ(marks[directory].size(), 2u);
      EXPECT_LT(index, marks[directory][1]);
    }
    EXPECT_TRUE(fixture.Files.Unfinished.empty());
  }
}

// The files stay as written (their renames were done, only their way to the disk is in doubt),
// no temporary file is left, the locks go, and the report names the directory; the directories of
// the stage stay marked, so the next run looks for what a power cut may have left there.
TEST(RunKorval, AFailedSyncEndsTheRunAsAFailedWrite) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* failing;  // the directory whose sync fails
    const char* report;
  };
  const Case cases[] = {
      {"the bulletin directory", {}, "/bulletins", "I/O error 162 (hardware failure) syncing /bulletins/"},
      {"the web directory, after the bulletins' one",
       {"--web", "/www"},
       "/www",
       "I/O error 162 (hardware failure) syncing /www/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture written;
    written.Environment.Arguments = c.arguments;
    ASSERT_EQ(written.Run(), 0);

    KorvalFixture fixture;
    fixture.Environment.Arguments = c.arguments;
    fixture.Files.SyncErrors[c.failing] = kDosHardwareFailure;
    EXPECT_EQ(fixture.Run(), kDosHardwareFailure);
    EXPECT_EQ(fixture.Console.Reports, std::vector<std::string>{c.report});
    EXPECT_TRUE(ScreenShowsRow(fixture, c.report));
    EXPECT_EQ(fixture.Files.Files, written.Files.Files);
    EXPECT_EQ(fixture.Files.Unsynced.count(c.failing), 1u);
    EXPECT_EQ(fixture.Files.Unfinished, std::set<std::string>{c.failing});
    EXPECT_TRUE(fixture.Files.Locked.empty());
    EXPECT_EQ(fixture.Files.OpenFiles, 0);
    EXPECT_EQ(fixture.Console.CursorLog, (std::vector<CursorShape>{CursorShape::kHidden, CursorShape::kLines6To7}));
    EXPECT_EQ(fixture.Console.Finishes, 1);
  }
}

}  // namespace
