/*
 * Checks a simulated disk that takes DOS-style paths and answers with DOS error numbers, while its
 * contents are kept under POSIX paths. Tests build a small disk with TestDisk, arrange a condition
 * by setting the disk's public members, make the calls and then compare both the returned error
 * and the state left behind. Replacements run through BeginReplacement, Write and Commit, so the
 * content lies under a temporary name until the commit renames it over the target. Operations and
 * Events count and record the calls; a failure is injected by choosing the number of a coming
 * operation, so that number must be set after the set-up calls have been made.
 */
#include "platform/memory/memory_file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_error.h"
#include "platform/memory/reads_in_turn.h"
#include "platform/temporary_name.h"

namespace {

// No expectation names kDosHardwareFailure directly, so a result equal to this constant shows that
// the injected error came back unchanged and not some error the disk chose itself.
constexpr int kInjected = kDosHardwareFailure;

// Roots is indexed by the letter's distance from A, so C takes slot 2. No other letter gets a
// root, and the tests rely on that: paths on D:, E: and Q: must give kDosInvalidDrive.
DriveMap DriveC() {
  DriveMap drives;
  drives.Roots['C' - 'A'] = "/dosc";
  return drives;
}

// Drive C with the host's directory, one log and an empty bulletin directory.
MemoryFileSystem TestDisk() {
  MemoryFileSystem disk(DriveC());
  // The two files hold 4 + 3 = 7 bytes. The capacity test and the checks of Files.size() count
  // from these, so a change to the contents or the number of files here changes their sums.
  disk.AddFile("/dosc/BBS/SFNODE.DAT", "node");
  disk.AddFile("/dosc/BBS/Logs/CALLERS.LOG", "log");
  // The directory has to be added by itself, since no file implies it; without it a replacement in
  // C:\BULL would fail with kDosPathNotFound.
  disk.AddDirectory("/dosc/BULL");
  return disk;
}

// Reads through the public calls in pieces of 64 bytes until a read gives no bytes, so it also
// exercises the path lookup, and the close must succeed. Because it opens the file anew, it shows
// what a later reader would get, not what an already open handle holds.
std::string ReadAll(FileSystem& files, std::string_view path) {
  std::unique_ptr<InputFile> file;
  EXPECT_EQ(files.OpenForReading(path, file), kDosOk) << path;
  // EXPECT_EQ lets the function go on after a failed open, so the null pointer is caught here; the
  // marker text then makes the caller's comparison fail as well.
  if (!file) return "<not opened>";
  std::string content;
  char buffer[64];
  size_t got = 0;
  while (file->Read(buffer, sizeof buffer, got) == kDosOk && got > 0) content.append(buffer, got);
  EXPECT_EQ(file->Close(), kDosOk);
  return content;
}

// Runs a whole replacement and hands back the first error. On an early return the unique_ptr
// destroys the uncommitted replacement, which takes its temporary file with it. A successful run
// is four operations: create, write, close and rename.
int WriteFile(FileSystem& files, std::string_view path, std::string_view content) {
  std::unique_ptr<Replacement> file;
  std::string remark;
  if (int error = files.BeginReplacement(path, file, remark); error != kDosOk) return error;
  if (int error = file->Write(content); error != kDosOk) return error;
  CommitStep failed{};
  return file->Commit(failed);
}

// The first temporary names the disk picks.
const std::string kFirstTemporary = TemporaryName(0);
// Used for a disk's second replacement even when the first temporary name has become free again,
// and for a first replacement that finds name 0 taken.
const std::string kSecondTemporary = TemporaryName(1);

// Lookup ignores case, but the keys of Files are exact POSIX paths, so the tests can tell which
// spelling was really stored.
TEST(MemoryFileSystem, NamesMatchIgnoringCase) {
  MemoryFileSystem disk = TestDisk();
  EXPECT_EQ(ReadAll(disk, "c:\\bbs\\sfnode.dat"), "node");

  // An existing file of another case is the one replaced, and it keeps its name.
  EXPECT_EQ(WriteFile(disk, "C:\\bbs\\SfNode.Dat", "new"), kDosOk);
  EXPECT_EQ(disk.Files.at("/dosc/BBS/SFNODE.DAT"), "new");
  // A second entry differing in case alone would mean that the commit had created a file beside
  // the old one instead of replacing it.
  EXPECT_EQ(disk.Files.count("/dosc/BBS/SfNode.Dat"), 0u);

  // A new file gets the name as spelled.
  EXPECT_EQ(WriteFile(disk, "C:\\bull\\Modem.Bbs", "m"), kDosOk);
  EXPECT_EQ(disk.Files.at("/dosc/BULL/Modem.Bbs"), "m");

  // The file is stored as Modem.Bbs, so the erasure too has to find it by a name of another case.
  EXPECT_EQ(disk.Erase("c:\\BULL\\MODEM.BBS"), kDosOk);
  EXPECT_EQ(disk.Files.count("/dosc/BULL/Modem.Bbs"), 0u);
}

// Each refused call must leave the disk as it was. The table also fixes which error belongs where:
// a missing last name is kDosFileNotFound for opening and erasing, a missing directory before it
// is kDosPathNotFound, and a directory where a file is wanted is kDosAccessDenied. Changing to or
// listing a file gives kDosPathNotFound.
TEST(MemoryFileSystem, Errors) {
  struct Case {
    const char* name;
    std::function<int(MemoryFileSystem&)> operation;
    int error;
  };
  // The lambdas below capture these variables by reference, so they are declared before the table
  // and outlive it.
  std::unique_ptr<InputFile> input;
  std::unique_ptr<Replacement> output;
  std::string remark;
  std::vector<std::string> names;
  const Case cases[] = {
      {"open a missing file", [&](MemoryFileSystem& d) { return d.OpenForReading("C:\\BBS\\NONE.DAT", input); },
       kDosFileNotFound},
      {"open in a missing directory",
       [&](MemoryFileSystem& d) { return d.OpenForReading("C:\\NONE\\SFNODE.DAT", input); }, kDosPathNotFound},
      {"open a directory", [&](MemoryFileSystem& d) { return d.OpenForReading("C:\\BBS\\LOGS", input); },
       kDosAccessDenied},
      {"open on an unmapped drive", [&](MemoryFileSystem& d) { return d.OpenForReading("D:\\SFNODE.DAT", input); },
       kDosInvalidDrive},
      {"replace in a missing directory",
       [&](MemoryFileSystem& d) { return d.BeginReplacement("C:\\NONE\\X.BBS", output, remark); }, kDosPathNotFound},
      {"replace where a directory stands",
       [&](MemoryFileSystem& d) { return d.BeginReplacement("C:\\BULL", output, remark); }, kDosAccessDenied},
      {"replace on an unmapped drive",
       [&](MemoryFileSystem& d) { return d.BeginReplacement("Q:\\X.BBS", output, remark); }, kDosInvalidDrive},
      // DOS makes no file whose name is only an extension, as an empty bulletin name gives.
      {"replace a name of only its extension",
       [&](MemoryFileSystem& d) { return d.BeginReplacement("C:\\BULL\\.BBS", output, remark); }, kDosPathNotFound},
      {"change to a missing directory", [](MemoryFileSystem& d) { return d.ChangeDirectory("C:\\NONE"); },
       kDosPathNotFound},
      {"change to a file", [](MemoryFileSystem& d) { return d.ChangeDirectory("C:\\BBS\\SFNODE.DAT"); },
       kDosPathNotFound},
      {"change to an unmapped drive", [](MemoryFileSystem& d) { return d.ChangeDirectory("q:"); }, kDosInvalidDrive},
      {"erase a missing file", [](MemoryFileSystem& d) { return d.Erase("C:\\BULL\\NONE.BBS"); }, kDosFileNotFound},
      {"erase a directory", [](MemoryFileSystem& d) { return d.Erase("C:\\BULL"); }, kDosAccessDenied},
      {"list a missing directory", [&](MemoryFileSystem& d) { return d.ListDirectory("C:\\NONE", names); },
       kDosPathNotFound},
      {"list a file", [&](MemoryFileSystem& d) { return d.ListDirectory("C:\\BBS\\SFNODE.DAT", names); },
       kDosPathNotFound},
      {"lock a missing directory",
       [](MemoryFileSystem& d) {
         // The lock can stay local because the returned error is what counts; one taken by mistake
         // would show as kDosOk.
         std::unique_ptr<DirectoryLock> lock;
         return d.LockDirectory("C:\\NONE", 5, lock);
       },
       kDosPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    // A copy of the whole map catches a temporary file left by a refused replacement as well as a
    // changed or erased file.
    auto files_before = disk.Files;
    EXPECT_EQ(c.operation(disk), c.error);
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(disk.Files, files_before);
    // The disk starts at the host's root, which lies above drive C's root, and a refused change
    // must not move it.
    EXPECT_EQ(disk.Current, "/");
    EXPECT_EQ(disk.OpenFiles, 0);
  }
}

// Follows one chain of moves in which each step depends on where the last one ended, so the order
// of the calls matters.
TEST(MemoryFileSystem, ChangeDirectoryFollowsDriveRules) {
  MemoryFileSystem disk = TestDisk();
  std::unique_ptr<SavedDirectory> start;
  EXPECT_EQ(disk.ChangeDirectory("c:"), kDosOk);
  // From "/", which is outside the drive's root, a bare drive letter leads to that root.
  EXPECT_EQ(disk.Current, "/dosc");
  EXPECT_EQ(disk.ChangeDirectory("bbs\\logs"), kDosOk);
  // Taken while the current directory is /dosc/BBS/Logs; the moves below must not alter what it
  // holds.
  EXPECT_EQ(disk.HoldCurrentDirectory(start), kDosOk);
  // A name without a drive or directory is looked up in the current directory, again ignoring
  // case.
  EXPECT_EQ(ReadAll(disk, "Callers.Log"), "log");
  EXPECT_EQ(disk.ChangeDirectory("C:"), kDosOk);
  // Inside the drive a bare "C:" stays where it is, as DOS does, rather than going back to /dosc
  // as it did from outside.
  EXPECT_EQ(disk.Current, "/dosc/BBS/Logs");
  EXPECT_EQ(disk.ChangeDirectory("\\"), kDosOk);
  // A backslash alone means the root of the drive, while the forward slash below means the host's
  // root. The two are not interchangeable as a whole path.
  EXPECT_EQ(disk.Current, "/dosc");
  EXPECT_EQ(disk.ChangeDirectory("/"), kDosOk);
  EXPECT_EQ(disk.Current, "/");
  // Returns from "/", outside the drive, so the saved place cannot depend on the current
  // directory.
  EXPECT_EQ(disk.ReturnToDirectory(*start), kDosOk);
  EXPECT_EQ(disk.Current, "/dosc/BBS/Logs");
}

TEST(MemoryFileSystem, ListDirectoryGivesSortedNamesOfFilesAndDirectories) {
  MemoryFileSystem disk = TestDisk();
  // Adding the file makes the directory "deep" as well. The listings show "deep" itself but not
  // OTHER, because they go down one level and no further.
  disk.AddFile("/dosc/BBS/Logs/deep/OTHER", "");
  disk.AddFile("/dosc/BBS/ALPHA", "");
  // The link is listed under its own name, and ALPHA still appears once.
  disk.Links["/dosc/BBS/LINK"] = "ALPHA";
  std::vector<std::string> names;
  EXPECT_EQ(disk.ListDirectory("c:\\bbs", names), kDosOk);
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "LINK", "Logs", "SFNODE.DAT"}));
  EXPECT_EQ(disk.ChangeDirectory("C:\\BBS\\LOGS"), kDosOk);
  // An empty path lists the current directory. The vector still holds the four names of the
  // listing before, so the two names expected below also show that a call replaces the old
  // contents and does not append to them.
  EXPECT_EQ(disk.ListDirectory("", names), kDosOk);
  EXPECT_EQ(names, (std::vector<std::string>{"CALLERS.LOG", "deep"}));
  EXPECT_EQ(disk.ListDirectory("/", names), kDosOk);
  EXPECT_EQ(names, (std::vector<std::string>{"dosc"}));
}

// Makes one call after another and compares the log with a table entry by entry. Code elsewhere
// that picks an operation by number depends on these counts, so a call that begins to log more or
// fewer events shifts every number after it.
TEST(MemoryFileSystem, CountsAndLogsEveryCall) {
  MemoryFileSystem disk = TestDisk();
  std::unique_ptr<InputFile> input;
  ASSERT_EQ(disk.OpenForReading("C:\\BBS\\sfnode.dat", input), kDosOk);
  char buffer[16];
  size_t got = 0;
  EXPECT_EQ(input->Read(buffer, sizeof buffer, got), kDosOk);
  // The read that finds the end is an operation like the first, which is why the table has two
  // reads for a file of four bytes.
  EXPECT_EQ(input->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(input->Close(), kDosOk);
  EXPECT_EQ(WriteFile(disk, "C:\\BULL\\New.BBS", "x"), kDosOk);
  {
    // The inner block ends the replacement's life without a commit. Its destructor erases the
    // temporary file, and the table shows that as one erasure with no close before it.
    std::unique_ptr<Replacement> abandoned;
    std::string remark;
    EXPECT_EQ(disk.BeginReplacement("C:\\BULL\\NEW.BBS", abandoned, remark), kDosOk);
  }
  EXPECT_EQ(disk.Erase("C:\\BULL\\New.BBS"), kDosOk);
  // The drive has no root, so there is no POSIX path to log; the event carries the path as it was
  // given. The refused call still counts.
  EXPECT_EQ(disk.Erase("E:\\GONE"), kDosInvalidDrive);
  std::vector<std::string> names;
  EXPECT_EQ(disk.ListDirectory("C:\\BULL", names), kDosOk);
  EXPECT_EQ(disk.ChangeDirectory("C:"), kDosOk);
  std::unique_ptr<SavedDirectory> start;
  EXPECT_EQ(disk.HoldCurrentDirectory(start), kDosOk);
  // Going back is logged as a change of directory, with the directory returned to as its path.
  EXPECT_EQ(disk.ReturnToDirectory(*start), kDosOk);
  std::unique_ptr<DirectoryLock> lock;
  EXPECT_EQ(disk.LockDirectory("c:\\bull", 0, lock), kDosOk);
  // These strings must live as long as the table below, which keeps pointers into them from
  // c_str().
  const std::string first = "/dosc/BULL/" + kFirstTemporary;
  const std::string second = "/dosc/BULL/" + kSecondTemporary;

  // One logged event as it should be. Reads, writes and closes have neither path nor target; a
  // create names the temporary file as its path and the file to be replaced as its target.
  struct Expected {
    FileOperation operation;
    const char* path;
    const char* target;
  };
  // The commit appears as a close followed by a rename, so those are two operations that can fail
  // separately. The second create bears the second temporary name although the first was free
  // again after the rename.
  const Expected expected[] = {
      {FileOperation::kOpen, "/dosc/BBS/SFNODE.DAT", ""},
      {FileOperation::kRead, "", ""},
      {FileOperation::kRead, "", ""},
      {FileOperation::kClose, "", ""},
      {FileOperation::kCreate, first.c_str(), "/dosc/BULL/New.BBS"},
      {FileOperation::kWrite, "", ""},
      {FileOperation::kClose, "", ""},
      {FileOperation::kRename, first.c_str(), "/dosc/BULL/New.BBS"},
      {FileOperation::kCreate, second.c_str(), "/dosc/BULL/New.BBS"},
      {FileOperation::kErase, second.c_str(), ""},
      {FileOperation::kErase, "/dosc/BULL/New.BBS", ""},
      {FileOperation::kErase, "E:\\GONE", ""},
      {FileOperation::kList, "/dosc/BULL", ""},
      {FileOperation::kChangeDirectory, "/dosc", ""},
      {FileOperation::kCurrentDirectory, "/dosc", ""},
      {FileOperation::kChangeDirectory, "/dosc", ""},
      {FileOperation::kLock, "/dosc/BULL", ""},
  };
  // An assertion, not an expectation, because the loop below indexes Events by the table's length.
  ASSERT_EQ(disk.Events.size(), std::size(expected));
  EXPECT_EQ(disk.Operations, static_cast<long>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    // Operations are numbered from 1, so the trace shows the number that FailOperationNumber would
    // need to hit this entry.
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(disk.Events[i].Operation, expected[i].operation);
    EXPECT_EQ(disk.Events[i].Path, expected[i].path);
    EXPECT_EQ(disk.Events[i].Target, expected[i].target);
  }
}

// The chosen operation returns the injected error and changes nothing; the others go on working.
TEST(MemoryFileSystem, FailOperationNumberFailsThatOperationOnly) {
  // The operation gets files opened before the failure was set, so that a read, write or close is
  // itself the failing call and not an open made on the way to it.
  struct Case {
    const char* name;
    std::function<int(MemoryFileSystem&, InputFile&, Replacement&)> operation;
  };
  std::vector<std::string> names;
  std::string remark;
  std::unique_ptr<InputFile> input;
  std::unique_ptr<Replacement> output;
  std::unique_ptr<SavedDirectory> saved;
  std::unique_ptr<DirectoryLock> hold;
  const Case cases[] = {
      {"open",
       [&](MemoryFileSystem& d, InputFile&, Replacement&) { return d.OpenForReading("C:\\BBS\\SFNODE.DAT", input); }},
      {"replace new", [&](MemoryFileSystem& d, InputFile&,
                          Replacement&) { return d.BeginReplacement("C:\\BULL\\NEW.BBS", output, remark); }},
      {"replace a file", [&](MemoryFileSystem& d, InputFile&,
                             Replacement&) { return d.BeginReplacement("C:\\BBS\\SFNODE.DAT", output, remark); }},
      {"read",
       [](MemoryFileSystem&, InputFile& in, Replacement&) {
         char buffer[8];
         // Starts at a value no read into this buffer could give, so the zero below proves that a
         // failed read sets the count.
         size_t got = 99;
         int error = in.Read(buffer, sizeof buffer, got);
         EXPECT_EQ(got, 0u);
         return error;
       }},
      {"write", [](MemoryFileSystem&, InputFile&, Replacement& out) { return out.Write("lost"); }},
      {"close input", [](MemoryFileSystem&, InputFile& in, Replacement&) { return in.Close(); }},
      {"erase", [](MemoryFileSystem& d, InputFile&, Replacement&) { return d.Erase("C:\\BBS\\SFNODE.DAT"); }},
      {"change directory", [](MemoryFileSystem& d, InputFile&, Replacement&) { return d.ChangeDirectory("C:\\BBS"); }},
      {"list", [&](MemoryFileSystem& d, InputFile&, Replacement&) { return d.ListDirectory("C:\\BBS", names); }},
      {"hold the current directory",
       [&](MemoryFileSystem& d, InputFile&, Replacement&) { return d.HoldCurrentDirectory(saved); }},
      {"lock", [&](MemoryFileSystem& d, InputFile&, Replacement&) { return d.LockDirectory("C:\\BULL", 5, hold); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    std::unique_ptr<InputFile> log;
    std::unique_ptr<Replacement> open_output;
    // The set-up makes three operations: an open, a create and a write. They have to succeed, so
    // the failure is set after them.
    ASSERT_EQ(disk.OpenForReading("C:\\BBS\\LOGS\\CALLERS.LOG", log), kDosOk);
    ASSERT_EQ(disk.BeginReplacement("C:\\BULL\\OPEN.BBS", open_output, remark), kDosOk);
    ASSERT_EQ(open_output->Write("kept"), kDosOk);
    // Starts from null pointers, so the null checks below speak of this case alone.
    input.reset();
    output.reset();
    saved.reset();
    hold.reset();
    auto files_before = disk.Files;
    // Picks the very next operation: after the three of the set-up this is number 4. As the count
    // moves on past it, later calls are not affected.
    disk.FailOperationNumber = disk.Operations + 1;
    disk.FailError = kInjected;

    EXPECT_EQ(c.operation(disk, *log, *open_output), kInjected);
    // The failed call is counted, and it was a single operation: had it gone on to another one,
    // the count would have passed the chosen number.
    EXPECT_EQ(disk.Operations, disk.FailOperationNumber);
    EXPECT_EQ(disk.Files, files_before);
    EXPECT_EQ(disk.Current, "/");
    // Both files opened in the set-up are still open, also after the failed close, so that close
    // can be made again below. A failed open adds none.
    EXPECT_EQ(disk.OpenFiles, 2);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(hold, nullptr);
    // A lock that fails must not leave its directory marked as locked, or the next run would be
    // kept out.
    EXPECT_TRUE(disk.Locked.empty());

    // The failed read took nothing and the failed write left the file open.
    char buffer[8];
    size_t got = 0;
    EXPECT_EQ(log->Read(buffer, sizeof buffer, got), kDosOk);
    EXPECT_EQ(std::string(buffer, got), "log");
    EXPECT_EQ(open_output->Write("!"), kDosOk);
    EXPECT_EQ(log->Close(), kDosOk);
    CommitStep failed{};
    EXPECT_EQ(open_output->Commit(failed), kDosOk);
    // The content is "kept" from the set-up plus "!" from after the failure; "lost", the text of
    // the failed write, must not be part of it.
    EXPECT_EQ(disk.Files.at("/dosc/BULL/OPEN.BBS"), "kept!");
    EXPECT_EQ(disk.OpenFiles, 0);
  }
}

// The steps of a commit fail each on its own; the temporary file is erased and the target kept.
TEST(MemoryFileSystem, FailedCommitKeepsTheTarget) {
  // The step is the operation's place within the commit, counted from 1, and is added to the
  // operations already made.
  struct Case {
    const char* name;
    long step;  // 1 close, 2 rename
    CommitStep failed;
  };
  const Case cases[] = {{"close", 1, CommitStep::kClosing}, {"rename", 2, CommitStep::kReplacing}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    std::unique_ptr<Replacement> file;
    std::string remark;
    ASSERT_EQ(disk.BeginReplacement("C:\\BBS\\SFNODE.DAT", file, remark), kDosOk);
    ASSERT_EQ(file->Write("new"), kDosOk);
    // Creating and writing make two operations, so step 1 fails number 3, the close, and step 2
    // fails number 4, the rename.
    disk.FailOperationNumber = disk.Operations + c.step;
    disk.FailError = kInjected;
    CommitStep failed{};
    EXPECT_EQ(file->Commit(failed), kInjected);
    // The error alone is the same in both cases; the step written by Commit is what tells the
    // caller where it stopped.
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(disk.Files.at("/dosc/BBS/SFNODE.DAT"), "node");
    EXPECT_EQ(disk.Files.count("/dosc/BBS/" + kFirstTemporary), 0u);
    EXPECT_EQ(disk.OpenFiles, 0);
    // A commit can be tried once. Even when the close was what failed, the replacement takes no
    // more calls.
    EXPECT_EQ(file->Write("x"), kDosInvalidHandle);
  }
}

// The directories sync syncs, in the order of the events.
std::vector<std::string> Synced(const MemoryFileSystem& disk) {
  std::vector<std::string> synced;
  // The events are never cleared between calls, so the result grows over a test and holds every
  // sync so far, failed ones included.
  for (const FileEvent& event : disk.Events) {
    if (event.Operation == FileOperation::kSync) synced.push_back(event.Path);
  }
  return synced;
}

// Each directory a committed replacement was renamed into is synced once, whatever the spelling
// or the number of files; a replacement abandoned or refused leaves nothing to sync.
TEST(MemoryFileSystem, SyncReplacedDirectoriesSyncsEachDirectoryRenamedIntoOnce) {
  MemoryFileSystem disk = TestDisk();
  ASSERT_EQ(WriteFile(disk, "C:\\BULL\\MODEM.BBS", "modem"), kDosOk);
  ASSERT_EQ(WriteFile(disk, "c:/bull/GENERAL.BBS", "general"), kDosOk);
  ASSERT_EQ(WriteFile(disk, "C:\\BBS\\SFNODE.DAT", "node"), kDosOk);
  {
    std::unique_ptr<Replacement> abandoned;
    std::string remark;
    // WWW is added so that the replacement can begin there; it must be missing from Unsynced
    // because nothing was ever renamed into it.
    disk.AddDirectory("/dosc/WWW");
    ASSERT_EQ(disk.BeginReplacement("C:\\WWW\\index.html", abandoned, remark), kDosOk);
  }
  disk.ReadOnly = {"/dosc/LOGS"};
  disk.AddDirectory("/dosc/LOGS");
  // Refused because its directory is read-only, so LOGS must not appear in Unsynced either.
  EXPECT_EQ(WriteFile(disk, "C:\\LOGS\\KEPT.LOG", "x"), kDosAccessDenied);
  EXPECT_EQ(disk.Unsynced,
            (std::map<std::string, std::string>{{"/dosc/BBS", "C:\\BBS\\"}, {"/dosc/BULL", "C:\\BULL\\"}}));
  // A directory more files go to is left for later, named by its lock's identity.
  std::unique_ptr<DirectoryLock> later;
  ASSERT_EQ(disk.LockDirectory("C:\\BULL", 0, later), kDosOk);
  // Starts with text in it, so that the empty string checked further down is one that a sync call
  // has set.
  std::string directory = "stale";
  // BULL is passed over by identity, so BBS alone is synced. Success here does not mean that
  // nothing is left: the skipped directory stays in Unsynced for the later call.
  EXPECT_EQ(disk.SyncReplacedDirectories({later->Identity()}, directory), kDosOk);
  EXPECT_EQ(Synced(disk), std::vector<std::string>{"/dosc/BBS"});
  EXPECT_EQ(disk.Unsynced, (std::map<std::string, std::string>{{"/dosc/BULL", "C:\\BULL\\"}}));
  // Without a list of directories to leave out, it syncs what the call before had put off.
  EXPECT_EQ(disk.SyncReplacedDirectories(directory), kDosOk);
  EXPECT_EQ(directory, "");
  EXPECT_EQ(Synced(disk), (std::vector<std::string>{"/dosc/BBS", "/dosc/BULL"}));
  EXPECT_TRUE(disk.Unsynced.empty());
  // Nothing renamed since: nothing to sync.
  EXPECT_EQ(disk.SyncReplacedDirectories(directory), kDosOk);
  // The count is still that of the two earlier syncs, as Synced looks at the whole log.
  EXPECT_EQ(Synced(disk).size(), 2u);
}

// A sync that fails names the directory as the run spelled it, which stays to be synced, and the
// directories after it are left; the files are in place, as the renames were done.
TEST(MemoryFileSystem, AFailedSyncNamesItsDirectoryAndStops) {
  // Two ways of making the same sync fail, one by directory and one by operation number; both must
  // look alike to the caller.
  struct Case {
    const char* name;
    std::function<void(MemoryFileSystem&)> fail;
  };
  const Case cases[] = {
      {"SyncErrors", [](MemoryFileSystem& disk) { disk.SyncErrors["/dosc/BBS"] = kInjected; }},
      {"FailOperationNumber",
       [](MemoryFileSystem& disk) {
         // Both files are already in place, so the next operation is the first sync. Unsynced is a
         // map ordered by POSIX path, which puts /dosc/BBS before /dosc/BULL although BULL was
         // written first.
         disk.FailOperationNumber = disk.Operations + 1;
         disk.FailError = kInjected;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    ASSERT_EQ(WriteFile(disk, "C:\\BULL\\MODEM.BBS", "modem"), kDosOk);
    ASSERT_EQ(WriteFile(disk, "C:\\BBS\\SFNODE.DAT", "new node"), kDosOk);
    c.fail(disk);
    std::string directory;
    EXPECT_EQ(disk.SyncReplacedDirectories(directory), kInjected);
    EXPECT_EQ(directory, "C:\\BBS\\");
    // The failed sync is logged, and there is no entry for BULL because the call stopped before
    // reaching it.
    EXPECT_EQ(Synced(disk), std::vector<std::string>{"/dosc/BBS"});
    // Both directories remain, the failed one and the one not reached, so a later call can try
    // them again.
    EXPECT_EQ(disk.Unsynced.size(), 2u);
    EXPECT_EQ(disk.Files.at("/dosc/BBS/SFNODE.DAT"), "new node");
  }
}

// Runs with the first temporary name already taken, so a replacement has to pass over it, and then
// checks which name ends up holding the content.
TEST(MemoryFileSystem, ReplacementKeepsTheExistingNameAndPicksAFreeTemporaryName) {
  struct Case {
    const char* name;
    const char* existing;  // POSIX path of a file already standing at the target, or ""
    const char* target;
    const char* result;  // POSIX path that holds the content afterwards
  };
  const Case cases[] = {
      {"new name", "", "C:\\BULL\\Modem.Bbs", "/dosc/BULL/Modem.Bbs"},
      {"same spelling replaced", "/dosc/BULL/MODEM.BBS", "C:\\BULL\\MODEM.BBS", "/dosc/BULL/MODEM.BBS"},
      {"other case replaced, its name kept", "/dosc/BULL/modem.bbs", "C:\\BULL\\MODEM.BBS", "/dosc/BULL/modem.bbs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    // A name in use, whatever stands there, is never taken for the temporary file.
    disk.AddFile("/dosc/BULL/" + kFirstTemporary, "another run's");
    if (*c.existing != '\0') disk.AddFile(c.existing, "stale");
    std::unique_ptr<Replacement> file;
    std::string remark;
    ASSERT_EQ(disk.BeginReplacement(c.target, file, remark), kDosOk);
    // Overwriting a plain file of another case is not worth a remark; remarks are kept for things
    // such as hard links and refusals.
    EXPECT_EQ(remark, "");
    // The temporary file exists as soon as the replacement begins, before anything is written to
    // it.
    EXPECT_EQ(disk.Files.count("/dosc/BULL/" + kSecondTemporary), 1u);
    ASSERT_EQ(file->Write("fresh"), kDosOk);
    if (*c.existing != '\0') {
      // Until the commit, readers of the target still find the old content.
      EXPECT_EQ(disk.Files.at(c.existing), "stale");
    }
    CommitStep failed{};
    ASSERT_EQ(file->Commit(failed), kDosOk);
    EXPECT_EQ(disk.Files.at(c.result), "fresh");
    EXPECT_EQ(disk.Files.at("/dosc/BULL/" + kFirstTemporary), "another run's");
    EXPECT_EQ(disk.Files.count("/dosc/BULL/" + kSecondTemporary), 0u);
    // Two files of TestDisk, the other run's temporary file and the result make four. A fifth
    // would be a leftover or a second spelling of the target.
    EXPECT_EQ(disk.Files.size(), 4u);
  }
}

// Links are followed to the file they name, which is replaced in its own directory; a link another
// user could change is refused and kept; a loop is error 3.
TEST(MemoryFileSystem, ReplacementFollowsLinksUnderTheTrustRule) {
  // One link text and the set of paths another user may change, with the outcome: either the file
  // that receives the content, or the error and the remark.
  struct Case {
    const char* name;
    const char* link_text;          // at /dosc/BULL/MODEM.BBS
    std::set<std::string> foreign;  // what another user may change
    int error;
    const char* replaced;  // the file that gets the content, "" when refused
    const char* remark;
  };
  // A relative link is resolved from the directory the link is in: "../SHOW/MODEM.BBS" in
  // /dosc/BULL leads to /dosc/SHOW/MODEM.BBS. The rule about other users covers the link itself,
  // the directory it stands in and the directory it leads through, and the remark names which of
  // these was the trouble.
  const Case cases[] = {
      {"relative", "../SHOW/MODEM.BBS", {}, kDosOk, "/dosc/SHOW/MODEM.BBS", ""},
      {"absolute", "/dosc/SHOW/MODEM.BBS", {}, kDosOk, "/dosc/SHOW/MODEM.BBS", ""},
      {"same directory", "Other.BBS", {}, kDosOk, "/dosc/BULL/Other.BBS", ""},
      {"dangling: the target is created", "../SHOW/NEW.BBS", {}, kDosOk, "/dosc/SHOW/NEW.BBS", ""},
      {"a chain", "HOP", {}, kDosOk, "/dosc/SHOW/MODEM.BBS", ""},
      {"a loop", "LOOP", {}, kDosPathNotFound, "", ""},
      {"a foreign link",
       "../SHOW/MODEM.BBS",
       {"/dosc/BULL/MODEM.BBS"},
       kDosAccessDenied,
       "",
       "the link MODEM.BBS could be changed by another user, so it is not followed"},
      {"a link in a foreign directory",
       "../SHOW/MODEM.BBS",
       {"/dosc/BULL"},
       kDosAccessDenied,
       "",
       "the link MODEM.BBS could be changed by another user, so it is not followed"},
      {"a link through a foreign directory",
       "../SHOW/MODEM.BBS",
       {"/dosc/SHOW"},
       kDosAccessDenied,
       "",
       "the link leads through SHOW, a directory another user may change, so it is not followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    disk.AddFile("/dosc/SHOW/MODEM.BBS", "shown");
    disk.AddFile("/dosc/BULL/Other.BBS", "other");
    disk.Links["/dosc/BULL/MODEM.BBS"] = c.link_text;
    // The chain goes from MODEM.BBS to HOP and on to the file in SHOW. The loop goes from
    // MODEM.BBS to LOOP and back, so following it must be brought to an end.
    disk.Links["/dosc/BULL/HOP"] = "/dosc/SHOW/MODEM.BBS";
    disk.Links["/dosc/BULL/LOOP"] = "MODEM.BBS";
    disk.Foreign = c.foreign;
    const auto files_before = disk.Files;
    std::unique_ptr<Replacement> file;
    std::string remark;
    // The path is in lower case, while the remarks give MODEM.BBS, the name as it stands on the
    // disk.
    EXPECT_EQ(disk.BeginReplacement("c:\\bull\\modem.bbs", file, remark), c.error);
    EXPECT_EQ(remark, c.remark);
    if (c.error == kDosOk) {
      ASSERT_EQ(file->Write("new"), kDosOk);
      CommitStep failed{};
      ASSERT_EQ(file->Commit(failed), kDosOk);
      EXPECT_EQ(disk.Files.at(c.replaced), "new");
      // Reading by the link's path follows it to the new content, so writer and reader agree on
      // the file meant.
      EXPECT_EQ(ReadAll(disk, "C:\\BULL\\MODEM.BBS"), "new");
    } else {
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(disk.Files, files_before);
    }
    // The link itself stays a link, leading where it led.
    EXPECT_EQ(disk.Links.at("/dosc/BULL/MODEM.BBS"), c.link_text);
    // A commit that renamed over the link would have left a plain file here and cut the name off
    // from its target.
    EXPECT_EQ(disk.Files.count("/dosc/BULL/MODEM.BBS"), 0u);
  }
}

// A read is refused, with the reason, where a replacement would be: a link another user could
// change; a directory or a device is no file to read; and in a Foreign directory, what another
// user could have put at the name (a file with other names, a device of theirs).
TEST(MemoryFileSystem, ReadsSayWhyTheyAreRefused) {
  // The foreign set decides most cases: the same link, hard-linked file or device is accepted or
  // refused according to who may change it or its directory.
  struct Case {
    const char* name;
    std::set<std::string> foreign;
    const char* path;
    int error;
    const char* remark;
    bool stream = false;  // opened as a stream, which takes a device
  };
  // TWICE.BBS appears twice with the same number of links: it is refused when BULL is foreign and
  // read when BULL is ours. PIPE goes the same way when opened as a stream: it is refused when the
  // device itself is foreign as well, but allowed when just the directory is.
  const Case cases[] = {
      {"a link of ours", {}, "C:\\BULL\\MODEM.BBS", kDosOk, ""},
      {"a link another user owns",
       {"/dosc/BULL/MODEM.BBS"},
       "C:\\BULL\\MODEM.BBS",
       kDosAccessDenied,
       "the link MODEM.BBS could be changed by another user, so it is not followed"},
      {"a link through a foreign directory",
       {"/dosc/BBS"},
       "C:\\BULL\\MODEM.BBS",
       kDosAccessDenied,
       "the link leads through BBS, a directory another user may change, so it is not followed"},
      {"a directory", {}, "C:\\BULL", kDosAccessDenied, "it is a directory, not a file"},
      {"a device", {}, "C:\\BULL\\PIPE", kDosAccessDenied, "it is a device, not a file"},
      {"missing: nothing to say", {}, "C:\\BULL\\NONE.BBS", kDosFileNotFound, ""},
      {"a hard link in a foreign directory",
       {"/dosc/BULL"},
       "C:\\BULL\\TWICE.BBS",
       kDosAccessDenied,
       "it has 2 other name(s) (hard links) and lies in another user's directory, so it is not read"},
      {"a hard link in our directory", {}, "C:\\BULL\\TWICE.BBS", kDosOk, ""},
      {"their device in their directory",
       {"/dosc/BULL", "/dosc/BULL/PIPE"},
       "C:\\BULL\\PIPE",
       kDosAccessDenied,
       "it is another user's pipe, so it is not read",
       true},
      {"our device in their directory", {"/dosc/BULL"}, "C:\\BULL\\PIPE", kDosOk, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    disk.Links["/dosc/BULL/MODEM.BBS"] = "../BBS/SFNODE.DAT";
    disk.AddFile("/dosc/BULL/PIPE", "bytes");
    // A device is an ordinary entry in Files whose path is also in Devices; its content is what a
    // stream read from it delivers.
    disk.Devices.insert("/dosc/BULL/PIPE");
    disk.AddFile("/dosc/BULL/TWICE.BBS", "bytes");
    // The number counts the other names of the file, not all of them, as the remark "it has 2
    // other name(s)" shows.
    disk.HardLinked["/dosc/BULL/TWICE.BBS"] = 2;
    disk.Foreign = c.foreign;
    std::unique_ptr<InputFile> file;
    // Starts with old text, so the cases that expect an empty remark also prove that the call
    // clears what was there.
    std::string remark = "left from before";
    EXPECT_EQ(c.stream ? disk.OpenStreamForReading(c.path, kNoSilenceBound, file, remark)
                       : disk.OpenForReading(c.path, file, remark),
              c.error);
    EXPECT_EQ(remark, c.remark);
    EXPECT_EQ(file != nullptr, c.error == kDosOk);
  }
}

// The erasure too, of all but a device, whose name may go.
TEST(MemoryFileSystem, AReplacementAndAnErasureSayWhyTheyRefuseAName) {
  // Each name is tried for a replacement and then for an erasure. The replacement is refused in
  // every case; the flag says whether the erasure succeeds.
  struct Case {
    const char* name;
    const char* path;
    const char* remark;
    bool erased;
  };
  const Case cases[] = {
      {"a directory", "C:\\BULL\\DIR.BBS", "it is a directory, not a file", false},
      {"a device", "C:\\BULL\\PIPE.BBS", "it is a device, not a file", true},
      {"a read-only file", "C:\\BULL\\KEPT.BBS", "it is read-only, so it is kept", false},
      {"a file in a read-only directory: nothing to say of it", "C:\\SHUT\\MODEM.BBS", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    disk.AddDirectory("/dosc/BULL/DIR.BBS");
    disk.AddFile("/dosc/BULL/PIPE.BBS", "bytes");
    disk.Devices.insert("/dosc/BULL/PIPE.BBS");
    disk.AddFile("/dosc/BULL/KEPT.BBS", "kept");
    disk.AddFile("/dosc/SHUT/MODEM.BBS", "kept");
    disk.ReadOnly = {"/dosc/BULL/KEPT.BBS", "/dosc/SHUT"};
    std::unique_ptr<Replacement> file;
    std::string remark;
    EXPECT_EQ(disk.BeginReplacement(c.path, file, remark), kDosAccessDenied);
    EXPECT_EQ(remark, c.remark);
    EXPECT_EQ(file, nullptr);
    if (c.erased) {
      // The remark still holds the reason the replacement was refused, so the empty string after
      // this call shows that a successful erasure clears it.
      EXPECT_EQ(disk.Erase(c.path, remark), kDosOk);
      EXPECT_EQ(remark, "");
    } else {
      EXPECT_EQ(disk.Erase(c.path, remark), kDosAccessDenied);
      // Both calls must give the same wording for the same obstacle, including none at all when
      // the directory is what is read-only.
      EXPECT_EQ(remark, c.remark);
    }
  }
}

// A mark records the very file at a name: a file put there since, the mark set anew or cleared,
// records nothing; an unmarked directory takes no record.
TEST(MemoryFileSystem, AMarkRecordsTheWorkFileAsItStands) {
  MemoryFileSystem disk = TestDisk();
  disk.AddFile("/dosc/BULL/Temp1.BBS", "work");
  disk.AddFile("/dosc/BULL/Temp2.BBS", "work");
  std::unique_ptr<DirectoryLock> lock;
  ASSERT_EQ(disk.LockDirectory("C:\\BULL", 0, lock), kDosOk);
  // Starts as true so that the first answer of false is known to come from the call.
  bool recorded = true;
  // Without a mark the call still returns kDosOk, so success alone does not mean that anything was
  // recorded.
  EXPECT_EQ(lock->RecordWorkFile("Temp1.BBS"), kDosOk);
  EXPECT_EQ(lock->IsRecordedWorkFile("Temp1.BBS", recorded), kDosOk);
  EXPECT_FALSE(recorded) << "no mark, no record";
  ASSERT_EQ(lock->MarkUnfinished(true), kDosOk);
  EXPECT_EQ(lock->RecordWorkFile("Temp1.BBS"), kDosOk);
  EXPECT_EQ(lock->RecordWorkFile("Temp2.BBS"), kDosOk);
  EXPECT_EQ(lock->RecordWorkFile("Temp3.BBS"), kDosFileNotFound);
  EXPECT_EQ(lock->IsRecordedWorkFile("Temp1.BBS", recorded), kDosOk);
  EXPECT_TRUE(recorded);
  // Records are matched by exact spelling, unlike paths, which are looked up ignoring case.
  EXPECT_EQ(lock->IsRecordedWorkFile("TEMP1.BBS", recorded), kDosOk);
  EXPECT_FALSE(recorded) << "the name as it stands in the directory";
  // Adding a file over an existing name puts a different file there. The name Temp2.BBS was
  // recorded, but the record belongs to the file that is gone.
  disk.AddFile("/dosc/BULL/Temp2.BBS", "the sysop's");
  EXPECT_EQ(lock->IsRecordedWorkFile("Temp2.BBS", recorded), kDosOk);
  EXPECT_FALSE(recorded) << "another file at the name";
  // Setting the mark again, even though it is already set, drops the earlier records. Work files
  // therefore have to be recorded after the mark, not before it.
  ASSERT_EQ(lock->MarkUnfinished(true), kDosOk);
  EXPECT_EQ(lock->IsRecordedWorkFile("Temp1.BBS", recorded), kDosOk);
  EXPECT_FALSE(recorded) << "a new mark records nothing";
  // Where marks are not supported, recording and asking both report kDosAccessDenied, and nothing
  // is claimed to be recorded.
  disk.MarksUnsupported = true;
  EXPECT_EQ(lock->RecordWorkFile("Temp1.BBS"), kDosAccessDenied);
  EXPECT_EQ(lock->IsRecordedWorkFile("Temp1.BBS", recorded), kDosAccessDenied);
  EXPECT_FALSE(recorded);
}

// Hard links do not stop a replacement; the caller is told of them. The rename gives this one name
// a new file, so the other names go on leading to the old content, which is what the remark says.
TEST(MemoryFileSystem, ReplacingAHardLinkedFileRemarksOnIt) {
  MemoryFileSystem disk = TestDisk();
  disk.HardLinked["/dosc/BBS/SFNODE.DAT"] = 2;
  std::unique_ptr<Replacement> file;
  std::string remark;
  ASSERT_EQ(disk.BeginReplacement("C:\\BBS\\SFNODE.DAT", file, remark), kDosOk);
  EXPECT_EQ(remark, "it has 2 other name(s) (hard links), which keep the previous content");
}

TEST(MemoryFileSystem, ErasingALinkLeavesWhatItNames) {
  MemoryFileSystem disk = TestDisk();
  disk.Links["/dosc/BULL/MODEM.BBS"] = "/dosc/BBS/SFNODE.DAT";
  EXPECT_EQ(ReadAll(disk, "C:\\BULL\\MODEM.BBS"), "node");
  // Reading follows the link but erasing does not: it removes the name that was given, and the
  // file in BBS stays.
  EXPECT_EQ(disk.Erase("C:\\BULL\\MODEM.BBS"), kDosOk);
  EXPECT_TRUE(disk.Links.empty());
  EXPECT_EQ(disk.Files.at("/dosc/BBS/SFNODE.DAT"), "node");
}

// Another run's lock is a directory in Locked that no lock of this disk holds.
TEST(MemoryFileSystem, AnotherRunsLockIsWaitedForAsLongAsTheRunSays) {
  // What the other run and the wait do in this case, and the error the caller should see.
  struct Case {
    const char* name;
    int wait_seconds;
    bool released_while_waiting;
    bool runs_out;
    int error;
  };
  // With a wait of 0 the lock is refused at once. With a longer one there are three endings: time
  // runs out and the error is the same as without a wait, a signal gives kDosInterrupted, or the
  // other run lets go and the lock is taken.
  const Case cases[] = {
      {"no wait", 0, false, false, kDosSharingViolation},
      {"the wait runs out", 600, false, true, kDosSharingViolation},
      {"a signal ends the wait", 600, false, false, kDosInterrupted},
      {"the other run ends meanwhile", 2, true, false, kDosOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    disk.Locked.insert("/dosc/BULL");
    // Decides how a wait ends when the lock is not released: kDosSharingViolation if set,
    // kDosInterrupted if not.
    disk.LockWaitRunsOut = c.runs_out;
    // Called during the wait, it removes the other run's lock, so the directory has to be looked
    // at again afterwards for the lock to succeed.
    if (c.released_while_waiting) disk.WhileLockWaits = [&disk] { disk.Locked.erase("/dosc/BULL"); };
    std::unique_ptr<DirectoryLock> lock;
    EXPECT_EQ(disk.LockDirectory("c:\\bull\\", c.wait_seconds, lock), c.error);
    EXPECT_EQ(lock != nullptr, c.error == kDosOk);
    // A wait is recorded once with its length in seconds; with 0 there must be no entry at all,
    // since no wait was begun.
    EXPECT_EQ(disk.LockWaits, c.wait_seconds == 0 ? std::vector<int>{} : std::vector<int>{c.wait_seconds});
  }
}

// A run reaching one directory by two spellings holds it by both, and waits for neither.
TEST(MemoryFileSystem, ARunsSecondLockOfADirectorySharesTheFirst) {
  MemoryFileSystem disk = TestDisk();
  std::unique_ptr<DirectoryLock> first;
  std::unique_ptr<DirectoryLock> second;
  std::unique_ptr<DirectoryLock> other;
  ASSERT_EQ(disk.LockDirectory("C:\\BULL", 0, first), kDosOk);
  // The path goes into BBS, up again, stays in place and enters BULL, so it is the same directory.
  // With a wait of 0 this call would give kDosSharingViolation if the run's own first lock were
  // treated as another run's.
  ASSERT_EQ(disk.LockDirectory("c:\\bbs\\..\\.\\bull\\", 0, second), kDosOk);
  ASSERT_EQ(disk.LockDirectory("C:\\BBS", 0, other), kDosOk);
  EXPECT_TRUE(first->Identity() == second->Identity());
  EXPECT_FALSE(first->Identity() == other->Identity());
  EXPECT_TRUE(disk.LockWaits.empty());
  first.reset();
  // The directory stays locked while either lock lives. Releasing it with the first would let
  // another run in while the second still relies on it.
  EXPECT_EQ(disk.Locked.count("/dosc/BULL"), 1u);
  second.reset();
  other.reset();
  EXPECT_TRUE(disk.Locked.empty());
}

// A file this run put in place reads back only as itself: another file put at its name meanwhile
// (by another user, as a hard link to a secret) is refused, until the run erases the name.
TEST(MemoryFileSystem, AFileThisRunWroteReadsBackOnlyAsItself) {
  MemoryFileSystem disk = TestDisk();
  // The commit makes the file at this name one the run knows as its own, which is the condition
  // for the refusals below.
  ASSERT_EQ(WriteFile(disk, "C:\\BULL\\TEMP1.BBS", "ours"), kDosOk);
  EXPECT_EQ(ReadAll(disk, "C:\\BULL\\TEMP1.BBS"), "ours");
  disk.AddFile("/dosc/BULL/TEMP1.BBS", "root's secret");
  std::unique_ptr<InputFile> file;
  // Nothing is foreign here and the name is spelled the same, so what is refused is solely that a
  // different file now stands at the name. A stream open must not be a way round this.
  EXPECT_EQ(disk.OpenForReading("C:\\BULL\\TEMP1.BBS", file), kDosAccessDenied);
  EXPECT_EQ(disk.OpenStreamForReading("C:\\BULL\\TEMP1.BBS", file), kDosAccessDenied);
  // Written again, it is this run's again.
  ASSERT_EQ(WriteFile(disk, "C:\\BULL\\TEMP1.BBS", "ours again"), kDosOk);
  EXPECT_EQ(ReadAll(disk, "C:\\BULL\\TEMP1.BBS"), "ours again");
  // Erased by the run, the name is no longer the run's file: what comes there later is read.
  ASSERT_EQ(disk.Erase("C:\\BULL\\TEMP1.BBS"), kDosOk);
  disk.AddFile("/dosc/BULL/TEMP1.BBS", "the sysop's");
  EXPECT_EQ(ReadAll(disk, "C:\\BULL\\TEMP1.BBS"), "the sysop's");
}

TEST(MemoryFileSystem, ReadOnlyRefusesChanges) {
  // The read-only paths and a change they must prevent. A path may be that of a file, of its
  // directory, or "/" for the whole disk.
  struct Case {
    const char* name;
    std::set<std::string> read_only;
    std::function<int(MemoryFileSystem&)> change;
  };
  std::unique_ptr<Replacement> output;
  std::string remark;
  const Case cases[] = {
      {"replace a read-only file",
       {"/dosc/BBS/SFNODE.DAT"},
       [&](MemoryFileSystem& d) { return d.BeginReplacement("c:\\bbs\\sfnode.dat", output, remark); }},
      {"replace in a read-only directory",
       {"/dosc/BULL"},
       [&](MemoryFileSystem& d) { return d.BeginReplacement("C:\\BULL\\NEW.BBS", output, remark); }},
      {"replace on a write-protected disk",
       {"/"},
       [&](MemoryFileSystem& d) { return d.BeginReplacement("C:\\BULL\\NEW.BBS", output, remark); }},
      {"erase a read-only file",
       {"/dosc/BBS/SFNODE.DAT"},
       [](MemoryFileSystem& d) { return d.Erase("C:\\BBS\\SFNODE.DAT"); }},
      {"erase in a read-only directory",
       {"/dosc/BBS"},
       [](MemoryFileSystem& d) { return d.Erase("C:\\BBS\\SFNODE.DAT"); }},
      {"commit over a file made read-only meanwhile",
       {},
       [&](MemoryFileSystem& d) {
         std::unique_ptr<Replacement> file;
         if (int error = d.BeginReplacement("C:\\BBS\\SFNODE.DAT", file, remark); error != kDosOk) return error;
         // The replacement has begun while the file could still be changed, so the refusal comes
         // from the rename at the end. This is why the step must be kReplacing.
         d.ReadOnly.insert("/dosc/BBS/SFNODE.DAT");
         CommitStep failed{};
         int error = file->Commit(failed);
         EXPECT_EQ(failed, CommitStep::kReplacing);
         return error;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    disk.ReadOnly = c.read_only;
    auto files_before = disk.Files;
    output.reset();
    EXPECT_EQ(c.change(disk), kDosAccessDenied);
    // In the commit case the local replacement is destroyed before this line, so an equal map also
    // shows that its temporary file is gone.
    EXPECT_EQ(disk.Files, files_before);
    EXPECT_EQ(output, nullptr);
    // Reading is still allowed.
    EXPECT_EQ(ReadAll(disk, "C:\\BBS\\SFNODE.DAT"), "node");
  }
}

TEST(MemoryFileSystem, DiskCapacityRefusesWholeWrites) {
  MemoryFileSystem disk = TestDisk();  // 7 bytes in use
  // With 7 bytes in use, 5 are free. "abc" takes 3 and leaves 2, so "def" is refused as a whole
  // and none of it is kept; "de" then fits exactly, and a single "f" no longer does.
  disk.DiskCapacity = 12;
  std::unique_ptr<Replacement> file;
  std::string remark;
  ASSERT_EQ(disk.BeginReplacement("C:\\BULL\\A.BBS", file, remark), kDosOk);
  EXPECT_EQ(file->Write("abc"), kDosOk);
  EXPECT_EQ(file->Write("def"), kDosDiskWrite);
  EXPECT_EQ(file->Write("de"), kDosOk);
  EXPECT_EQ(file->Write("f"), kDosDiskWrite);
  CommitStep failed{};
  // Refused writes do not spoil the replacement: what was accepted before and after them is
  // committed.
  EXPECT_EQ(file->Commit(failed), kDosOk);
  EXPECT_EQ(disk.Files.at("/dosc/BULL/A.BBS"), "abcde");

  // The replaced file's bytes count until the rename gives them back.
  disk.DiskCapacity = 14;
  ASSERT_EQ(disk.BeginReplacement("C:\\BULL\\a.bbs", file, remark), kDosOk);
  // 7 + 5 = 12 bytes are in use, so 2 of the 14 are free. Five bytes are too many, even though
  // replacing the old five would bring the total back to 12; two fit.
  EXPECT_EQ(file->Write("vwxyz"), kDosDiskWrite);
  EXPECT_EQ(file->Write("vw"), kDosOk);
  EXPECT_EQ(file->Commit(failed), kDosOk);
  EXPECT_EQ(disk.Files.at("/dosc/BULL/A.BBS"), "vw");
}

// A reader opened before a replacement, the target and the temporary file are looked at side by
// side, before and after the commit.
TEST(MemoryFileSystem, ReadersKeepTheirContentAndTheTargetStaysUntilTheCommit) {
  MemoryFileSystem disk = TestDisk();
  std::unique_ptr<InputFile> input;
  ASSERT_EQ(disk.OpenForReading("C:\\BBS\\SFNODE.DAT", input), kDosOk);
  std::unique_ptr<Replacement> output;
  std::string remark;
  ASSERT_EQ(disk.BeginReplacement("C:\\BBS\\SFNODE.DAT", output, remark), kDosOk);
  EXPECT_EQ(output->Write("half"), kDosOk);
  // Written bytes are on the disk at once under the temporary name, not held back until the
  // commit.
  EXPECT_EQ(disk.Files.at("/dosc/BBS/" + kFirstTemporary), "half");
  EXPECT_EQ(disk.Files.at("/dosc/BBS/SFNODE.DAT"), "node");
  EXPECT_EQ(disk.OpenFiles, 2);
  CommitStep failed{};
  EXPECT_EQ(output->Commit(failed), kDosOk);

  char buffer[16];
  size_t got = 0;
  EXPECT_EQ(input->Read(buffer, sizeof buffer, got), kDosOk);
  // The reader was opened before the commit and had read nothing yet, but it still gets "node": an
  // open file stays with its content when its name passes to another.
  EXPECT_EQ(std::string(buffer, got), "node");

  // A replacement destroyed without a commit takes its temporary file with it.
  ASSERT_EQ(disk.BeginReplacement("C:\\BBS\\SFNODE.DAT", output, remark), kDosOk);
  EXPECT_EQ(output->Write("lost"), kDosOk);
  input.reset();
  output.reset();
  // Destroying an open input closes it, and destroying an uncommitted replacement does too, so
  // neither needs a call to Close for the count to return to zero.
  EXPECT_EQ(disk.OpenFiles, 0);
  EXPECT_EQ(disk.Files.at("/dosc/BBS/SFNODE.DAT"), "half");
  // The two files of TestDisk; a third would be the abandoned temporary file.
  EXPECT_EQ(disk.Files.size(), 2u);
}

TEST(MemoryFileSystem, ReadChunkShortensReads) {
  MemoryFileSystem disk = TestDisk();
  disk.AddFile("/dosc/DATA", "abcdefghij");
  // Caps what one read delivers at 4 bytes, although the buffer has room for 16. Ten bytes come as
  // 4, 4 and 2, then an empty read marks the end, so callers must not take a short read for the
  // end.
  disk.ReadChunk = 4;
  std::unique_ptr<InputFile> file;
  ASSERT_EQ(disk.OpenForReading("C:\\DATA", file), kDosOk);
  char buffer[16];
  std::vector<std::string> reads;
  size_t got = 0;
  do {
    ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
    reads.emplace_back(buffer, got);
  } while (got > 0);
  EXPECT_EQ(reads, (std::vector<std::string>{"abcd", "efgh", "ij", ""}));
  // A smaller buffer than the chunk is filled.
  ASSERT_EQ(disk.OpenForReading("C:\\DATA", file), kDosOk);
  EXPECT_EQ(file->Read(buffer, 3, got), kDosOk);
  EXPECT_EQ(got, 3u);
  // Reads at offsets alike, which leave Read's position.
  const std::pair<uint64_t, std::string> reads_at[] = {{6, "ghij"}, {0, "abcd"}, {8, "ij"}, {10, ""}, {1ull << 40, ""}};
  // At offset 6 four bytes are left and all are given; offset 0 is cut to the chunk; offset 8 has
  // two left. At the end and far beyond it the read succeeds with no bytes.
  for (const auto& [offset, bytes] : reads_at) {
    SCOPED_TRACE(offset);
    ASSERT_EQ(file->ReadAt(offset, buffer, sizeof buffer, got, nullptr), kDosOk);
    EXPECT_EQ(std::string(buffer, got), bytes);
  }
  // The read of 3 bytes left the position at 3, and the five reads at offsets did not move it, so
  // this one gives "defg".
  EXPECT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_EQ(std::string(buffer, got), "defg");
}

TEST(MemoryFileSystem, SizeIsTheFilesBytesAndNoOperation) {
  MemoryFileSystem disk = TestDisk();
  disk.AddFile("/dosc/LOG", "abcdefghij");
  std::unique_ptr<InputFile> file;
  ASSERT_EQ(disk.OpenForReading("C:\\LOG", file), kDosOk);
  // Remembered after the open, so that the comparison below covers the call to Size alone: it is
  // not counted and cannot be hit by FailOperationNumber.
  const long operations = disk.Operations;
  uint64_t size = 0;
  ASSERT_EQ(file->Size(size), kDosOk);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(disk.Operations, operations);
  ASSERT_EQ(file->Close(), kDosOk);
  EXPECT_EQ(file->Size(size), kDosInvalidHandle) << "closed";
}

// Closing an input and committing a replacement both end its use; every call after that, a second
// close or commit included, gives kDosInvalidHandle.
TEST(MemoryFileSystem, ClosedFilesRefuseCalls) {
  MemoryFileSystem disk = TestDisk();
  std::unique_ptr<InputFile> input;
  ASSERT_EQ(disk.OpenForReading("C:\\BBS\\SFNODE.DAT", input), kDosOk);
  EXPECT_EQ(input->Close(), kDosOk);
  char buffer[4];
  size_t got = 0;
  EXPECT_EQ(input->Read(buffer, sizeof buffer, got), kDosInvalidHandle);
  EXPECT_EQ(input->Close(), kDosInvalidHandle);
  std::unique_ptr<Replacement> output;
  std::string remark;
  ASSERT_EQ(disk.BeginReplacement("C:\\BULL\\X", output, remark), kDosOk);
  CommitStep failed{};
  EXPECT_EQ(output->Commit(failed), kDosOk);
  EXPECT_EQ(output->Write("x"), kDosInvalidHandle);
  EXPECT_EQ(output->Commit(failed), kDosInvalidHandle);
  // Committing without a single write is allowed and makes an empty file.
  EXPECT_EQ(disk.Files.at("/dosc/BULL/X"), "");
  EXPECT_EQ(disk.OpenFiles, 0);
}

TEST(MemoryFileSystem, SlowReadsSayThatTheyWaitThenWait) {
  MemoryFileSystem disk = TestDisk();
  disk.AddFile("/dosc/DATA", "abcdefgh");
  std::unique_ptr<InputFile> file;
  ASSERT_EQ(disk.OpenForReading("C:\\DATA", file), kDosOk);
  // A read at a slow offset says that it waits, then waits; Read's position counts as its offset.
  disk.SlowReadOffsets = {4};
  std::vector<std::string> steps;
  // Stands for the wait itself, so the order of the entries in steps shows whether the notice was
  // given before it.
  disk.WhileReading = [&] { steps.push_back("waits"); };
  (void)file->CallBeforeWaiting([&] { steps.push_back("Read's call"); });
  const auto own_call = [&] { steps.push_back("the read's own call"); };
  char buffer[4];
  size_t got = 0;
  ASSERT_EQ(file->ReadAt(0, buffer, sizeof buffer, got, own_call), kDosOk);
  EXPECT_TRUE(steps.empty());
  // The call handed to ReadAt is used in place of the one set on the file by CallBeforeWaiting.
  ASSERT_EQ(file->ReadAt(4, buffer, sizeof buffer, got, own_call), kDosOk);
  EXPECT_EQ(std::string(buffer, got), "efgh");
  EXPECT_EQ(steps, (std::vector<std::string>{"the read's own call", "waits"}));
  steps.clear();
  // The reads at offsets left the position at 0, so this read starts there and does not wait; the
  // next one starts at 4 and does.
  ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_TRUE(steps.empty());
  ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_EQ(std::string(buffer, got), "efgh");
  EXPECT_EQ(steps, (std::vector<std::string>{"Read's call", "waits"}));
  // The call put in place is handed back, to be put back.
  std::function<void()> earlier = file->CallBeforeWaiting(nullptr);
  ASSERT_TRUE(earlier);
  earlier();
  EXPECT_EQ(steps.back(), "Read's call");
}

TEST(MemoryFileSystem, ReadsAtOffsetsFromTwoThreadsAreEachCountedAndCanFail) {
  MemoryFileSystem disk = TestDisk();
  std::string content;
  // The pattern starts anew every 251 bytes, which is not a multiple of 10. No two of the hundred
  // blocks of ten are therefore alike, and a block taken from another block's place would be
  // noticed.
  for (int n = 0; n < 1000; ++n) content += static_cast<char>(n % 251);
  disk.AddFile("/dosc/DATA", content);
  std::unique_ptr<InputFile> file;
  ASSERT_EQ(disk.OpenForReading("C:\\DATA", file), kDosOk);
  const long operations = disk.Operations;
  const ReadsInTurn seen = ReadInTurnOnTwoThreads(*file, content, 10);
  EXPECT_EQ(seen.Wrong, 0);
  // 1000 bytes in blocks of 10 are 100 reads. A count lost between the two threads would make the
  // sum smaller, and a lost log entry would show in the next line.
  EXPECT_EQ(disk.Operations, operations + 100);
  EXPECT_EQ(disk.Events.size(), static_cast<size_t>(disk.Operations));
  EXPECT_EQ(disk.Events.back().Operation, FileOperation::kRead);
  // The one whose number is chosen fails, whichever thread makes it.
  disk.FailOperationNumber = disk.Operations + 7;
  disk.FailError = kInjected;
  EXPECT_EQ(ReadInTurnOnTwoThreads(*file, content, 10).Wrong, 1);
  // A stream has no offsets.
  disk.AddFile("/dosc/PIPE", "abc");
  disk.Devices.insert("/dosc/PIPE");
  ASSERT_EQ(disk.OpenStreamForReading("C:\\PIPE", file), kDosOk);
  char byte = 0;
  size_t got = 0;
  // The device's content is the same kind of entry as a file's, but opened as a stream it can just
  // be read in order, so an offset is refused even when it is 0.
  EXPECT_EQ(file->ReadAt(0, &byte, 1, got, nullptr), kDosInvalidHandle);
  uint64_t size = 1;
  EXPECT_EQ(file->Size(size), kDosInvalidHandle) << "nor a size";
}

// After a device's content is used up, the next read can end in three ways, and each block
// arranges one: with neither a waiting call nor silence set it is the end, with WhileWaiting set a
// signal interrupts it, and with SilenceRunsOut set it is a device read fault.
TEST(MemoryFileSystem, DeviceIsRefusedAsAFileAndWaitsAsAStream) {
  MemoryFileSystem disk = TestDisk();
  disk.AddFile("/dosc/PIPE", "abc");
  disk.Devices.insert("/dosc/PIPE");
  std::unique_ptr<InputFile> file;
  EXPECT_EQ(disk.OpenForReading("C:\\PIPE", file), kDosAccessDenied);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(disk.OpenFiles, 0);

  char buffer[16];
  size_t got = 0;
  {
    SCOPED_TRACE("its writer closes it: the content, then the end");
    ASSERT_EQ(disk.OpenStreamForReading("C:\\PIPE", file), kDosOk);
    EXPECT_FALSE(file->IsPlainFile());
    ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
    EXPECT_EQ(std::string(buffer, got), "abc");
    ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
    EXPECT_EQ(got, 0u);
  }
  {
    SCOPED_TRACE("its writer pauses: a signal during the wait gives up");
    int waits = 0;
    // The lambda refers to a variable of this block, so it must be replaced before a later stream
    // waits; the next block does that first.
    disk.WhileWaiting = [&] { ++waits; };
    ASSERT_EQ(disk.OpenStreamForReading("C:\\PIPE", file), kDosOk);
    ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
    EXPECT_EQ(waits, 0) << "no wait while bytes are there";
    EXPECT_EQ(file->Read(buffer, sizeof buffer, got), kDosInterrupted);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(waits, 1);
  }
  {
    SCOPED_TRACE("its writer stays silent past the wait: a device read fault");
    int waits = 0;
    disk.WhileWaiting = nullptr;
    disk.SilenceRunsOut = true;
    std::string remark;
    // The 30 is the bound on silence for this stream, and the check of SilenceBounds below shows
    // that it reached the wait.
    ASSERT_EQ(disk.OpenStreamForReading("C:\\PIPE", 30, file, remark), kDosOk);
    file->CallBeforeWaiting([&waits] { ++waits; });
    ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
    EXPECT_EQ(file->Read(buffer, sizeof buffer, got), kDosDeviceReadFault);
    EXPECT_EQ(got, 0u);
    // The notice is given once, before the read that waits; the read that found bytes gave none.
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(disk.SilenceBounds.back(), 30);
    disk.SilenceRunsOut = false;
  }
  // A plain file never waits, and opens either way.
  disk.AddFile("/dosc/DATA", "x");
  // A stream open accepts a plain file too, and its second read gives the end at once, with no
  // bytes and no error.
  ASSERT_EQ(disk.OpenStreamForReading("C:\\DATA", file), kDosOk);
  ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
  ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_EQ(got, 0u);
}

}  // namespace
