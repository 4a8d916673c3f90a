#include "platform/posix/posix_file_system.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/dos_error.h"
#include "platform/posix/signal_flags.h"
#include "platform/posix/test_real_files.h"
#include "platform/posix/test_temp_directory.h"
#include "platform/temporary_name.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(FileSystem& files, std::string_view path, size_t block = 64 * 1024) {
  std::unique_ptr<InputFile> file;
  EXPECT_EQ(files.OpenForReading(path, file), kDosOk) << path;
  if (!file) return "<not opened>";
  std::string content;
  std::vector<char> buffer(block);
  size_t got = 0;
  while (file->Read(buffer.data(), buffer.size(), got) == kDosOk && got > 0) content.append(buffer.data(), got);
  EXPECT_EQ(file->Close(), kDosOk);
  return content;
}

// Writes `content` in place of the file at `path`; returns a DOS error number.
// A fresh temporary directory holding drive C's root, "dosc"; the current directory is restored
// and the directory removed afterwards.
class PosixFileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    Start = fs::current_path();
    DriveC = Top.Path / "dosc";
    fs::create_directories(DriveC / "BBS" / "Logs");
    fs::create_directories(DriveC / "Bull");
    WriteRealFile(DriveC / "BBS" / "SFNODE.DAT", "node");
    WriteRealFile(DriveC / "BBS" / "Logs" / "Callers.Log", "log");
  }
  void TearDown() override { fs::current_path(Start); }

  DriveMap Drives() const {
    DriveMap drives;
    drives.Roots['C' - 'A'] = DriveC.string();
    return drives;
  }

  // Under /tmp whatever TMPDIR says: the tests that run a child as the user nobody need a top that
  // user can reach.
  ScopedTempDir Top{"korval-fs", "/tmp"};
  fs::path Start;
  fs::path DriveC;
};

TEST_F(PosixFileSystemTest, NamesMatchIgnoringCase) {
  PosixFileSystem disk(Drives());
  EXPECT_EQ(ReadAll(disk, "c:\\bbs\\sfnode.dat"), "node");
  EXPECT_EQ(ReadAll(disk, "C:/BBS/LOGS/CALLERS.LOG"), "log");

  // An existing file of another case is the one replaced, and it keeps its name.
  ASSERT_EQ(Replace(disk, "C:\\bbs\\SfNode.Dat", "new"), kDosOk);
  EXPECT_EQ(RealNames(DriveC / "BBS"), (std::vector<std::string>{"Logs", "SFNODE.DAT"}));
  EXPECT_EQ(ReadRealFile(DriveC / "BBS" / "SFNODE.DAT"), "new");
  WriteRealFile(DriveC / "Bull" / "general.clr", "old");
  ASSERT_EQ(Replace(disk, "C:\\BULL\\GENERAL.CLR", "newer"), kDosOk);
  EXPECT_EQ(RealNames(DriveC / "Bull"), (std::vector<std::string>{"general.clr"}));
  EXPECT_EQ(ReadRealFile(DriveC / "Bull" / "general.clr"), "newer");

  // A new file gets the name as spelled.
  ASSERT_EQ(Replace(disk, "C:\\BULL\\Modem.Bbs", ""), kDosOk);
  EXPECT_EQ(RealNames(DriveC / "Bull"), (std::vector<std::string>{"Modem.Bbs", "general.clr"}));

  EXPECT_EQ(disk.Erase("c:\\bull\\MODEM.BBS"), kDosOk);
  EXPECT_EQ(RealNames(DriveC / "Bull"), (std::vector<std::string>{"general.clr"}));
}

// The temporary file: a new name of the pattern in the target's directory, open to no one else
// while it is written, gone after the commit or the abandon.
TEST_F(PosixFileSystemTest, ReplacementWritesAPrivateTemporaryFileBesideTheTarget) {
  PosixFileSystem disk(Drives());
  WriteRealFile(DriveC / "Bull" / "MODEM.BBS", "old");
  std::set<std::string> names_seen;
  for (int run = 0; run < 20; ++run) {
    std::unique_ptr<Replacement> file;
    std::string remark;
    ASSERT_EQ(disk.BeginReplacement("C:\\BULL\\MODEM.BBS", file, remark), kDosOk);
    std::vector<std::string> names = RealNames(DriveC / "Bull");
    ASSERT_EQ(names.size(), 2u);
    const std::string temporary = names[0] == "MODEM.BBS" ? names[1] : names[0];
    EXPECT_TRUE(IsTemporaryName(temporary)) << temporary;
    names_seen.insert(temporary);
    struct stat status {};
    ASSERT_EQ(stat((DriveC / "Bull" / temporary).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(file->Write("run " + std::to_string(run)), kDosOk);
    EXPECT_EQ(ReadRealFile(DriveC / "Bull" / "MODEM.BBS"), run == 0 ? "old" : "run " + std::to_string(run - 1));
    if (run % 2 == 0) {
      CommitStep failed{};
      ASSERT_EQ(file->Commit(failed), kDosOk);
      EXPECT_EQ(file->Write("late"), kDosInvalidHandle);
    } else {
      file->Abandon();
      WriteRealFile(DriveC / "Bull" / "MODEM.BBS", "run " + std::to_string(run));
    }
    EXPECT_EQ(RealNames(DriveC / "Bull"), (std::vector<std::string>{"MODEM.BBS"}));
  }
  // Twenty draws of 36^5 names: a repeat would point at a fixed sequence.
  EXPECT_EQ(names_seen.size(), 20u);
}

TEST_F(PosixFileSystemTest, DriveLettersAndCurrentDirectory) {
  fs::create_directories(Top.Path / "elsewhere");
  fs::current_path(Top.Path / "elsewhere");
  PosixFileSystem disk(Drives());
  std::unique_ptr<SavedDirectory> start;
  ASSERT_EQ(disk.HoldCurrentDirectory(start), kDosOk);

  EXPECT_EQ(disk.ChangeDirectory("c:"), kDosOk);
  EXPECT_EQ(fs::current_path(), DriveC);

  EXPECT_EQ(disk.ChangeDirectory("C:\\BBS\\"), kDosOk);
  EXPECT_EQ(ReadAll(disk, "SFNODE.DAT"), "node");
  EXPECT_EQ(ReadAll(disk, "logs\\callers.log"), "log");
  EXPECT_EQ(ReadAll(disk, "\\bbs\\sfnode.dat"), "node");
  EXPECT_EQ(disk.ChangeDirectory("C:"), kDosOk);
  EXPECT_EQ(fs::current_path(), DriveC / "BBS");
  std::vector<std::string> names;
  EXPECT_EQ(disk.ListDirectory("", names), kDosOk);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Logs", "SFNODE.DAT"}));
  EXPECT_EQ(disk.ListDirectory("C:\\", names), kDosOk);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"BBS", "Bull"}));

  EXPECT_EQ(disk.ReturnToDirectory(*start), kDosOk);
  EXPECT_EQ(fs::current_path(), Top.Path / "elsewhere");
}

// A POSIX name may hold a backslash, which a DOS path takes for a separator: the way back must
// not depend on the start directory's name, nor on its being readable.
TEST_F(PosixFileSystemTest, TheWayBackToAStartDirectoryWithABackslash) {
  const fs::path start_directory = Top.Path / "a\\b";
  fs::create_directories(start_directory);
  for (bool readable : {true, false}) {
    SCOPED_TRACE(readable ? "readable" : "not readable");
    fs::permissions(start_directory, readable ? fs::perms::owner_all : fs::perms::owner_exec);
    fs::current_path(start_directory);
    PosixFileSystem disk(Drives());
    std::unique_ptr<SavedDirectory> start;
    ASSERT_EQ(disk.HoldCurrentDirectory(start), kDosOk);
    ASSERT_EQ(disk.ChangeDirectory("C:\\BBS"), kDosOk);
    EXPECT_EQ(disk.ReturnToDirectory(*start), kDosOk);
    EXPECT_EQ(fs::current_path(), start_directory);
  }
  fs::permissions(start_directory, fs::perms::owner_all);
}

TEST_F(PosixFileSystemTest, DriveRootReachedThroughASymbolicLink) {
  fs::create_directory_symlink(DriveC, Top.Path / "link");
  DriveMap drives;
  drives.Roots['C' - 'A'] = (Top.Path / "link").string() + "/";
  PosixFileSystem disk(drives);
  ASSERT_EQ(disk.ChangeDirectory("C:\\BBS"), kDosOk);
  // getcwd names the real directory; the drive is still recognised, so ".." stops at its root.
  EXPECT_EQ(disk.ChangeDirectory("..\\..\\.."), kDosOk);
  EXPECT_EQ(fs::current_path(), DriveC);
}

TEST_F(PosixFileSystemTest, Errors) {
  WriteRealFile(Top.Path / "plain", "x");
  struct Case {
    const char* name;
    std::function<int(FileSystem&)> operation;
    int error;
  };
  std::unique_ptr<InputFile> input;
  std::unique_ptr<Replacement> output;
  std::string remark;
  std::unique_ptr<DirectoryLock> lock;
  std::vector<std::string> names;
  const Case cases[] = {
      {"open a missing file", [&](FileSystem& d) { return d.OpenForReading("C:\\BBS\\NONE.DAT", input); },
       kDosFileNotFound},
      {"open in a missing directory", [&](FileSystem& d) { return d.OpenForReading("C:\\NONE\\SFNODE.DAT", input); },
       kDosPathNotFound},
      {"open through a file", [&](FileSystem& d) { return d.OpenForReading("C:\\BBS\\SFNODE.DAT\\X", input); },
       kDosPathNotFound},
      {"open a directory", [&](FileSystem& d) { return d.OpenForReading("C:\\BBS\\LOGS", input); }, kDosAccessDenied},
      {"open on an unmapped drive", [&](FileSystem& d) { return d.OpenForReading("D:\\SFNODE.DAT", input); },
       kDosInvalidDrive},
      {"replace where a directory stands",
       [&](FileSystem& d) { return d.BeginReplacement("C:\\BULL", output, remark); }, kDosAccessDenied},
      {"replace in a missing directory",
       [&](FileSystem& d) { return d.BeginReplacement("C:\\NONE\\X.BBS", output, remark); }, kDosPathNotFound},
      {"replace through a file",
       [&](FileSystem& d) { return d.BeginReplacement("C:\\BBS\\SFNODE.DAT\\X", output, remark); }, kDosPathNotFound},
      {"replace on an unmapped drive", [&](FileSystem& d) { return d.BeginReplacement("z:X.BBS", output, remark); },
       kDosInvalidDrive},
      {"replace a device", [&](FileSystem& d) { return d.BeginReplacement("/dev/null", output, remark); },
       kDosAccessDenied},
      // DOS makes no file whose name is only an extension, as an empty bulletin name gives.
      {"replace a name of only its extension",
       [&](FileSystem& d) { return d.BeginReplacement("C:\\BULL\\.BBS", output, remark); }, kDosPathNotFound},
      {"lock a missing directory", [&](FileSystem& d) { return d.LockDirectory("C:\\NONE", 5, lock); },
       kDosPathNotFound},
      {"lock a file", [&](FileSystem& d) { return d.LockDirectory("C:\\BBS\\SFNODE.DAT", 5, lock); }, kDosPathNotFound},
      {"change to a missing directory", [](FileSystem& d) { return d.ChangeDirectory("C:\\NONE"); }, kDosPathNotFound},
      {"change to a file", [&](FileSystem& d) { return d.ChangeDirectory((Top.Path / "plain").string()); },
       kDosPathNotFound},
      {"change to an unmapped drive", [](FileSystem& d) { return d.ChangeDirectory("Q:\\"); }, kDosInvalidDrive},
      {"erase a missing file", [](FileSystem& d) { return d.Erase("C:\\BULL\\NONE.BBS"); }, kDosFileNotFound},
      {"erase a directory", [](FileSystem& d) { return d.Erase("C:\\BULL"); }, kDosAccessDenied},
      {"list a missing directory", [&](FileSystem& d) { return d.ListDirectory("C:\\NONE", names); }, kDosPathNotFound},
      {"list a file", [&](FileSystem& d) { return d.ListDirectory("C:\\BBS\\SFNODE.DAT", names); }, kDosPathNotFound},
      {"make a directory that exists", [](FileSystem& d) { return d.MakeDirectory("C:\\bull"); }, kDosAccessDenied},
      {"make a directory where a file stands", [](FileSystem& d) { return d.MakeDirectory("C:\\BBS\\SFNODE.DAT"); },
       kDosAccessDenied},
      {"make a directory in a missing one", [](FileSystem& d) { return d.MakeDirectory("C:\\NONE\\WWW"); },
       kDosPathNotFound},
      {"make a directory on an unmapped drive", [](FileSystem& d) { return d.MakeDirectory("Q:\\WWW"); },
       kDosInvalidDrive},
  };
  PosixFileSystem disk(Drives());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.operation(disk), c.error);
  }
  EXPECT_EQ(input, nullptr);
  EXPECT_EQ(output, nullptr);
  EXPECT_EQ(lock, nullptr);
  EXPECT_EQ(RealNames(DriveC), (std::vector<std::string>{"BBS", "Bull"}));
  EXPECT_EQ(RealNames(DriveC / "BBS"), (std::vector<std::string>{"Logs", "SFNODE.DAT"}));
  EXPECT_TRUE(RealNames(DriveC / "Bull").empty());
}

TEST_F(PosixFileSystemTest, MakeDirectoryMakesOneLevelAndFollowsNoLink) {
  PosixFileSystem disk(Drives());
  ASSERT_EQ(disk.MakeDirectory("C:\\BBS\\WWW"), kDosOk);
  EXPECT_TRUE(fs::is_directory(DriveC / "BBS" / "WWW"));
  // Made as spelled, and found ignoring case afterwards.
  ASSERT_EQ(Replace(disk, "c:\\bbs\\www\\index.html", "page"), kDosOk);
  EXPECT_EQ(ReadRealFile(DriveC / "BBS" / "WWW" / "index.html"), "page");
  // A link in the last name is an entry like any other: not followed, nothing made behind it.
  fs::create_directory_symlink(Top.Path / "elsewhere", DriveC / "Link");
  EXPECT_EQ(disk.MakeDirectory("C:\\Link"), kDosAccessDenied);
  EXPECT_FALSE(fs::exists(Top.Path / "elsewhere"));
}

TEST_F(PosixFileSystemTest, ReadOnlyFileIsNeitherReplacedNorErased) {
  // Root may write any file; the missing write permission still marks the file read-only.
  PosixFileSystem disk(Drives());
  const fs::path bulletin = DriveC / "Bull" / "MODEM.BBS";
  WriteRealFile(bulletin, "kept");
  fs::permissions(bulletin, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::unique_ptr<Replacement> file;
  std::string remark;
  EXPECT_EQ(disk.BeginReplacement("C:\\BULL\\modem.bbs", file, remark), kDosAccessDenied);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(disk.Erase("C:\\BULL\\MODEM.BBS", remark), kDosAccessDenied);
  EXPECT_EQ(remark, "it is read-only, so it is kept");
  EXPECT_EQ(disk.Erase("C:\\BULL", remark), kDosAccessDenied);
  EXPECT_EQ(remark, "it is a directory, not a file");
  EXPECT_EQ(ReadRealFile(bulletin), "kept");
  EXPECT_EQ(RealNames(DriveC / "Bull"), (std::vector<std::string>{"MODEM.BBS"}));

  // Made read-only while the replacement is written: the commit refuses it too.
  fs::permissions(bulletin, fs::perms::owner_write, fs::perm_options::add);
  ASSERT_EQ(disk.BeginReplacement("C:\\BULL\\MODEM.BBS", file, remark), kDosOk);
  ASSERT_EQ(file->Write("new"), kDosOk);
  fs::permissions(bulletin, fs::perms::owner_write, fs::perm_options::remove);
  CommitStep failed{};
  EXPECT_EQ(file->Commit(failed), kDosAccessDenied);
  EXPECT_EQ(failed, CommitStep::kReplacing);
  EXPECT_EQ(ReadRealFile(bulletin), "kept");
  EXPECT_EQ(RealNames(DriveC / "Bull"), (std::vector<std::string>{"MODEM.BBS"}));

  // A write permission the running user has lifts it: for root any one (here anyone's), for
  // another user its own.
  fs::permissions(bulletin, geteuid() == 0 ? fs::perms::others_write : fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(Replace(disk, "C:\\BULL\\MODEM.BBS", "new"), kDosOk);
  EXPECT_EQ(ReadRealFile(bulletin), "new");
}

// What stands at a name that is no file to replace, or a read-only one, is said; it stays as it was.
TEST_F(PosixFileSystemTest, AReplacementSaysWhyItRefusesAName) {
  const fs::path bull = DriveC / "Bull";
  fs::create_directory(bull / "DIR.BBS");
  ASSERT_EQ(mkfifo((bull / "PIPE.BBS").c_str(), 0600), 0);
  WriteRealFile(bull / "KEPT.BBS", "kept");
  fs::permissions(bull / "KEPT.BBS", fs::perms::owner_read | fs::perms::group_read);
  struct Case {
    const char* name;
    const char* path;
    std::string remark;
  };
  std::vector<Case> cases = {
      {"a directory", "C:\\BULL\\DIR.BBS", "it is a directory, not a file"},
      {"a pipe", "C:\\BULL\\PIPE.BBS", "it is a pipe, not a file"},
      {"a read-only file", "C:\\BULL\\KEPT.BBS", "it is read-only, so it is kept"},
  };
  if (geteuid() == 0) {
    ASSERT_EQ(mknod((bull / "DEVICE.BBS").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    cases.push_back({"a device", "C:\\BULL\\DEVICE.BBS", "it is a device, not a file"});
  }
  PosixFileSystem disk(Drives());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Replacement> file;
    std::string remark;
    EXPECT_EQ(disk.BeginReplacement(c.path, file, remark), kDosAccessDenied);
    EXPECT_EQ(remark, c.remark);
    EXPECT_EQ(file, nullptr);
  }
  EXPECT_EQ(ReadRealFile(bull / "KEPT.BBS"), "kept");
  EXPECT_TRUE(fs::is_directory(bull / "DIR.BBS"));
  EXPECT_TRUE(fs::is_fifo(bull / "PIPE.BBS"));
}

TEST_F(PosixFileSystemTest, ReplacementTakesOverTheReplacedFilesAccess) {
  PosixFileSystem disk(Drives());
  const fs::path bulletin = DriveC / "Bull" / "MODEM.BBS";
  WriteRealFile(bulletin, "old");
  fs::permissions(bulletin, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(bulletin.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(Replace(disk, "C:\\BULL\\MODEM.BBS", "new"), kDosOk);
  EXPECT_EQ(ReadRealFile(bulletin), "new");
  struct stat status {};
  ASSERT_EQ(stat(bulletin.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  if (root) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }
}

// A new file gets what the umask leaves, but never less than its owner's write permission, so a
// second run does not find it read-only; one for a web server's directory, and a directory made,
// never write permission for others. A file replaced keeps what it had.
TEST_F(PosixFileSystemTest, NewFileKeepsItsOwnersWriteBitWhateverTheUmask) {
  struct Case {
    mode_t umask;
    mode_t mode;
    mode_t web_mode;        // made with NewFileAccess::kNotWritableByOthers
    mode_t directory_mode;  // made by MakeDirectory
  };
  const Case cases[] = {{022, 0644, 0644, 0755},
                        {0222, 0644, 0644, 0555},
                        {0277, 0600, 0600, 0500},
                        {0777, 0200, 0200, 0000},
                        {0, 0666, 0664, 0775}};
  PosixFileSystem disk(Drives());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.umask);
    const mode_t before = umask(c.umask);
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ(Replace(disk, "C:\\BULL\\NEW.BBS", "run " + std::to_string(run)), kDosOk) << run;
      EXPECT_EQ(Replace(disk, "C:\\BULL\\index.html", "run " + std::to_string(run), nullptr,
                        NewFileAccess::kNotWritableByOthers),
                kDosOk)
          << run;
    }
    const int made = disk.MakeDirectory("C:\\WWW");
    umask(before);
    ASSERT_EQ(made, kDosOk);
    struct stat status {};
    ASSERT_EQ(stat((DriveC / "Bull" / "NEW.BBS").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, c.mode);
    ASSERT_EQ(stat((DriveC / "Bull" / "index.html").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, c.web_mode);
    ASSERT_EQ(stat((DriveC / "WWW").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, c.directory_mode);
    // Under umask 0777 the owner may write the file but not read it (only root reads it as it is).
    fs::permissions(DriveC / "Bull" / "NEW.BBS", fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(ReadRealFile(DriveC / "Bull" / "NEW.BBS"), "run 1");
    fs::remove(DriveC / "Bull" / "NEW.BBS");
    fs::remove(DriveC / "Bull" / "index.html");
    fs::remove(DriveC / "WWW");
  }
  // Others' write permission the sysop gave a web file stays when it is replaced.
  WriteRealFile(DriveC / "Bull" / "index.html", "old");
  fs::permissions(DriveC / "Bull" / "index.html", static_cast<fs::perms>(0666));
  ASSERT_EQ(Replace(disk, "C:\\BULL\\index.html", "new", nullptr, NewFileAccess::kNotWritableByOthers), kDosOk);
  struct stat status {};
  ASSERT_EQ(stat((DriveC / "Bull" / "index.html").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0666u);
}

TEST_F(PosixFileSystemTest, ReplacingAHardLinkedFileLeavesItsOtherNameAndRemarksOnIt) {
  PosixFileSystem disk(Drives());
  const fs::path bulletin = DriveC / "Bull" / "MODEM.BBS";
  WriteRealFile(bulletin, "old");
  fs::create_hard_link(bulletin, DriveC / "BBS" / "SHOWN.BBS");
  std::string remark;
  ASSERT_EQ(Replace(disk, "C:\\BULL\\MODEM.BBS", "new", &remark), kDosOk);
  EXPECT_EQ(remark, "it has 1 other name(s) (hard links), which keep the previous content");
  EXPECT_EQ(ReadRealFile(bulletin), "new");
  EXPECT_EQ(ReadRealFile(DriveC / "BBS" / "SHOWN.BBS"), "old");
  ASSERT_EQ(Replace(disk, "C:\\BULL\\MODEM.BBS", "newer", &remark), kDosOk);
  EXPECT_EQ(remark, "");
}

// Runs `body` in a child process; the exit status is the DOS error number it returns.
int RunInChild(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file size limit stands for a full disk: the failure is reported where it happens and the
// temporary file goes.
TEST_F(PosixFileSystemTest, AFullDiskFailsWithDiskWriteErrorAndKeepsTheTarget) {
  WriteRealFile(DriveC / "Bull" / "MODEM.BBS", "old");
  const DriveMap drives = Drives();
  struct Case {
    const char* name;
    size_t size;
    const char* failed_operation;  // where it shows: "writing" or "closing"
  };
  const Case cases[] = {{"a write larger than the buffer", 100 * 1024, "writing"},
                        {"buffered until the commit", 2000, "closing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunInChild([&] {
                signal(SIGXFSZ, SIG_IGN);
                rlimit limit{1000, 1000};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
                PosixFileSystem disk(drives);
                std::unique_ptr<Replacement> file;
                std::string remark;
                if (disk.BeginReplacement("C:\\BULL\\MODEM.BBS", file, remark) != kDosOk) return 98;
                int error = file->Write(std::string(c.size, 'x'));
                if ((error != kDosOk) != (std::string(c.failed_operation) == "writing")) return 97;
                if (error != kDosOk && file->Write("more") != error) return 96;
                CommitStep failed{};
                int commit = file->Commit(failed);
                if (error == kDosOk && CommitStepText(failed) != c.failed_operation) return 95;
                return commit;
              }),
              kDosDiskWrite);
    EXPECT_EQ(ReadRealFile(DriveC / "Bull" / "MODEM.BBS"), "old");
    EXPECT_EQ(RealNames(DriveC / "Bull"), (std::vector<std::string>{"MODEM.BBS"}));
  }
}

// A read-only file system is a write-protected disk (19), not a refusal of access; reading goes on.
TEST_F(PosixFileSystemTest, AReadOnlyFileSystemIsAWriteProtectedDisk) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
  const fs::path mounted = DriveC / "Ro";
  fs::create_directories(mounted);
  if (mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
  }
  struct Unmount {
    const fs::path& Path;
    ~Unmount() { umount2(Path.c_str(), MNT_DETACH); }
  } unmount{mounted};
  WriteRealFile(mounted / "MODEM.BBS", "old");
  ASSERT_EQ(mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << strerror(errno);
  PosixFileSystem disk(Drives());
  EXPECT_EQ(Replace(disk, "C:\\RO\\MODEM.BBS", "new"), kDosWriteProtected);
  EXPECT_EQ(Replace(disk, "C:\\RO\\NEW.BBS", "new"), kDosWriteProtected);
  EXPECT_EQ(disk.Erase("C:\\RO\\MODEM.BBS"), kDosWriteProtected);
  EXPECT_EQ(ReadAll(disk, "C:\\RO\\MODEM.BBS"), "old");
  EXPECT_EQ(RealNames(mounted), std::vector<std::string>{"MODEM.BBS"});
}

TEST_F(PosixFileSystemTest, WritesKeepTheirOrderAcrossTheBuffer) {
  PosixFileSystem disk(Drives());
  std::string expected;
  std::unique_ptr<Replacement> file;
  std::string remark;
  ASSERT_EQ(disk.BeginReplacement("C:\\BULL\\BIG.BBS", file, remark), kDosOk);
  const std::string pieces[] = {"head\r\n", std::string(40 * 1024, 'a'), std::string(30 * 1024, 'b'),
                                std::string(70 * 1024, 'c'), "tail\r\n"};
  for (const std::string& piece : pieces) {
    EXPECT_EQ(file->Write(piece), kDosOk);
    expected += piece;
  }
  CommitStep failed{};
  EXPECT_EQ(file->Commit(failed), kDosOk);
  EXPECT_EQ(file->Commit(failed), kDosInvalidHandle);
  EXPECT_EQ(ReadRealFile(DriveC / "Bull" / "BIG.BBS"), expected);
  EXPECT_EQ(ReadAll(disk, "c:\\bull\\big.bbs", 4096), expected);

  // A replacement destroyed without a commit leaves nothing.
  ASSERT_EQ(disk.BeginReplacement("C:\\BULL\\BIG.BBS", file, remark), kDosOk);
  EXPECT_EQ(file->Write("lost"), kDosOk);
  file.reset();
  EXPECT_EQ(RealNames(DriveC / "Bull"), (std::vector<std::string>{"BIG.BBS"}));
  EXPECT_EQ(ReadRealFile(DriveC / "Bull" / "BIG.BBS"), expected);
}

TEST_F(PosixFileSystemTest, ALockKeepsOtherProcessesOutUntilItGoes) {
  PosixFileSystem disk(Drives());
  std::unique_ptr<DirectoryLock> lock;
  ASSERT_EQ(disk.LockDirectory("C:\\BULL", 5, lock), kDosOk);
  const DriveMap drives = Drives();
  auto try_lock = [&](const char* directory) {
    return RunInChild([&] {
      PosixFileSystem other(drives);
      std::unique_ptr<DirectoryLock> held;
      return other.LockDirectory(directory, 0, held);
    });
  };
  EXPECT_EQ(try_lock("c:\\bull\\"), kDosSharingViolation);
  EXPECT_EQ(try_lock("C:\\BBS"), kDosOk);
  // The lock adds no file.
  EXPECT_TRUE(RealNames(DriveC / "Bull").empty());
  lock.reset();
  EXPECT_EQ(try_lock("C:\\BULL"), kDosOk);
}

// A link to the bulletin directory, ".", "..": one directory under several spellings is locked
// once by a run, which never waits for itself; other processes stay out while any of its locks lives.
TEST_F(PosixFileSystemTest, ARunReachingADirectoryByTwoSpellingsHoldsItOnce) {
  fs::create_directory_symlink("Bull", DriveC / "ALIAS");
  PosixFileSystem disk(Drives());
  std::unique_ptr<DirectoryLock> first;
  std::unique_ptr<DirectoryLock> second;
  std::unique_ptr<DirectoryLock> third;
  std::unique_ptr<DirectoryLock> other;
  ASSERT_EQ(disk.LockDirectory("C:\\BULL", 0, first), kDosOk);
  ASSERT_EQ(disk.LockDirectory("C:\\BULL\\.\\", 0, second), kDosOk);
  ASSERT_EQ(disk.LockDirectory("C:\\BBS\\..\\ALIAS", 0, third), kDosOk);
  ASSERT_EQ(disk.LockDirectory("C:\\BBS", 0, other), kDosOk);
  EXPECT_TRUE(first->Identity() == second->Identity());
  EXPECT_TRUE(first->Identity() == third->Identity());
  EXPECT_FALSE(first->Identity() == other->Identity());
  const DriveMap drives = Drives();
  auto try_lock = [&] {
    return RunInChild([&] {
      PosixFileSystem another(drives);
      std::unique_ptr<DirectoryLock> held;
      return another.LockDirectory("C:\\BULL", 0, held);
    });
  };
  first.reset();
  second.reset();
  EXPECT_EQ(try_lock(), kDosSharingViolation);
  // The mark goes through the lock that is left.
  ASSERT_EQ(third->MarkUnfinished(true), kDosOk);
  bool may = false;
  ASSERT_EQ(third->MayHoldLeftovers(may), kDosOk);
  EXPECT_TRUE(may);
  ASSERT_EQ(third->MarkUnfinished(false), kDosOk);
  third.reset();
  EXPECT_EQ(try_lock(), kDosOk);
}

// A child process that holds the lock of C:\BULL until LetLockGo.
struct LockHolder {
  pid_t Pid = -1;
  int ToHolder = -1;  // closed by LetLockGo: the child then ends, and its lock with it
};

// Forks the holder; true once it holds the lock.
bool StartLockHolder(const DriveMap& drives, LockHolder& holder) {
  int to_holder[2];
  int from_holder[2];
  if (pipe(to_holder) != 0) return false;
  if (pipe(from_holder) != 0) return false;
  holder.Pid = fork();
  if (holder.Pid < 0) return false;
  if (holder.Pid == 0) {
    close(to_holder[1]);
    close(from_holder[0]);
    PosixFileSystem disk(drives);
    std::unique_ptr<DirectoryLock> lock;
    const char held = disk.LockDirectory("C:\\BULL", 0, lock) == kDosOk ? 'y' : 'n';
    if (write(from_holder[1], &held, 1) != 1) _exit(2);
    char go = 0;
    if (read(to_holder[0], &go, 1) != 0) _exit(3);
    _exit(0);
  }
  close(to_holder[0]);
  close(from_holder[1]);
  holder.ToHolder = to_holder[1];
  char held = 0;
  const bool holds = read(from_holder[0], &held, 1) == 1 && held == 'y';
  close(from_holder[0]);
  return holds;
}

void LetLockGo(LockHolder& holder) {
  close(holder.ToHolder);
  holder.ToHolder = -1;
}

// The holder's exit status once it has ended (0: it held the lock to the end, as asked).
int WaitForLockHolder(const LockHolder& holder) {
  int status = 0;
  if (waitpid(holder.Pid, &status, 0) != holder.Pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A directory another process holds is waited for as long as asked, then kDosSharingViolation;
// one that process lets go meanwhile is taken.
TEST_F(PosixFileSystemTest, TheWaitForALockIsBounded) {
  const DriveMap drives = Drives();
  LockHolder holder;
  ASSERT_TRUE(StartLockHolder(drives, holder));
  PosixFileSystem disk(drives);
  std::unique_ptr<DirectoryLock> lock;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(disk.LockDirectory("C:\\BULL", 1, lock), kDosSharingViolation);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(lock, nullptr);
  LetLockGo(holder);
  EXPECT_EQ(disk.LockDirectory("C:\\BULL", 30, lock), kDosOk);
  EXPECT_EQ(WaitForLockHolder(holder), 0);
}

// The suspend key during the wait reaches the console (the follow call) at once, as anywhere else,
// and the wait goes on; a termination request ends it.
TEST_F(PosixFileSystemTest, TheWaitForALockPassesTheSuspendKeyOnAndEndsOnTermination) {
  const DriveMap drives = Drives();
  LockHolder holder;
  ASSERT_TRUE(StartLockHolder(drives, holder));
  InstallSignalFlags();
  ClearSignalFlags();
  struct Case {
    const char* name;
    int signal;
    int error;
    int follows;
  };
  const Case cases[] = {{"the suspend key", SIGTSTP, kDosSharingViolation, 1},
                        {"a termination request", SIGTERM, kDosInterrupted, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PosixFileSystem disk(drives);
    int follows = 0;
    disk.FollowSignalsWith([&follows] {
      ++follows;
      ClearSuspendRequest();  // as the console does once it has suspended the run
    });
    // Sent to the process, but taken by the waiting thread alone.
    std::thread sender([signal = c.signal] {
      const sigset_t flagged = FlaggedSignals();
      pthread_sigmask(SIG_BLOCK, &flagged, nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      kill(getpid(), signal);
    });
    std::unique_ptr<DirectoryLock> lock;
    EXPECT_EQ(disk.LockDirectory("C:\\BULL", 1, lock), c.error);
    sender.join();
    EXPECT_EQ(follows, c.follows);
    ClearSignalFlags();
  }
  LetLockGo(holder);
  EXPECT_EQ(WaitForLockHolder(holder), 0);
}

// The work files of an append run are read back by name: one swapped meanwhile for another file
// (a hard link to a file only root may read, made where fs.protected_hardlinks is 0) is refused.
TEST_F(PosixFileSystemTest, AFileThisRunWroteIsReadBackOnlyAsItself) {
  WriteRealFile(DriveC / "BBS" / "SECRET", "root's secret");
  PosixFileSystem disk(Drives());
  ASSERT_EQ(Replace(disk, "C:\\BULL\\Temp1.BBS", "ours"), kDosOk);
  std::unique_ptr<InputFile> file;
  ASSERT_EQ(disk.OpenForReading("C:\\BULL\\Temp1.BBS", file), kDosOk);
  file.reset();
  fs::remove(DriveC / "Bull" / "Temp1.BBS");
  fs::create_hard_link(DriveC / "BBS" / "SECRET", DriveC / "Bull" / "Temp1.BBS");
  EXPECT_EQ(disk.OpenForReading("C:\\BULL\\Temp1.BBS", file), kDosAccessDenied);
  EXPECT_EQ(disk.OpenStreamForReading("C:\\BULL\\Temp1.BBS", file), kDosAccessDenied);
  // Another run, or this one once it erased the name, reads what is there.
  PosixFileSystem other(Drives());
  EXPECT_EQ(other.OpenForReading("C:\\BULL\\Temp1.BBS", file), kDosOk);
  file.reset();
  ASSERT_EQ(disk.Erase("C:\\BULL\\Temp1.BBS"), kDosOk);
  fs::create_hard_link(DriveC / "BBS" / "SECRET", DriveC / "Bull" / "Temp1.BBS");
  EXPECT_EQ(disk.OpenForReading("C:\\BULL\\Temp1.BBS", file), kDosOk);
}

TEST_F(PosixFileSystemTest, TheUnfinishedMarkIsAnAttributeOfTheDirectoryAndAddsNoFile) {
  PosixFileSystem disk(Drives());
  const std::string bull = (DriveC / "Bull").string();
  char value[8];
  bool may = false;
  std::unique_ptr<DirectoryLock> lock;
  std::unique_ptr<DirectoryLock> other;
  ASSERT_EQ(disk.LockDirectory("c:\\bull", 0, lock), kDosOk);
  ASSERT_EQ(disk.LockDirectory("C:\\BBS", 0, other), kDosOk);
  ASSERT_EQ(lock->MayHoldLeftovers(may), kDosOk);
  EXPECT_FALSE(may);
  ASSERT_EQ(lock->MarkUnfinished(true), kDosOk);
  EXPECT_GE(getxattr(bull.c_str(), "user.korval.unfinished", value, sizeof value), 0);
  EXPECT_TRUE(RealNames(DriveC / "Bull").empty());
  ASSERT_EQ(lock->MayHoldLeftovers(may), kDosOk);
  EXPECT_TRUE(may);
  // Another directory is not marked by it.
  ASSERT_EQ(other->MayHoldLeftovers(may), kDosOk);
  EXPECT_FALSE(may);
  ASSERT_EQ(lock->MarkUnfinished(false), kDosOk);
  EXPECT_LT(getxattr(bull.c_str(), "user.korval.unfinished", value, sizeof value), 0);
  EXPECT_EQ(errno, ENODATA);
  // Clearing a mark that is not there is no failure.
  EXPECT_EQ(lock->MarkUnfinished(false), kDosOk);
  // A mark of any value, even one longer than the run's, counts.
  ASSERT_EQ(setxattr(bull.c_str(), "user.korval.unfinished", "unfinished", 10, 0), 0);
  ASSERT_EQ(lock->MayHoldLeftovers(may), kDosOk);
  EXPECT_TRUE(may);
}

// A work file's line in the unfinished mark: its device, inode, change time and name.
std::string RecordLine(const struct stat& status, const std::string& name) {
  return std::to_string(status.st_dev) + " " + std::to_string(status.st_ino) + " " +
         std::to_string(int64_t{status.st_ctim.tv_sec} * 1'000'000'000 + status.st_ctim.tv_nsec) + " " + name;
}

// The mark records a work file by its device, inode and change time: the very file at the name,
// never a file put there since, a link, or anything a mark of an older version ("1" alone, or
// lines without the change time) or of another form says.
TEST_F(PosixFileSystemTest, TheMarkRecordsAWorkFileAsItStands) {
  PosixFileSystem disk(Drives());
  const fs::path bull = DriveC / "Bull";
  WriteRealFile(bull / "Temp1.BBS", "work");
  WriteRealFile(bull / "Temp2.CLR", "work");
  std::unique_ptr<DirectoryLock> lock;
  ASSERT_EQ(disk.LockDirectory("C:\\BULL", 0, lock), kDosOk);
  bool recorded = true;
  // Unmarked, nothing is recorded, and no mark is made by it.
  EXPECT_EQ(lock->RecordWorkFile("Temp1.BBS"), kDosOk);
  char value[256];
  EXPECT_LT(getxattr(bull.c_str(), "user.korval.unfinished", value, sizeof value), 0);
  ASSERT_EQ(lock->MarkUnfinished(true), kDosOk);
  EXPECT_EQ(lock->IsRecordedWorkFile("Temp1.BBS", recorded), kDosOk);
  EXPECT_FALSE(recorded);
  ASSERT_EQ(lock->RecordWorkFile("Temp1.BBS"), kDosOk);
  ASSERT_EQ(lock->RecordWorkFile("Temp2.CLR"), kDosOk);
  ASSERT_EQ(lock->RecordWorkFile("Temp1.BBS"), kDosOk);  // once per name
  struct stat one {};
  struct stat two {};
  ASSERT_EQ(stat((bull / "Temp1.BBS").c_str(), &one), 0);
  ASSERT_EQ(stat((bull / "Temp2.CLR").c_str(), &two), 0);
  const ssize_t size = getxattr(bull.c_str(), "user.korval.unfinished", value, sizeof value);
  ASSERT_GT(size, 0);
  EXPECT_EQ(std::string(value, static_cast<size_t>(size)),
            "1\n" + RecordLine(two, "Temp2.CLR") + "\n" + RecordLine(one, "Temp1.BBS"));
  for (const char* name : {"Temp1.BBS", "Temp2.CLR"}) {
    EXPECT_EQ(lock->IsRecordedWorkFile(name, recorded), kDosOk);
    EXPECT_TRUE(recorded) << name;
  }
  EXPECT_EQ(lock->IsRecordedWorkFile("temp1.bbs", recorded), kDosOk);
  EXPECT_FALSE(recorded);
  // A file made at the name of a recorded one that was erased (a killed run's merge erased it
  // before the mark was cleared), though the file system gives it the freed inode, as ext4 does.
  {
    struct stat before {};
    ASSERT_EQ(stat((bull / "Temp1.BBS").c_str(), &before), 0);
    fs::remove(bull / "Temp1.BBS");
    // Made later, as the sysop would: past the change time's tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteRealFile(bull / "Temp1.BBS", "the sysop's");
    struct stat after {};
    ASSERT_EQ(stat((bull / "Temp1.BBS").c_str(), &after), 0);
    EXPECT_EQ(lock->IsRecordedWorkFile("Temp1.BBS", recorded), kDosOk);
    EXPECT_FALSE(recorded) << (after.st_ino == before.st_ino ? "the inode given again" : "another inode");
    ASSERT_EQ(lock->RecordWorkFile("Temp1.BBS"), kDosOk);
    ASSERT_EQ(stat((bull / "Temp1.BBS").c_str(), &one), 0);
  }
  // Another file at the name (the sysop's, the combined bulletin of "/A Temp2"), or a link.
  fs::rename(bull / "Temp2.CLR", DriveC / "BBS" / "Temp2.CLR");
  WriteRealFile(bull / "Temp2.CLR", "the sysop's");
  EXPECT_EQ(lock->IsRecordedWorkFile("Temp2.CLR", recorded), kDosOk);
  EXPECT_FALSE(recorded);
  fs::remove(bull / "Temp2.CLR");
  fs::create_hard_link(DriveC / "BBS" / "Temp2.CLR", DriveC / "BBS" / "Temp2.KEPT");
  fs::remove(DriveC / "BBS" / "Temp2.CLR");
  fs::create_symlink(DriveC / "BBS" / "Temp2.KEPT", bull / "Temp2.CLR");
  EXPECT_EQ(lock->IsRecordedWorkFile("Temp2.CLR", recorded), kDosOk);
  EXPECT_FALSE(recorded);
  EXPECT_EQ(lock->RecordWorkFile("Temp2.CLR"), kDosAccessDenied);
  // Marks of another form record nothing; the lines of ours they hold still count.
  struct Case {
    const char* name;
    std::string value;
    bool recorded;
  };
  const std::string ours = RecordLine(one, "Temp1.BBS");
  const std::string identity = std::to_string(one.st_dev) + " " + std::to_string(one.st_ino);
  const Case cases[] = {
      {"an older version's", "1", false},
      {"another value", "unfinished", false},
      {"a line cut short", "1\n" + identity, false},
      {"a line without the change time", "1\n" + identity + " Temp1.BBS", false},
      // The inode of an erased work file given to a file made later at its name.
      {"the identity with another change time", "1\n" + identity + " 12 Temp1.BBS", false},
      {"a name with its identity", "1\n" + ours, true},
      {"a name after lines of another form", "1\nnot a record\n12 x Temp1.BBS\n" + ours, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(setxattr(bull.c_str(), "user.korval.unfinished", c.value.data(), c.value.size(), 0), 0);
    EXPECT_EQ(lock->IsRecordedWorkFile("Temp1.BBS", recorded), kDosOk);
    EXPECT_EQ(recorded, c.recorded);
  }
  // A new mark, or none, records nothing.
  ASSERT_EQ(lock->MarkUnfinished(true), kDosOk);
  EXPECT_EQ(lock->IsRecordedWorkFile("Temp1.BBS", recorded), kDosOk);
  EXPECT_FALSE(recorded);
  ASSERT_EQ(lock->RecordWorkFile("Temp1.BBS"), kDosOk);
  ASSERT_EQ(lock->MarkUnfinished(false), kDosOk);
  EXPECT_EQ(lock->IsRecordedWorkFile("Temp1.BBS", recorded), kDosOk);
  EXPECT_FALSE(recorded);
}

// The mark is read and set only through a directory's lock: a path that names no directory gives
// no lock, so no mark is read or set there.
TEST_F(PosixFileSystemTest, APathThatNamesNoDirectoryGivesNoLockToMarkBy) {
  PosixFileSystem disk(Drives());
  struct Case {
    const char* name;
    const char* directory;
    int error;
  };
  const Case cases[] = {
      {"a missing directory", "C:\\NONE", kDosPathNotFound},
      {"a file", "C:\\BBS\\SFNODE.DAT", kDosPathNotFound},
      {"an unknown drive", "Q:\\BULL", kDosInvalidDrive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<DirectoryLock> lock;
    EXPECT_EQ(disk.LockDirectory(c.directory, 0, lock), c.error);
    EXPECT_EQ(lock, nullptr);
  }
}

TEST_F(PosixFileSystemTest, ReadFillsLargeBlocksUntilTheEnd) {
  std::string content(200 * 1024 + 17, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  WriteRealFile(DriveC / "BBS" / "Logs" / "Callers.Log", content);
  PosixFileSystem disk(Drives());
  std::unique_ptr<InputFile> file;
  ASSERT_EQ(disk.OpenForReading("C:\\BBS\\LOGS\\CALLERS.LOG", file), kDosOk);
  std::vector<char> buffer(64 * 1024);
  std::string read;
  size_t got = 0;
  int reads = 0;
  do {
    ASSERT_EQ(file->Read(buffer.data(), buffer.size(), got), kDosOk);
    read.append(buffer.data(), got);
    ++reads;
  } while (got > 0);
  EXPECT_EQ(read, content);
  EXPECT_EQ(reads, 5);  // four blocks and the end
  EXPECT_EQ(file->Close(), kDosOk);
  EXPECT_EQ(file->Read(buffer.data(), buffer.size(), got), kDosInvalidHandle);
}

// Runs `body` in a child process as the user nobody; the exit status is the DOS error number the
// body returns.
int RunUnprivileged(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(250);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(PosixFileSystemTest, PermissionsRefusedAsAnUnprivilegedUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the child as the user nobody";
  // The directories can be passed through but not listed; "Logs" is closed to others.
  fs::permissions(Top.Path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(DriveC, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(DriveC / "BBS", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(DriveC / "BBS" / "SFNODE.DAT", fs::perms::owner_read | fs::perms::others_read);
  fs::permissions(DriveC / "BBS" / "Logs", fs::perms::owner_all);
  DriveMap drives = Drives();

  struct Case {
    const char* name;
    std::function<int(FileSystem&)> operation;
    int error;
  };
  const Case cases[] = {
      {"replace in a directory of another user", [](FileSystem& d) { return Replace(d, "C:\\BBS\\NEW.BBS", "x"); },
       kDosAccessDenied},
      {"replace a file of another user", [](FileSystem& d) { return Replace(d, "C:\\BBS\\SFNODE.DAT", "x"); },
       kDosAccessDenied},
      {"erase in a directory of another user", [](FileSystem& d) { return d.Erase("C:\\BBS\\SFNODE.DAT"); },
       kDosAccessDenied},
      {"open in a directory closed to others",
       [](FileSystem& d) {
         std::unique_ptr<InputFile> file;
         return d.OpenForReading("C:\\BBS\\Logs\\Callers.Log", file);
       },
       kDosAccessDenied},
      {"change to a directory closed to others", [](FileSystem& d) { return d.ChangeDirectory("C:\\BBS\\Logs"); },
       kDosAccessDenied},
      // The directories above cannot be listed, so the names are taken as spelled.
      {"read through directories that cannot be listed",
       [](FileSystem& d) {
         std::unique_ptr<InputFile> file;
         if (int error = d.OpenForReading("C:\\BBS\\SFNODE.DAT", file); error != kDosOk) return error;
         char buffer[8];
         size_t got = 0;
         if (int error = file->Read(buffer, sizeof buffer, got); error != kDosOk) return error;
         return std::string(buffer, got) == "node" ? kDosOk : 99;
       },
       kDosOk},
      // Nor ignoring case, even where the name is on disk in capitals.
      {"a name spelled otherwise in a directory that cannot be listed",
       [](FileSystem& d) {
         std::unique_ptr<InputFile> file;
         return d.OpenForReading("C:\\BBS\\Sfnode.Dat", file);
       },
       kDosFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunUnprivileged([&] {
                PosixFileSystem disk(drives);
                return c.operation(disk);
              }),
              c.error);
  }
  EXPECT_EQ(ReadRealFile(DriveC / "BBS" / "SFNODE.DAT"), "node");
  EXPECT_FALSE(fs::exists(DriveC / "BBS" / "NEW.BBS"));
}

// A new file or directory (the web page's) root makes in another user's directory is that user's,
// so that the user's own runs may replace the file or write in the directory afterwards; in root's
// own directory it stays root's.
TEST_F(PosixFileSystemTest, WhatRootMakesInAnotherUsersDirectoryIsThatUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to the user nobody";
  const fs::perms readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(Top.Path, readable);
  fs::permissions(DriveC, readable);
  ASSERT_EQ(chown((DriveC / "Bull").c_str(), 65534, 65534), 0);
  struct Case {
    const char* name;
    std::function<int(FileSystem&, const std::string&)> make;
    const char* users_file;  // what the user's run writes afterwards, below C:\BULL
  };
  const Case cases[] = {
      {"a file", [](FileSystem& d, const std::string& path) { return Replace(d, path, "root's run"); }, "NEW"},
      {"a directory", [](FileSystem& d, const std::string& path) { return d.MakeDirectory(path); }, "NEW\\index.html"},
  };
  const DriveMap drives = Drives();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PosixFileSystem disk(drives);
    ASSERT_EQ(c.make(disk, "C:\\BULL\\NEW"), kDosOk);
    ASSERT_EQ(c.make(disk, "C:\\BBS\\NEW"), kDosOk);
    struct stat status {};
    ASSERT_EQ(stat((DriveC / "Bull" / "NEW").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    ASSERT_EQ(stat((DriveC / "BBS" / "NEW").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    const std::string users_path = std::string("C:\\BULL\\") + c.users_file;
    EXPECT_EQ(RunUnprivileged([&] {
                PosixFileSystem own(drives);
                return Replace(own, users_path, "the user's run");
              }),
              kDosOk);
    std::string real = c.users_file;
    std::replace(real.begin(), real.end(), '\\', '/');
    EXPECT_EQ(ReadRealFile(DriveC / "Bull" / real), "the user's run");
    fs::remove_all(DriveC / "Bull" / "NEW");
    fs::remove_all(DriveC / "BBS" / "NEW");
  }
}

TEST_F(PosixFileSystemTest, FileOfAnotherUserIsNotReplacedThroughAnOpenDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the child as the user nobody";
  const fs::perms readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(Top.Path, readable);
  fs::permissions(DriveC, readable);
  fs::permissions(DriveC / "Bull", fs::perms::all);  // anyone may add and remove names
  WriteRealFile(DriveC / "Bull" / "MODEM.BBS", "root's");
  WriteRealFile(DriveC / "Bull" / "GENERAL.BBS", "root's");
  const DriveMap drives = Drives();
  struct Case {
    const char* name;
    std::function<int(FileSystem&)> operation;
    int error;
  };
  const Case cases[] = {
      {"replace it", [](FileSystem& d) { return Replace(d, "C:\\BULL\\MODEM.BBS", "x"); }, kDosAccessDenied},
      {"erase it", [](FileSystem& d) { return d.Erase("C:\\BULL\\GENERAL.BBS"); }, kDosAccessDenied},
      {"erase a file of its own",
       [](FileSystem& d) {
         if (int error = Replace(d, "C:\\BULL\\OWN.BBS", "x"); error != kDosOk) return error;
         return d.Erase("C:\\BULL\\OWN.BBS");
       },
       kDosOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunUnprivileged([&] {
                PosixFileSystem disk(drives);
                return c.operation(disk);
              }),
              c.error);
  }
  EXPECT_EQ(ReadRealFile(DriveC / "Bull" / "MODEM.BBS"), "root's");
  EXPECT_EQ(RealNames(DriveC / "Bull"), (std::vector<std::string>{"GENERAL.BBS", "MODEM.BBS"}));
}

// Each directory renamed into is synced through a descriptor that can be synced: reopened for
// reading through the walk's descriptor, whoever runs the program; one the user may write and pass
// through but not read (-wx) with its whole file system; one closed meanwhile (--x) cannot be, and
// the failure names it as the run spelled it. The files stay in place either way.
TEST_F(PosixFileSystemTest, SyncReplacedDirectoriesSyncsWhatItCanAndNamesWhatItCannot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the child as the user nobody";
  const fs::perms readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(Top.Path, readable);
  fs::permissions(DriveC, readable);
  const fs::path bulletins = DriveC / "Bull";
  ASSERT_EQ(chown(bulletins.c_str(), 65534, 65534), 0);
  const DriveMap drives = Drives();
  struct Case {
    const char* name;
    bool as_root;
    mode_t before;  // the directory's permissions while the file is replaced
    mode_t after;   // and when it is synced
    int error;
    const char* directory;
  };
  const Case cases[] = {
      {"a directory the user may read", false, 0700, 0700, kDosOk, ""},
      {"a directory the user may write and pass through, not read", false, 0300, 0300, kDosOk, ""},
      {"a directory closed to the user after the rename", false, 0700, 0100, kDosAccessDenied, "C:\\BULL\\"},
      {"a directory closed to everyone, synced by root", true, 0700, 0000, kDosOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chmod(bulletins.c_str(), c.before), 0);
    const auto body = [&] {
      PosixFileSystem disk(drives);
      if (int error = Replace(disk, "C:\\BULL\\MODEM.BBS", c.name); error != kDosOk) return 90 + error;
      if (int error = Replace(disk, "C:\\BULL\\GENERAL.BBS", c.name); error != kDosOk) return 90 + error;
      if (chmod(bulletins.c_str(), c.after) != 0) return 80;
      // Left for later, named by its identity, it is not tried: nothing fails yet.
      struct stat held {};
      if (stat(bulletins.c_str(), &held) != 0) return 79;
      std::string directory = "stale";
      if (disk.SyncReplacedDirectories({DirectoryIdentity{held.st_dev, held.st_ino}}, directory) != kDosOk ||
          !directory.empty()) {
        return 78;
      }
      directory = "stale";
      const int error = disk.SyncReplacedDirectories(directory);
      if (directory != c.directory) return 81;
      // Synced, or not to be tried again: nothing is left to sync either way but what failed.
      std::string again;
      const int second = disk.SyncReplacedDirectories(again);
      if (error == kDosOk && (second != kDosOk || !again.empty())) return 82;
      return error;
    };
    EXPECT_EQ(c.as_root ? body() : RunUnprivileged(body), c.error);
    ASSERT_EQ(chmod(bulletins.c_str(), 0700), 0);
    EXPECT_EQ(ReadRealFile(bulletins / "MODEM.BBS"), c.name);
    EXPECT_EQ(RealNames(bulletins), (std::vector<std::string>{"GENERAL.BBS", "MODEM.BBS"}));
  }
}

// Below a directory that is neither this user's nor root's, its owner may hard-link there any file
// (where fs.protected_hardlinks is off), make a pipe it keeps silent (holding a root run and its
// locks for good) or a file of holes (read as zeros for hours): root's run refuses what that user
// could have put at a name, and reads the sysop's own copies and whatever lies in its own
// directories.
TEST_F(PosixFileSystemTest, WhatAnotherUserCouldHavePutAtTheNameIsNotRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  constexpr uid_t kNobody = 65534;
  constexpr uid_t kDaemon = 1;
  const fs::path account = DriveC / "Acct";
  fs::create_directories(account);
  ASSERT_EQ(chown(account.c_str(), kNobody, kNobody), 0);
  const fs::path secret = DriveC / "secret";
  WriteRealFile(secret, "root's secret");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  const auto file_of = [](const fs::path& path, uid_t owner) {
    WriteRealFile(path, "the sysop's");
    return chown(path.c_str(), owner, owner) == 0;
  };
  const auto pipe_of = [](const fs::path& path, uid_t owner) {
    return mkfifo(path.c_str(), 0644) == 0 && chown(path.c_str(), owner, owner) == 0;
  };
  // Nothing but holes: no block on the disk.
  const auto hollow = [](const fs::path& path, off_t length, uid_t owner) {
    WriteRealFile(path, "");
    return truncate(path.c_str(), length) == 0 && chown(path.c_str(), owner, owner) == 0;
  };
  constexpr off_t kGiB = off_t{1} << 30;
  struct Case {
    const char* name;
    fs::path file;
    std::function<bool(const fs::path&)> arrange;
    int error;
    std::string remark;
    bool pipe = false;  // opened as a stream only: a plain file's open refuses every pipe
  };
  const Case cases[] = {
      {"a hard link to root's file", account / "KORVAL.CFG",
       [&](const fs::path& f) { return link(secret.c_str(), f.c_str()) == 0; }, kDosAccessDenied,
       "it has 1 other name(s) (hard links) and lies in another user's directory, so it is not read"},
      {"a third user's file", account / "STATCOL.CFG", [&](const fs::path& f) { return file_of(f, kDaemon); },
       kDosAccessDenied, "it belongs to neither this user nor the directory's owner, so it is not read"},
      {"the sysop's copy given to the user", account / "SFNODE.DAT",
       [&](const fs::path& f) { return file_of(f, kNobody); }, kDosOk, ""},
      {"root's own copy", account / "CALLERS.LOG", [&](const fs::path& f) { return file_of(f, 0); }, kDosOk, ""},
      {"the user's own file with two names", account / "TWICE.LOG",
       [&](const fs::path& f) { return file_of(f, kNobody) && link(f.c_str(), (account / "ALSO.LOG").c_str()) == 0; },
       kDosOk, ""},
      {"a third user's file in root's directory", DriveC / "BBS" / "THIRD.CFG",
       [&](const fs::path& f) { return file_of(f, kDaemon); }, kDosOk, ""},
      {"the user's pipe", account / "USER.LOG", [&](const fs::path& f) { return pipe_of(f, kNobody); },
       kDosAccessDenied, "it is another user's pipe, so it is not read", true},
      {"root's pipe", account / "ROOT.LOG", [&](const fs::path& f) { return pipe_of(f, 0); }, kDosOk, "", true},
      {"the user's pipe in root's directory", DriveC / "BBS" / "PIPE.LOG",
       [&](const fs::path& f) { return pipe_of(f, kNobody); }, kDosOk, "", true},
      {"a gibibyte of holes", account / "HOLES.LOG", [&](const fs::path& f) { return hollow(f, kGiB, kNobody); },
       kDosAccessDenied,
       "it is 1073741824 bytes long but holds 0 bytes on the disk (a file with holes), so it is not read"},
      {"longer than any callers log", account / "LONG.LOG",
       [&](const fs::path& f) { return hollow(f, 65 * kGiB, kNobody); }, kDosAccessDenied,
       "it is 69793218560 bytes long, more than a callers log can be (64 GiB), so it is not read"},
      {"holes in root's directory", DriveC / "BBS" / "HOLES.LOG",
       [&](const fs::path& f) { return hollow(f, kGiB, kNobody); }, kDosOk, ""},
  };
  PosixFileSystem disk(Drives());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.arrange(c.file));
    const std::string path = "C:\\" + c.file.parent_path().filename().string() + "\\" + c.file.filename().string();
    for (bool stream : {false, true}) {
      if (c.pipe && !stream) continue;
      std::unique_ptr<InputFile> file;
      std::string remark;
      EXPECT_EQ(stream ? disk.OpenStreamForReading(path, kNoSilenceBound, file, remark)
                       : disk.OpenForReading(path, file, remark),
                c.error);
      EXPECT_EQ(remark, c.remark);
      EXPECT_EQ(file == nullptr, c.error != kDosOk);
    }
  }
}

}  // namespace
