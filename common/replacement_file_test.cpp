#include "common/replacement_file.h"

#include <gtest/gtest.h>

#include "platform/dos_error.h"
#include "platform/memory/memory_file_system.h"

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

}  // namespace
