#include "common/replacement_file.h"

#include <gtest/gtest.h>

#include "platform/dos_error.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/stop_code.h"

namespace {

constexpr int kInjected = kDosHardwareFailure;

MemoryFileSystem DiskWithBulletin() {
  MemoryFileSystem disk;
  disk.AddFile("/BULL/modem.bbs", "old");
  return disk;
}

TEST(CommitReplacement, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  MemoryFileSystem disk = DiskWithBulletin();
  {
    ReplacementFile replacement;
    ASSERT_EQ(BeginReplacement(disk, "\\BULL\\MODEM.BBS", replacement), kDosOk);
    EXPECT_EQ(WriteReplacement(replacement, "new\r\n"), kDosOk);
    // While it is written, the target keeps its content.
    EXPECT_EQ(disk.Files.at("/BULL/modem.bbs"), "old");
    CommitStep failed{};
    EXPECT_EQ(CommitReplacement(replacement, failed), kDosOk);
  }
  // The file replaced keeps its name as spelled on the disk.
  EXPECT_EQ(disk.Files, (std::map<std::string, std::string>{{"/BULL/modem.bbs", "new\r\n"}}));
  EXPECT_EQ(disk.OpenFiles, 0);
}

// Each failure leaves the target as it was and erases the temporary file.
TEST(CommitReplacement, FailuresKeepTheTarget) {
  struct Case {
    const char* name;
    long number;  // create 1, write 2, close 3, rename 4
    FileOperation failing;
    int error;
    const char* failed_operation;  // what CommitReplacement reports, "" when it is not reached
  };
  const Case cases[] = {
      {"create", 1, FileOperation::kCreate, kInjected, ""},
      {"write", 2, FileOperation::kWrite, kDosDiskWrite, ""},
      {"close", 3, FileOperation::kClose, kDosDiskWrite, "closing"},
      {"rename", 4, FileOperation::kRename, kDosAccessDenied, "replacing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = DiskWithBulletin();
    disk.FailOperationNumber = c.number;
    disk.FailError = c.error;
    CommitStep failed{};
    bool committed = false;
    int error = kDosOk;
    {
      ReplacementFile replacement;
      error = BeginReplacement(disk, "\\BULL\\MODEM.BBS", replacement);
      if (error == kDosOk) error = WriteReplacement(replacement, "new\r\n");
      if (error == kDosOk) {
        committed = true;
        error = CommitReplacement(replacement, failed);
      }
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(committed ? CommitStepText(failed) : "", c.failed_operation);
    EXPECT_EQ(disk.Files, (std::map<std::string, std::string>{{"/BULL/modem.bbs", "old"}}));
    EXPECT_EQ(disk.OpenFiles, 0);
    ASSERT_GE(disk.Events.size(), static_cast<size_t>(c.number));
    EXPECT_EQ(disk.Events[static_cast<size_t>(c.number - 1)].Operation, c.failing);
    // A temporary file that was never made is not erased.
    bool erased = false;
    for (const FileEvent& event : disk.Events) erased |= event.Operation == FileOperation::kErase;
    EXPECT_EQ(erased, c.failing != FileOperation::kCreate);
  }
}

// Each piece is one write; a failing step stops the run with its error, names the step and the
// target, and leaves the target as it was.
TEST(ReplaceFileOrStop, WritesEachPieceOrStopsNamingTheStep) {
  struct Case {
    const char* name;
    long failing;  // create 1, writes 2 and 3, close 4, rename 5; 0 for none
    const char* report;
  };
  const Case cases[] = {
      {"no failure", 0, ""},
      {"create", 1, "I/O error 162 (hardware failure) creating \\BULL\\MODEM.BBS"},
      {"second write", 3, "I/O error 162 (hardware failure) writing \\BULL\\MODEM.BBS"},
      {"close", 4, "I/O error 162 (hardware failure) closing \\BULL\\MODEM.BBS"},
      {"rename", 5, "I/O error 162 (hardware failure) replacing \\BULL\\MODEM.BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = DiskWithBulletin();
    MemoryConsole console;
    disk.FailOperationNumber = c.failing;
    disk.FailError = kInjected;
    const std::optional<int> stop = StopCode([&] {
      ReplaceFileOrStop(console, disk, "\\BULL\\MODEM.BBS", {"new\r\n", "rows\r\n"});
    });
    EXPECT_EQ(disk.OpenFiles, 0);
    if (c.failing == 0) {
      EXPECT_EQ(stop, kNoStop);
      EXPECT_TRUE(console.Reports.empty());
      EXPECT_EQ(disk.Files, (std::map<std::string, std::string>{{"/BULL/modem.bbs", "new\r\nrows\r\n"}}));
      long writes = 0;
      for (const FileEvent& event : disk.Events) writes += event.Operation == FileOperation::kWrite;
      EXPECT_EQ(writes, 2);
      continue;
    }
    EXPECT_EQ(stop, kInjected);
    EXPECT_EQ(console.Reports, std::vector<std::string>{c.report});
    EXPECT_EQ(disk.Files, (std::map<std::string, std::string>{{"/BULL/modem.bbs", "old"}}));
  }
}

}  // namespace
