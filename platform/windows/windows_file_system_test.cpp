#include "platform/windows/windows_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos_error.h"
#include "platform/memory/reads_in_turn.h"
#include "platform/temporary_name.h"
#include "platform/windows/console_events.h"
#include "platform/windows/windows_text.h"

namespace {

// A fresh directory under the temporary folder, current while the test runs and mapped to drive
// K: in the file system under test.
class WindowsFileSystemTest : public testing::Test {
 protected:
  // A failed ASSERT here leaves SetUp at once; the test body is then skipped, but TearDown still
  // runs.
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    // With the process id this counter makes the directory name unique: process 4120 gets
    // "korval-windows-4120-1", then "-2", so test programs running side by side don't share a
    // directory.
    static int made = 0;
    Root = std::wstring(temp) + L"korval-windows-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++made);
    ASSERT_TRUE(CreateDirectoryW(Root.c_str(), nullptr));
    wchar_t current[MAX_PATH + 1];
    GetCurrentDirectoryW(MAX_PATH + 1, current);
    // Taken before the change into Root, because TearDown must have somewhere else to go back to.
    Started = current;
    ASSERT_TRUE(SetCurrentDirectoryW(Root.c_str()));
    DriveMap drives;
    // Roots is indexed by letter counted from A, so K is entry 10, and it takes UTF-8 text.
    drives.Roots['K' - 'A'] = Utf8FromWide(Root);
    Disk = std::make_unique<WindowsFileSystem>(drives);
  }

  void TearDown() override {
    // Leaves Root first: Windows doesn't remove a directory while it is a process's current one.
    SetCurrentDirectoryW(Started.c_str());
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Root, ignored)) {
      // Windows refuses to delete a read-only file, and a test may have left one, so the
      // attributes are reset before the removal.
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(Root, ignored);
  }

  std::wstring At(const std::wstring& name) const { return Root + L"\\" + name; }

  // CREATE_ALWAYS empties a file that exists already. A failed ASSERT returns only from this
  // helper; the test itself goes on.
  void Put(const std::wstring& name, const std::string& bytes) {
    const HANDLE file = CreateFileW(At(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
  }

  // A file that cannot be opened, for whatever reason, gives "(missing)", which no test writes as
  // content. Sharing only reading makes the open fail while another handle has the file open for
  // writing.
  std::string Get(const std::wstring& name) {
    const HANDLE file =
        CreateFileW(At(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(missing)";
    std::string bytes;
    char buffer[1 << 16];
    // `got` starts at 1 only to enter the loop; at the end of the file ReadFile succeeds with 0
    // bytes, which ends it.
    for (DWORD got = 1; got != 0;) {
      if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) break;
      bytes.append(buffer, got);
    }
    CloseHandle(file);
    return bytes;
  }

  void MakeDirectory(const std::wstring& name) { ASSERT_TRUE(CreateDirectoryW(At(name).c_str(), nullptr)); }

  // The names in the directory as Windows spells them, sorted, each followed by a blank.
  std::string Names(const std::wstring& directory = L"") {
    // Nothing is sorted here: the order is the one ListDirectory gives, and the expected strings
    // in the tests depend on it.
    std::string names;
    std::vector<std::string> listed;
    // An empty argument stands for Root. EXPECT is used because ASSERT cannot stand in a function
    // that returns a value.
    EXPECT_EQ(Disk->ListDirectory(Utf8FromWide(directory.empty() ? Root : At(directory)), listed), 0);
    for (const std::string& name : listed) names += Utf8FromWide(WidePath(name)) + " ";
    return names;
  }

  // Replaces the file (or makes it) with `bytes`; `remark` gets the file system's remark.
  int WriteFileNamed(std::string_view path, std::string_view bytes, std::string* remark = nullptr) {
    // Goes through the whole sequence of begin, write and commit. The first error is returned at
    // once, and the replacement is then destroyed without having been committed.
    std::unique_ptr<Replacement> file;
    std::string said;
    if (int error = Disk->BeginReplacement(path, file, said); error != kDosOk) return error;
    // Handed over before the write, so the caller has the remark even when Write or Commit fails.
    if (remark != nullptr) *remark = said;
    if (int error = file->Write(bytes); error != kDosOk) return error;
    CommitStep failed{};
    return file->Commit(failed);
  }

  // The temporary files left in a directory.
  std::string Leftovers(const std::wstring& directory = L"") {
    std::string found;
    for (const std::string& name : Split(Names(directory))) {
      if (IsTemporaryName(name)) found += name + " ";
    }
    return found;
  }
  // Takes only text that a blank ends: "A.BBS B.BBS " gives two names, and anything after the last
  // blank is dropped. A name with a blank inside would fall into two parts.
  static std::vector<std::string> Split(const std::string& names) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = names.find(' ', start)) != std::string::npos; start = end + 1) {
      parts.push_back(names.substr(start, end - start));
    }
    return parts;
  }

  // The buffer of 7 bytes forces many reads: a file of 204800 bytes needs at least 29258 of them.
  // The end of the file is a successful Read with `got` at 0, not an error.
  int ReadFileNamed(std::string_view path, std::string& bytes) {
    std::unique_ptr<InputFile> file;
    if (int error = Disk->OpenForReading(path, file); error != kDosOk) return error;
    bytes.clear();
    char buffer[7];
    for (size_t got = 1; got != 0;) {
      if (int error = file->Read(buffer, sizeof buffer, got); error != kDosOk) return error;
      bytes.append(buffer, got);
    }
    return file->Close();
  }

  // The full Windows path of the test's directory, without a backslash at the end; At adds it.
  std::wstring Root;
  std::wstring Started;
  // Made last in SetUp, once the directory that K: stands for exists.
  std::unique_ptr<WindowsFileSystem> Disk;
};

TEST_F(WindowsFileSystemTest, WritesAndReadsThroughTheMappedDriveIgnoringCase) {
  MakeDirectory(L"BBS");
  // 204800 bytes are three full buffers of 64 KiB and 8192 bytes more, so both the full and the
  // partly filled buffer have to reach the disk.
  const std::string big(200 * 1024, 'x');
  EXPECT_EQ(WriteFileNamed("K:\\BBS\\MODEM.BBS", "small\r\n"), 0);
  EXPECT_EQ(WriteFileNamed("k:/bbs/BIG.BBS", big), 0);
  EXPECT_EQ(Get(L"BBS\\MODEM.BBS"), "small\r\n");
  // Compared inside EXPECT_TRUE so that a failure doesn't print 200 KiB of text.
  EXPECT_TRUE(Get(L"BBS\\BIG.BBS") == big);
  std::string read;
  EXPECT_EQ(ReadFileNamed("K:\\bbs\\modem.bbs", read), 0);
  EXPECT_EQ(read, "small\r\n");
  // Without a drive the name is taken from the current directory, which SetUp made the same one as
  // K:.
  EXPECT_EQ(ReadFileNamed("BBS\\Big.Bbs", read), 0);
  EXPECT_EQ(read.size(), big.size());
  EXPECT_TRUE(read == big);
  // Creating an existing file empties it, and the file keeps its name as it is spelled.
  EXPECT_EQ(WriteFileNamed("K:\\BBS\\modem.bbs", "new"), 0);
  // The file was written as "modem.bbs" the second time, yet the listing must still show the first
  // spelling.
  EXPECT_EQ(Names(L"BBS"), "BIG.BBS MODEM.BBS ");
  EXPECT_EQ(Get(L"BBS\\MODEM.BBS"), "new");
}

TEST_F(WindowsFileSystemTest, ReplacementIsWrittenAsideAndKeepsTheTargetsSpelling) {
  Put(L"modem.bbs", "old");
  std::unique_ptr<Replacement> file;
  std::string remark;
  ASSERT_EQ(Disk->BeginReplacement("K:\\MODEM.BBS", file, remark), 0);
  EXPECT_EQ(remark, "");
  ASSERT_EQ(file->Write("new"), 0);
  // Until the commit the old file stands, beside one temporary file of the pattern.
  EXPECT_EQ(Get(L"modem.bbs"), "old");
  const std::vector<std::string> during = Split(Names());
  ASSERT_EQ(during.size(), 2u);
  // "~" sorts after the letters.
  EXPECT_EQ(during[0], "modem.bbs");
  EXPECT_TRUE(IsTemporaryName(during[1])) << during[1];
  CommitStep failed{};
  ASSERT_EQ(file->Commit(failed), 0);
  EXPECT_EQ(Names(), "modem.bbs ");
  EXPECT_EQ(Get(L"modem.bbs"), "new");
  // The move was written through: nothing is left to sync, and nothing fails.
  std::string directory = "stale";
  EXPECT_EQ(Disk->SyncReplacedDirectories(directory), 0);
  EXPECT_EQ(directory, "");
  // A new name is taken as spelled; an abandoned replacement leaves nothing.
  EXPECT_EQ(WriteFileNamed("General.BBS", "fresh"), 0);
  ASSERT_EQ(Disk->BeginReplacement("DOORS.BBS", file, remark), 0);
  ASSERT_EQ(file->Write("never"), 0);
  file->Abandon();
  ASSERT_EQ(Disk->BeginReplacement("doors.bbs", file, remark), 0);
  file.reset();
  EXPECT_EQ(Names(), "General.BBS modem.bbs ");
}

// All 50 replacements aim at the same name and are open at once, so their temporary files can
// exist together only under 50 different names.
TEST_F(WindowsFileSystemTest, TemporaryNamesAreNewEachTime) {
  std::vector<std::unique_ptr<Replacement>> open;
  for (int i = 0; i < 50; ++i) {
    std::string remark;
    // Adds an empty pointer first, which BeginReplacement then fills in place.
    open.emplace_back();
    ASSERT_EQ(Disk->BeginReplacement("MODEM.BBS", open.back(), remark), 0);
  }
  EXPECT_EQ(Split(Leftovers()).size(), 50u);
  // Destroys the replacements uncommitted. MODEM.BBS never existed, so the directory must end up
  // empty.
  open.clear();
  EXPECT_EQ(Names(), "");
}

TEST_F(WindowsFileSystemTest, HardLinkedFileIsReplacedWithARemark) {
  Put(L"MODEM.BBS", "old");
  // Both names now lead to one file with two links, so the remark counts 2 - 1 = 1 other name. The
  // commit puts a new file at MODEM.BBS only; writing into the old file would have changed
  // SHOWN.BBS as well.
  ASSERT_TRUE(CreateHardLinkW(At(L"SHOWN.BBS").c_str(), At(L"MODEM.BBS").c_str(), nullptr));
  std::string remark;
  EXPECT_EQ(WriteFileNamed("MODEM.BBS", "new", &remark), 0);
  EXPECT_EQ(remark, "it has 1 other name(s) (hard links), which keep the previous content");
  EXPECT_EQ(Get(L"MODEM.BBS"), "new");
  EXPECT_EQ(Get(L"SHOWN.BBS"), "old");
}

// Windows has no umask: a file made for a web server's directory takes that directory's
// inheritable access list as any new file does, and is written as any other.
TEST_F(WindowsFileSystemTest, AFileMadeNotWritableByOthersIsMadeAsAnyOther) {
  std::unique_ptr<Replacement> file;
  std::string remark;
  ASSERT_EQ(Disk->BeginReplacement("index.html", NewFileAccess::kNotWritableByOthers, file, remark), 0);
  ASSERT_EQ(file->Write("<html>"), 0);
  CommitStep failed{};
  ASSERT_EQ(file->Commit(failed), 0);
  EXPECT_EQ(Get(L"index.html"), "<html>");
  EXPECT_EQ(remark, "");
}

TEST_F(WindowsFileSystemTest, ReadOnlyFileIsNeitherEmptiedReplacedNorErased) {
  Put(L"MODEM.BBS", "kept");
  ASSERT_TRUE(SetFileAttributesW(At(L"MODEM.BBS").c_str(), FILE_ATTRIBUTE_READONLY));
  std::unique_ptr<Replacement> file;
  std::string remark;
  EXPECT_EQ(Disk->BeginReplacement("modem.bbs", file, remark), kDosAccessDenied);
  EXPECT_EQ(remark, "it is read-only, so it is kept");
  EXPECT_EQ(Disk->Erase("K:\\Modem.Bbs", remark), kDosAccessDenied);
  EXPECT_EQ(remark, "it is read-only, so it is kept");
  // Made read-only while the replacement is written: refused where it would take its place.
  ASSERT_TRUE(SetFileAttributesW(At(L"MODEM.BBS").c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_EQ(Disk->BeginReplacement("modem.bbs", file, remark), 0);
  ASSERT_EQ(file->Write("new"), 0);
  ASSERT_TRUE(SetFileAttributesW(At(L"MODEM.BBS").c_str(), FILE_ATTRIBUTE_READONLY));
  CommitStep failed{};
  EXPECT_EQ(file->Commit(failed), kDosAccessDenied);
  EXPECT_EQ(failed, CommitStep::kReplacing);
  EXPECT_EQ(Get(L"MODEM.BBS"), "kept");
  EXPECT_EQ(Names(), "MODEM.BBS ");
  std::string read;
  EXPECT_EQ(ReadFileNamed("MODEM.BBS", read), 0);
  EXPECT_EQ(read, "kept");
}

TEST_F(WindowsFileSystemTest, ErrorsAreDosNumbersPerCall) {
  MakeDirectory(L"DIR");
  Put(L"FILE.TXT", "x");
  int free_drive = -1;
  for (int drive = 'Z' - 'A'; drive >= 0 && free_drive < 0; --drive) {
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', L'\0'};
    if (drive != 'K' - 'A' && GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) free_drive = drive;
  }
  ASSERT_GE(free_drive, 0) << "every drive letter is in use";
  const std::string no_drive = std::string(1, static_cast<char>('A' + free_drive)) + ":\\SF";
  const std::string too_long = "K:\\" + std::string(300, 'n') + "\\FILE.TXT";
  std::unique_ptr<InputFile> input;
  std::unique_ptr<Replacement> output;
  std::unique_ptr<DirectoryLock> hold;
  std::string remark;
  std::vector<std::string> names;
  struct Case {
    const char* name;
    std::function<int()> call;
    int error;
    const char* remark = "";  // for the opens that say why
  };
  const Case cases[] = {
      {"open a missing file", [&] { return Disk->OpenForReading("NONE.TXT", input); }, kDosFileNotFound},
      {"open in a missing directory", [&] { return Disk->OpenForReading("NODIR\\X.TXT", input); }, kDosPathNotFound},
      {"open a directory", [&] { return Disk->OpenForReading("DIR", input, remark); }, kDosAccessDenied,
       "it is a directory, not a file"},
      {"open a device", [&] { return Disk->OpenForReading("NUL", input, remark); }, kDosAccessDenied,
       "it is a device, not a file"},
      {"open on a drive that is none", [&] { return Disk->OpenForReading(no_drive + "\\SFNODE.DAT", input); },
       kDosInvalidDrive},
      {"open an invalid name", [&] { return Disk->OpenForReading("A<B>.TXT", input); }, kDosPathNotFound},
      {"open a name too long", [&] { return Disk->OpenForReading(too_long, input); }, kDosPathNotFound},
      {"change to a missing directory", [&] { return Disk->ChangeDirectory("K:\\NODIR"); }, kDosPathNotFound},
      {"change to a file", [&] { return Disk->ChangeDirectory("FILE.TXT"); }, kDosPathNotFound},
      {"change to a drive that is none", [&] { return Disk->ChangeDirectory(no_drive); }, kDosInvalidDrive},
      {"replace in a missing directory", [&] { return Disk->BeginReplacement("NODIR\\X.TXT", output, remark); },
       kDosPathNotFound},
      {"replace a directory", [&] { return Disk->BeginReplacement("DIR", output, remark); }, kDosAccessDenied,
       "it is a directory, not a file"},
      {"replace on a drive that is none", [&] { return Disk->BeginReplacement(no_drive + "\\X.BBS", output, remark); },
       kDosInvalidDrive},
      // DOS makes no file whose name is only an extension, as an empty bulletin name gives.
      {"replace a name of only its extension", [&] { return Disk->BeginReplacement(".BBS", output, remark); },
       kDosPathNotFound},
      {"lock a missing directory", [&] { return Disk->LockDirectory("K:\\NODIR", 5, hold); }, kDosPathNotFound},
      {"erase a missing file", [&] { return Disk->Erase("NONE.TXT"); }, kDosFileNotFound},
      {"erase a directory", [&] { return Disk->Erase("DIR", remark); }, kDosAccessDenied,
       "it is a directory, not a file"},
      {"list a missing directory", [&] { return Disk->ListDirectory("NODIR", names); }, kDosPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remark.clear();
    EXPECT_EQ(c.call(), c.error);
    if (*c.remark) {
      EXPECT_EQ(remark, c.remark);
    }
  }
  EXPECT_EQ(Get(L"FILE.TXT"), "x");
}

TEST_F(WindowsFileSystemTest, FileHeldOpenByAnotherProgramIsASharingViolation) {
  Put(L"LOCKED.BBS", "held");
  // Share mode 0 lets nobody else open the file, for reading, writing or deleting, until this
  // handle is closed.
  const HANDLE held = CreateFileW(At(L"LOCKED.BBS").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::unique_ptr<InputFile> input;
  EXPECT_EQ(Disk->OpenForReading("LOCKED.BBS", input), kDosSharingViolation);
  EXPECT_EQ(Disk->Erase("LOCKED.BBS"), kDosSharingViolation);
  // The replacement is written aside and cannot take the held file's place: the file stays.
  EXPECT_NE(WriteFileNamed("LOCKED.BBS", "new"), 0);
  CloseHandle(held);
  EXPECT_EQ(Get(L"LOCKED.BBS"), "held");
  // Shows that the failed replacement took its temporary file away too.
  EXPECT_EQ(Names(), "LOCKED.BBS ");
}

TEST_F(WindowsFileSystemTest, LogIsReadWhileTheHostAppendsToIt) {
  Put(L"CALLERS.LOG", "one\r\n");
  std::unique_ptr<InputFile> input;
  ASSERT_EQ(Disk->OpenForReading("CALLERS.LOG", input), 0);
  // Windows checks sharing in both directions: this open works only if the reader's handle,
  // already open, shares writing, and if the host shares the reading that is going on.
  const HANDLE host = CreateFileW(At(L"CALLERS.LOG").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(host, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(host, "two\r\n", 5, &written, nullptr));
  CloseHandle(host);
  char buffer[64];
  size_t got = 0;
  ASSERT_EQ(input->Read(buffer, sizeof buffer, got), 0);
  // The 5 bytes appended after the open come with the 5 that were there before, so the reader
  // isn't bound to the size the file had when it was opened.
  EXPECT_EQ(std::string(buffer, got), "one\r\ntwo\r\n");
  EXPECT_EQ(input->Close(), 0);
}

TEST_F(WindowsFileSystemTest, HeldStartDirectoryComesBackWhateverItsName) {
  MakeDirectory(L"SF");
  MakeDirectory(L"SF\\LOGS");
  // This name has letters outside code page 437 and a character that takes two UTF-16 units, so no
  // DOS spelling in that code page could lead back to it.
  MakeDirectory(L"\u0141\u00F3d\u017A \U0001F600");
  ASSERT_TRUE(SetCurrentDirectoryW(At(L"\u0141\u00F3d\u017A \U0001F600").c_str()));
  std::unique_ptr<SavedDirectory> start;
  // Held before the first ChangeDirectory, since this is the place to return to.
  ASSERT_EQ(Disk->HoldCurrentDirectory(start), 0);
  // Names match ignoring case; ".." never climbs above the mapped drive's directory.
  ASSERT_EQ(Disk->ChangeDirectory("K:\\sf\\Logs"), 0);
  // From K:\\SF\\LOGS two of the four ".." reach the root of K:, the other two stay there, and SF
  // is then found below it.
  ASSERT_EQ(Disk->ChangeDirectory("..\\..\\..\\..\\SF"), 0);
  Put(L"SF\\HERE", "x");
  std::string read;
  EXPECT_EQ(ReadFileNamed("HERE", read), 0);
  // The drive alone stays in its current directory; its root is "K:\\".
  ASSERT_EQ(Disk->ChangeDirectory("K:"), 0);
  EXPECT_EQ(ReadFileNamed("HERE", read), 0);
  ASSERT_EQ(Disk->ChangeDirectory("K:\\"), 0);
  EXPECT_EQ(ReadFileNamed("SF\\HERE", read), 0);
  ASSERT_EQ(Disk->ReturnToDirectory(*start), 0);
  wchar_t now[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH + 1, now);
  EXPECT_EQ(std::wstring(now), At(L"\u0141\u00F3d\u017A \U0001F600"));
}

TEST_F(WindowsFileSystemTest, SecondLockOfADirectoryIsRefusedOrWaits) {
  MakeDirectory(L"BULL");
  std::unique_ptr<DirectoryLock> first;
  ASSERT_EQ(Disk->LockDirectory("K:\\BULL", 5, first), 0);
  // Another run is another process; a thread of this one stands for it (the lock is the thread's).
  int second = -99;
  // The other case and the backslash at the end must still come to the same lock as "K:\\BULL".
  std::thread other([&] {
    std::unique_ptr<DirectoryLock> lock;
    // With 0 seconds to wait, a lock held elsewhere is refused at once.
    second = Disk->LockDirectory("k:\\bull\\", 0, lock);
  });
  // Joined before `second` is read and before the first lock is released, so the attempt surely
  // ran while the lock was held.
  other.join();
  EXPECT_EQ(second, kDosSharingViolation);
  first.reset();
  // The same attempt on a new thread, now with the lock free. The lock object lives inside the
  // thread because Windows lets only the thread that owns a mutex release it.
  std::thread later([&] {
    std::unique_ptr<DirectoryLock> lock;
    second = Disk->LockDirectory("K:\\BULL", 0, lock);
  });
  later.join();
  EXPECT_EQ(second, 0);
}

// A file this run put in place reads back only as itself: another file put at its name meanwhile
// (by another user) is refused, until the run erases the name.
TEST_F(WindowsFileSystemTest, AFileThisRunWroteIsReadBackOnlyAsItself) {
  MakeDirectory(L"BULL");
  ASSERT_EQ(WriteFileNamed("K:\\BULL\\Temp1.BBS", "ours"), 0);
  std::string bytes;
  ASSERT_EQ(ReadFileNamed("K:\\BULL\\Temp1.BBS", bytes), 0);
  EXPECT_EQ(bytes, "ours");
  // Made while the run's file is still there, so it is another file, then put at its name.
  Put(L"BULL\\THEIRS", "another user's");
  // The name stays the same but now leads to a file with another index, which is how the swap can
  // be noticed.
  ASSERT_TRUE(MoveFileExW(At(L"BULL\\THEIRS").c_str(), At(L"BULL\\Temp1.BBS").c_str(), MOVEFILE_REPLACE_EXISTING));
  std::unique_ptr<InputFile> file;
  EXPECT_EQ(Disk->OpenForReading("K:\\BULL\\Temp1.BBS", file), kDosAccessDenied);
  EXPECT_EQ(Disk->OpenStreamForReading("K:\\BULL\\Temp1.BBS", file), kDosAccessDenied);
  file.reset();
  // Erasing also ends the tie between the name and the run's own file, so the unrelated file put
  // there next opens normally.
  ASSERT_EQ(Disk->Erase("K:\\BULL\\Temp1.BBS"), 0);
  Put(L"BULL\\Temp1.BBS", "the sysop's");
  ASSERT_EQ(ReadFileNamed("K:\\BULL\\Temp1.BBS", bytes), 0);
  EXPECT_EQ(bytes, "the sysop's");
}

// No marks on this system: every directory is looked through for leftovers, as before marks.
TEST_F(WindowsFileSystemTest, EveryDirectoryMayHoldLeftovers) {
  MakeDirectory(L"BULL");
  std::unique_ptr<DirectoryLock> lock;
  ASSERT_EQ(Disk->LockDirectory("K:\\BULL", 0, lock), 0);
  bool may = false;
  EXPECT_EQ(lock->MayHoldLeftovers(may), 0);
  EXPECT_TRUE(may);
  EXPECT_EQ(lock->MarkUnfinished(true), 0);
  EXPECT_EQ(lock->MarkUnfinished(false), 0);
  may = false;
  EXPECT_EQ(lock->MayHoldLeftovers(may), 0);
  EXPECT_TRUE(may);
  std::vector<std::string> names;
  ASSERT_EQ(Disk->ListDirectory("K:\\BULL", names), 0);
  EXPECT_TRUE(names.empty());
  // Nor is a work file recorded: none is ever taken for a leftover.
  Put(L"BULL\\Temp1.BBS", "a work file");
  EXPECT_EQ(lock->RecordWorkFile("Temp1.BBS"), 0);
  bool recorded = true;
  EXPECT_EQ(lock->IsRecordedWorkFile("Temp1.BBS", recorded), 0);
  EXPECT_FALSE(recorded);
}

TEST_F(WindowsFileSystemTest, NamesBeyondAsciiFromFilesAndFromTheEnvironment) {
  // "\x8E" is code page 437's A with diaeresis, as KORVAL.CFG would hold it.
  EXPECT_EQ(WriteFileNamed("\x8Erger.BBS", "cp437"), 0);
  EXPECT_EQ(Get(L"\u00C4rger.BBS"), "cp437");
  // A directory named beyond code page 437, as SFPATH would give it (UTF-8).
  MakeDirectory(L"\u0141\u00F3d\u017A");
  // A full Windows path in UTF-8, not a DOS path on K:.
  const std::string utf8 = Utf8FromWide(Root + L"\\\u0141\u00F3d\u017A");
  ASSERT_EQ(Disk->ChangeDirectory(utf8), 0);
  EXPECT_EQ(WriteFileNamed("NODE.DAT", "node"), 0);
  EXPECT_EQ(Get(L"\u0141\u00F3d\u017A\\NODE.DAT"), "node");
  // Listed names come back to the same files.
  std::vector<std::string> names;
  ASSERT_EQ(Disk->ListDirectory("K:\\", names), 0);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "\x8Erger.BBS");
  // Letters that code page 437 lacks make this name come back in UTF-8, while the one above comes
  // back as a single byte per letter. The literal is split before the "d", which would otherwise
  // be read as another hex digit of "\xB3".
  EXPECT_EQ(names[1],
            "\xC5\x81\xC3\xB3"
            "d\xC5\xBA");
  std::string read;
  EXPECT_EQ(ReadFileNamed("K:\\" + names[0], read), 0);
  EXPECT_EQ(read, "cp437");
}

// Writes `bytes` into the pipe's server end and reads them from the stream at its other end.
void ExpectPassedThrough(HANDLE server, InputFile& stream, const std::string& bytes) {
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(server, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  char buffer[64];
  size_t got = 0;
  ASSERT_EQ(stream.Read(buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), bytes);
}

TEST_F(WindowsFileSystemTest, StreamFromAPipeWaitsForBytesUntilCtrlC) {
  ClearConsoleEvents();
  const std::wstring name = L"\\\\.\\pipe\\korval-test-" + std::to_wstring(GetCurrentProcessId());
  // A fresh instance takes one reader: one pipe for the plain open that must refuse it, one for
  // the stream.
  const auto make_pipe = [](const std::wstring& pipe) {
    return CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  };
  const HANDLE refused = make_pipe(name + L"-plain");
  ASSERT_NE(refused, INVALID_HANDLE_VALUE);
  std::unique_ptr<InputFile> plain;
  EXPECT_EQ(Disk->OpenForReading(Utf8FromWide(name + L"-plain"), plain), kDosAccessDenied);
  CloseHandle(refused);
  const HANDLE server = make_pipe(name);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::unique_ptr<InputFile> stream;
  ASSERT_EQ(Disk->OpenStreamForReading(Utf8FromWide(name), stream), 0);
  EXPECT_FALSE(stream->IsPlainFile()) << "its reads may wait until Ctrl-C";
  {
    char byte = 0;
    size_t none = 0;
    EXPECT_EQ(stream->ReadAt(0, &byte, 1, none, nullptr), kDosInvalidHandle) << "a pipe has no offsets";
    uint64_t size = 1;
    EXPECT_EQ(stream->Size(size), kDosInvalidHandle) << "nor a size";
  }
  ASSERT_FALSE(ConnectNamedPipe(server, nullptr));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_CONNECTED));
  ExpectPassedThrough(server, *stream, "NODE 1\r\n");
  char buffer[64];
  size_t got = 0;
  // Nothing comes: the wait lasts until Ctrl-C.
  std::thread press([] {
    Sleep(100);
    NoteConsoleEvent(CTRL_C_EVENT);
  });
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, got), kDosInterrupted);
  EXPECT_EQ(got, 0u);
  press.join();
  EXPECT_EQ(PendingStopCode(), 255);
  ClearConsoleEvents();
  // The writer's last bytes, then its end.
  ExpectPassedThrough(server, *stream, "NODE 2\r\n");
  CloseHandle(server);
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(stream->Close(), 0);
}

// A pipe that sends nothing for the most silent seconds given ends the read with a device read
// fault; what it sent before is read.
TEST_F(WindowsFileSystemTest, StreamFromASilentPipeGivesUpAfterItsSeconds) {
  ClearConsoleEvents();
  const std::wstring name = L"\\\\.\\pipe\\korval-silent-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE server =
      CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::unique_ptr<InputFile> stream;
  std::string remark;
  ASSERT_EQ(Disk->OpenStreamForReading(Utf8FromWide(name), 1, stream, remark), 0);
  ExpectPassedThrough(server, *stream, "NODE 1\r\n");
  char buffer[64];
  size_t got = 0;
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, got), kDosDeviceReadFault);
  EXPECT_EQ(got, 0u);
  EXPECT_GE(GetTickCount64() - start, 900u);
  EXPECT_EQ(stream->Close(), 0);
  CloseHandle(server);
}

TEST_F(WindowsFileSystemTest, StreamFromAFileReadsItWhole) {
  ClearConsoleEvents();
  std::string log;
  // The lines come to 268890 bytes, so the buffer of 4096 needs at least 66 reads.
  for (int line = 0; line < 20000; ++line) log += "CALLER " + std::to_string(line) + "\r\n";
  Put(L"CALLERS.LOG", log);
  std::unique_ptr<InputFile> stream;
  ASSERT_EQ(Disk->OpenStreamForReading("k:\\callers.log", stream), 0);
  // The same open call that gave a waiting stream for the pipe must recognise a file on the disk.
  EXPECT_TRUE(stream->IsPlainFile());
  std::string read;
  char buffer[4096];
  for (size_t got = 1; got != 0;) {
    ASSERT_EQ(stream->Read(buffer, sizeof buffer, got), 0);
    read.append(buffer, got);
  }
  // Compared first, because a difference in size is printed as two numbers.
  EXPECT_EQ(read.size(), log.size());
  EXPECT_TRUE(read == log);
  std::unique_ptr<InputFile> missing;
  EXPECT_EQ(Disk->OpenStreamForReading("NONE.LOG", missing), kDosFileNotFound);
  MakeDirectory(L"LOGS");
  EXPECT_EQ(Disk->OpenStreamForReading("LOGS", missing), kDosAccessDenied);
}

TEST_F(WindowsFileSystemTest, PlainFileReadsAtOffsetsFromTwoThreadsAtOnce) {
  ClearConsoleEvents();
  std::string content(1 << 20, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  Put(L"CALLERS.LOG", content);
  for (bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "opened as a stream" : "opened as a file");
    std::unique_ptr<InputFile> file;
    ASSERT_EQ(
        stream ? Disk->OpenStreamForReading("K:\\CALLERS.LOG", file) : Disk->OpenForReading("K:\\CALLERS.LOG", file),
        kDosOk);
    std::vector<char> buffer(100);
    size_t got = 0;
    const uint64_t size = content.size();
    const std::pair<uint64_t, size_t> reads[] = {{12345, 100}, {size - 10, 10}, {size, 0}, {size + 1000, 0}};
    for (const auto& [offset, bytes] : reads) {
      SCOPED_TRACE(offset);
      ASSERT_EQ(file->ReadAt(offset, buffer.data(), buffer.size(), got, nullptr), kDosOk);
      ASSERT_EQ(got, bytes);
      EXPECT_EQ(std::string(buffer.data(), got), content.substr(std::min<uint64_t>(offset, size), bytes));
    }
    // Blocks of 64 KiB in turn by two threads; a read that may wait says so on its own thread.
    const ReadsInTurn seen = ReadInTurnOnTwoThreads(*file, content, 64 * 1024);
    EXPECT_EQ(seen.Wrong, 0);
    EXPECT_EQ(seen.WaitsElsewhere, 0);
    uint64_t size_now = 0;
    ASSERT_EQ(file->Size(size_now), kDosOk);
    EXPECT_EQ(size_now, size);
    EXPECT_EQ(file->Close(), kDosOk);
    EXPECT_EQ(file->Size(size_now), kDosInvalidHandle) << "closed";
  }
}

}  // namespace
