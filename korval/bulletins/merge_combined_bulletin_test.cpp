/*
 * Runs the merge of an append run against a disk held in memory and checks what it leaves there:
 * the bytes of both combined files, the names in the bulletin directory, the open files and the
 * reported error. The tests fill a BulletinDisk with PutWorkFiles or single Put calls, set the
 * combined name through FixtureAppendRunState, then call Merge, which gives the stop code or
 * kNoStop. The failure tests rely on the merge's order: it begins the combined file, copies and
 * erases the work files one by one, commits, and does all this for .BBS before .CLR.
 */
#include "korval/bulletins/merge_combined_bulletin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/unfinished_marks.h"
#include "korval/testing/bulletin_disk_fixture.h"
#include "platform/dos_error.h"

namespace {

// The contents of one form's four work files; Temp[0] belongs to Temp1, Temp[3] to Temp4.
struct WorkFiles {
  std::string Temp[4];
};

void PutWorkFiles(BulletinDisk& d, const WorkFiles& plain, const WorkFiles& ansi) {
  for (int n = 0; n < 4; ++n) {
    d.Put("Temp" + std::to_string(n + 1) + ".BBS", plain.Temp[n]);
    d.Put("Temp" + std::to_string(n + 1) + ".CLR", ansi.Temp[n]);
  }
}

// The merge alone: the work files are the test's, so none is erased on a stop.
std::optional<int> Merge(BulletinDisk& d) {
  return StopCode([&] {
    UnfinishedMarks marks;
    // Paths starts empty and the merge only takes names out of it, so the destructor finds nothing
    // to erase; with no lock there is no mark to keep either.
    PendingWorkFiles work_files(d.Files, marks, nullptr);
    MergeCombinedBulletin(d.Console, d.Files, d.State.Config, d.State.Node, work_files);
  });
}

TEST(MergeCombinedBulletin, CopiesEachWorkFileLineByLineTheDosWay) {
  const std::string long_line(300, 'x');
  struct Case {
    const char* name;
    std::string work;    // the content of Temp2 (Temp1, Temp3 and Temp4 hold one line each)
    std::string copied;  // what it adds to the combined file
  };
  const Case cases[] = {
      {"lines ended by CR LF are copied as they are", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"an empty file adds one empty line", "", "\r\n"},
      {"a file of one empty line adds just that line", "\r\n", "\r\n"},
      {"a last line without its end gets CR LF", "one\r\ntwo", "one\r\ntwo\r\n"},
      {"a CR alone ends a line", "one\rtwo\r\n", "one\r\ntwo\r\n"},
      {"a lone LF is an ordinary character", "one\ntwo\r\n", "one\ntwo\r\n"},
      {"an empty line inside is kept", "one\r\n\r\ntwo\r\n", "one\r\n\r\ntwo\r\n"},
      {"Ctrl-Z ends the file", std::string("one\r\n\x1a") + "after", "one\r\n"},
      {"a long line keeps its first 255 characters", long_line + "\r\nnext\r\n",
       long_line.substr(0, 255) + "\r\nnext\r\n"},
      {"control bytes and escapes pass through", "\x0c\x02\x03\r\n\x1b[0m\x10\r\n", "\x0c\x02\x03\r\n\x1b[0m\x10\r\n"},
      {"a NUL byte is copied like a letter", std::string("a\0b\r\n", 5), std::string("a\0b\r\n", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.State = FixtureAppendRunState("COMBINED");
    // The tested content stands second in the plain form but third in the ANSI form, so each case
    // is tried at two places in the order.
    PutWorkFiles(d, {{"first\r\n", c.work, "third\r\n", "fourth\r\n"}},
                 {{"FIRST\r\n", "SECOND\r\n", c.work, "FOURTH\r\n"}});
    ASSERT_EQ(Merge(d), kNoStop);
    EXPECT_EQ(d.BulletinNames(), "COMBINED.BBS COMBINED.CLR ");
    ExpectSameBytes(d.Content("COMBINED.BBS"), "first\r\n" + c.copied + "third\r\nfourth\r\n", "plain");
    ExpectSameBytes(d.Content("COMBINED.CLR"), "FIRST\r\nSECOND\r\n" + c.copied + "FOURTH\r\n", "ansi");
    EXPECT_EQ(d.Files.OpenFiles, 0);
  }
}

TEST(MergeCombinedBulletin, WorksUnderAWorkNameAndReplacesAnOlderCombinedFile) {
  struct Case {
    const char* name;
    std::string combined;
    const char* older;  // a combined file left by an earlier run, if any
    std::string kept;   // the name the plain combined file has afterwards
  };
  const Case cases[] = {
      {"its own name over an older file", "BULLET1", "BULLET1.BBS", "BULLET1"},
      {"an older file named in another case", "Bullet1", "BULLET1.BBS", "BULLET1"},
      {"the first work name", "temp1", nullptr, "Temp1"},
      {"the last work name", "TEMP4", nullptr, "Temp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.State = FixtureAppendRunState(c.combined);
    PutWorkFiles(d, {{"1\r\n", "2\r\n", "3\r\n", "4\r\n"}}, {{"a\r\n", "b\r\n", "c\r\n", "d\r\n"}});
    // The new content is only 12 bytes, so a tail left from this longer text would show in the
    // comparison below.
    if (c.older != nullptr) d.Put(c.older, "an older combined bulletin, longer than the new one\r\n");
    ASSERT_EQ(Merge(d), kNoStop);
    // The file that stands there, whatever the case of its name, is replaced and keeps that
    // name; a new one is named as given.
    const std::string plain = c.kept + ".BBS";
    // The older file is a .BBS only, so the .CLR is new there and takes the configured spelling:
    // "Bullet1" gives BULLET1.BBS but Bullet1.CLR. For "temp1" the work file Temp1.CLR already
    // stands when the merge begins, and its spelling is kept.
    const std::string ansi = (c.older != nullptr ? c.combined : c.kept) + ".CLR";
    EXPECT_EQ(d.BulletinNames(), plain + " " + ansi + " ");
    EXPECT_EQ(d.Content(plain), "1\r\n2\r\n3\r\n4\r\n");
    EXPECT_EQ(d.Content(ansi), "a\r\nb\r\nc\r\nd\r\n");
  }
}

// Temp3.BBS is left out, so the merge stops in its first pass, after Temp1 and Temp2 are copied
// and erased and before the commit that would replace BULLET1.BBS. The .CLR files need not exist,
// as their pass is not reached.
TEST(MergeCombinedBulletin, MissingWorkFileStopsWithThePreviousCombinedFileKept) {
  BulletinDisk d;
  d.State = FixtureAppendRunState("BULLET1");
  d.Put("BULLET1.BBS", "old plain");
  d.Put("Temp1.BBS", "1\r\n");
  d.Put("Temp2.BBS", "2\r\n");
  d.Put("Temp4.BBS", "4\r\n");
  EXPECT_EQ(Merge(d), kDosFileNotFound);
  EXPECT_EQ(d.Content("BULLET1.BBS"), "old plain");
  EXPECT_FALSE(d.HasTemporaryFile());
  // The work files copied before the stop are gone; the rest stay.
  EXPECT_EQ(d.BulletinNames(), "BULLET1.BBS Temp4.BBS ");
  ASSERT_EQ(d.Console.Reports.size(), 1u);
  EXPECT_EQ(d.Console.Reports[0], "I/O error 2 (file not found) opening C:\\BBS\\BULL\\Temp3.BBS");
  EXPECT_EQ(d.Files.OpenFiles, 0);
}

TEST(MergeCombinedBulletin, CombinedFileThatCannotBeCreatedStopsBeforeAnyCopy) {
  BulletinDisk d;
  d.State = FixtureAppendRunState("NOWHERE\\BULLET1");
  PutWorkFiles(d, {{"1\r\n", "2\r\n", "3\r\n", "4\r\n"}}, {{"a\r\n", "b\r\n", "c\r\n", "d\r\n"}});
  // The replacement file is begun before the loop over the work files, so the missing directory
  // NOWHERE stops the run while all of them are still unread.
  EXPECT_EQ(Merge(d), kDosPathNotFound);
  EXPECT_EQ(d.Bulletins().size(), 8u) << "all eight work files stay";
  EXPECT_FALSE(d.HasTemporaryFile());
  ASSERT_EQ(d.Console.Reports.size(), 1u);
  EXPECT_EQ(d.Console.Reports[0], "I/O error 3 (path not found) creating C:\\BBS\\BULL\\NOWHERE\\BULLET1.BBS");
}

// Each case runs the merge twice: once without a failure, to find the position of the wanted
// operation, then on an equal disk with that operation failing. This works as long as the merge
// does the same operations in the same order both times.
TEST(MergeCombinedBulletin, FailuresWhileCopyingLeaveNoTemporaryFile) {
  struct Case {
    const char* name;
    FileOperation operation;
    int which;  // the n-th operation of that kind (1 = first)
    int error;
    const char* report;
  };
  const Case cases[] = {
      {"reading a work file", FileOperation::kRead, 3, kDosHardwareFailure,
       "I/O error 162 (hardware failure) reading C:\\BBS\\BULL\\Temp2.BBS"},
      {"writing the combined file", FileOperation::kWrite, 2, kDosDiskWrite,
       "I/O error 101 (disk write error) writing C:\\BBS\\BULL\\BULLET1.BBS"},
      {"erasing a work file", FileOperation::kErase, 1, kDosAccessDenied,
       "I/O error 5 (access denied) erasing C:\\BBS\\BULL\\Temp1.BBS"},
      {"renaming the ANSI combined file", FileOperation::kRename, 2, kDosAccessDenied,
       "I/O error 5 (access denied) replacing C:\\BBS\\BULL\\BULLET1.CLR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto prepare = [](BulletinDisk& disk) {
      disk.State = FixtureAppendRunState("BULLET1");
      disk.Put("BULLET1.CLR", "old ansi");
      PutWorkFiles(disk, {{"1\r\n", "2\r\n", "3\r\n", "4\r\n"}}, {{"a\r\n", "b\r\n", "c\r\n", "d\r\n"}});
    };
    BulletinDisk dry;
    prepare(dry);
    // Operations made while preparing the disk are skipped, so `which` counts the merge's own.
    const long before = dry.Files.Operations;
    ASSERT_EQ(Merge(dry), kNoStop);
    long number = 0;
    int seen = 0;
    for (size_t i = static_cast<size_t>(before); i < dry.Files.Events.size(); ++i) {
      if (dry.Files.Events[i].Operation == c.operation && ++seen == c.which) {
        // Positions count from 1 and Events from 0: an operation at index 7 is number 8.
        number = static_cast<long>(i) + 1;
        break;
      }
    }
    ASSERT_NE(number, 0);

    BulletinDisk d;
    prepare(d);
    d.Files.FailOperationNumber = number;
    d.Files.FailError = c.error;
    EXPECT_EQ(Merge(d), c.error);
    EXPECT_FALSE(d.HasTemporaryFile());
    // The first three cases stop in the .BBS pass and the last at the .CLR rename itself, so the
    // older ANSI file survives in all four.
    EXPECT_EQ(d.Content("BULLET1.CLR"), "old ansi");
    EXPECT_EQ(d.Files.OpenFiles, 0);
    ASSERT_EQ(d.Console.Reports.size(), 1u);
    EXPECT_EQ(d.Console.Reports[0], c.report);
  }
}

// A work file the merge may not erase (made read-only meanwhile, a directory put in its place)
// stops the run, and the report says what stands there.
TEST(MergeCombinedBulletin, AWorkFileThatCannotBeErasedIsReportedWithTheReason) {
  BulletinDisk d;
  d.State = FixtureAppendRunState("BULLET1");
  PutWorkFiles(d, {{"1\r\n", "2\r\n", "3\r\n", "4\r\n"}}, {{"a\r\n", "b\r\n", "c\r\n", "d\r\n"}});
  // Temp1.BBS is copied and erased before this matters; Temp2.BBS is copied too, then its erase
  // fails, and the remark from Erase ends the report.
  d.Files.ReadOnly.insert(BulletinDisk::PathOf("Temp2.BBS"));
  EXPECT_EQ(Merge(d), kDosAccessDenied);
  EXPECT_EQ(d.Console.Reports, std::vector<std::string>{"I/O error 5 (access denied) erasing "
                                                        "C:\\BBS\\BULL\\Temp2.BBS: it is read-only, so it is kept"});
  EXPECT_FALSE(d.HasTemporaryFile());
}

}  // namespace
