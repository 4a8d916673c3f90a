#include "platform/posix/posix_file_system.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/dos_error.h"

namespace {

namespace fs = std::filesystem;

void WriteRealFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string ReadRealFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> RealNames(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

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

// A fresh temporary directory holding drive C's root, "dosc"; the current directory is restored
// and the directory removed afterwards.
class PosixFileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "korval-fs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top_ = fs::canonical(pattern);
    start_ = fs::current_path();
    drive_c_ = top_ / "dosc";
    fs::create_directories(drive_c_ / "BBS" / "Logs");
    fs::create_directories(drive_c_ / "Bull");
    WriteRealFile(drive_c_ / "BBS" / "SFNODE.DAT", "node");
    WriteRealFile(drive_c_ / "BBS" / "Logs" / "Callers.Log", "log");
  }
  void TearDown() override {
    fs::current_path(start_);
    std::error_code ignored;
    fs::permissions(top_, fs::perms::owner_all, ignored);
    fs::remove_all(top_, ignored);
  }

  DriveMap Drives() const {
    DriveMap drives;
    drives.Roots['C' - 'A'] = drive_c_.string();
    return drives;
  }

  fs::path top_;
  fs::path start_;
  fs::path drive_c_;
};

TEST_F(PosixFileSystemTest, NamesMatchIgnoringCase) {
  PosixFileSystem disk(Drives());
  EXPECT_EQ(ReadAll(disk, "c:\\bbs\\sfnode.dat"), "node");
  EXPECT_EQ(ReadAll(disk, "C:/BBS/LOGS/CALLERS.LOG"), "log");

  // An existing file of another case is the one emptied and rewritten.
  std::unique_ptr<OutputFile> file;
  ASSERT_EQ(disk.Create("C:\\bbs\\SfNode.Dat", file), kDosOk);
  EXPECT_EQ(file->Write("new"), kDosOk);
  EXPECT_EQ(file->Close(), kDosOk);
  EXPECT_EQ(RealNames(drive_c_ / "BBS"), (std::vector<std::string>{"Logs", "SFNODE.DAT"}));
  EXPECT_EQ(ReadRealFile(drive_c_ / "BBS" / "SFNODE.DAT"), "new");

  // A new file gets the name as spelled.
  ASSERT_EQ(disk.Create("C:\\BULL\\Modem.Bbs", file), kDosOk);
  EXPECT_EQ(file->Close(), kDosOk);
  EXPECT_EQ(RealNames(drive_c_ / "Bull"), (std::vector<std::string>{"Modem.Bbs"}));

  EXPECT_EQ(disk.Erase("c:\\bull\\MODEM.BBS"), kDosOk);
  EXPECT_TRUE(RealNames(drive_c_ / "Bull").empty());
}

TEST_F(PosixFileSystemTest, RenameReplacesTheTargetWhateverItsCase) {
  PosixFileSystem disk(Drives());
  WriteRealFile(drive_c_ / "Bull" / "modem.bbs", "stale");
  WriteRealFile(drive_c_ / "Bull" / "MODEM.BBS.korval-tmp", "fresh");
  EXPECT_EQ(disk.Rename("C:\\BULL\\modem.bbs.KORVAL-TMP", "C:\\BULL\\MODEM.BBS"), kDosOk);
  EXPECT_EQ(RealNames(drive_c_ / "Bull"), (std::vector<std::string>{"MODEM.BBS"}));
  EXPECT_EQ(ReadRealFile(drive_c_ / "Bull" / "MODEM.BBS"), "fresh");

  // Made by this run: the listing of Bull read for the first rename must show it.
  std::unique_ptr<OutputFile> file;
  ASSERT_EQ(disk.Create("C:\\BULL\\x.tmp", file), kDosOk);
  ASSERT_EQ(file->Write("newer"), kDosOk);
  ASSERT_EQ(file->Close(), kDosOk);
  EXPECT_EQ(disk.Rename("C:\\BULL\\X.TMP", "C:\\BULL\\MODEM.BBS"), kDosOk);
  EXPECT_EQ(RealNames(drive_c_ / "Bull"), (std::vector<std::string>{"MODEM.BBS"}));
  EXPECT_EQ(ReadRealFile(drive_c_ / "Bull" / "MODEM.BBS"), "newer");

  // A file renamed to its own name in another case takes the new spelling.
  EXPECT_EQ(disk.Rename("C:\\BULL\\MODEM.BBS", "C:\\BULL\\Modem.Bbs"), kDosOk);
  EXPECT_EQ(RealNames(drive_c_ / "Bull"), (std::vector<std::string>{"Modem.Bbs"}));
  EXPECT_EQ(ReadRealFile(drive_c_ / "Bull" / "Modem.Bbs"), "newer");
}

TEST_F(PosixFileSystemTest, DriveLettersAndCurrentDirectory) {
  fs::create_directories(top_ / "elsewhere");
  fs::current_path(top_ / "elsewhere");
  PosixFileSystem disk(Drives());
  std::string start;
  ASSERT_EQ(disk.CurrentDirectory(start), kDosOk);
  EXPECT_EQ(start, (top_ / "elsewhere").string());

  EXPECT_EQ(disk.ChangeDirectory("c:"), kDosOk);
  std::string current;
  ASSERT_EQ(disk.CurrentDirectory(current), kDosOk);
  EXPECT_EQ(current, drive_c_.string());

  EXPECT_EQ(disk.ChangeDirectory("C:\\BBS\\"), kDosOk);
  EXPECT_EQ(ReadAll(disk, "SFNODE.DAT"), "node");
  EXPECT_EQ(ReadAll(disk, "logs\\callers.log"), "log");
  EXPECT_EQ(ReadAll(disk, "\\bbs\\sfnode.dat"), "node");
  EXPECT_EQ(disk.ChangeDirectory("C:"), kDosOk);
  ASSERT_EQ(disk.CurrentDirectory(current), kDosOk);
  EXPECT_EQ(current, (drive_c_ / "BBS").string());
  std::vector<std::string> names;
  EXPECT_EQ(disk.ListDirectory("", names), kDosOk);
  EXPECT_EQ(names, (std::vector<std::string>{"Logs", "SFNODE.DAT"}));
  EXPECT_EQ(disk.ListDirectory("C:\\", names), kDosOk);
  EXPECT_EQ(names, (std::vector<std::string>{"BBS", "Bull"}));

  EXPECT_EQ(disk.ChangeDirectory(start), kDosOk);
  ASSERT_EQ(disk.CurrentDirectory(current), kDosOk);
  EXPECT_EQ(current, start);
}

TEST_F(PosixFileSystemTest, DriveRootReachedThroughASymbolicLink) {
  fs::create_directory_symlink(drive_c_, top_ / "link");
  DriveMap drives;
  drives.Roots['C' - 'A'] = (top_ / "link").string() + "/";
  PosixFileSystem disk(drives);
  ASSERT_EQ(disk.ChangeDirectory("C:\\BBS"), kDosOk);
  // getcwd names the real directory; the drive is still recognised, so ".." stops at its root.
  EXPECT_EQ(disk.ChangeDirectory("..\\..\\.."), kDosOk);
  std::string current;
  ASSERT_EQ(disk.CurrentDirectory(current), kDosOk);
  EXPECT_EQ(current, drive_c_.string());
}

TEST_F(PosixFileSystemTest, Errors) {
  WriteRealFile(top_ / "plain", "x");
  struct Case {
    const char* name;
    std::function<int(FileSystem&)> operation;
    int error;
  };
  std::unique_ptr<InputFile> input;
  std::unique_ptr<OutputFile> output;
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
      {"create where a directory stands", [&](FileSystem& d) { return d.Create("C:\\BULL", output); },
       kDosAccessDenied},
      {"create in a missing directory", [&](FileSystem& d) { return d.Create("C:\\NONE\\X.BBS", output); },
       kDosPathNotFound},
      {"create on an unmapped drive", [&](FileSystem& d) { return d.Create("z:X.BBS", output); }, kDosInvalidDrive},
      {"change to a missing directory", [](FileSystem& d) { return d.ChangeDirectory("C:\\NONE"); }, kDosPathNotFound},
      {"change to a file", [&](FileSystem& d) { return d.ChangeDirectory((top_ / "plain").string()); },
       kDosPathNotFound},
      {"change to an unmapped drive", [](FileSystem& d) { return d.ChangeDirectory("Q:\\"); }, kDosInvalidDrive},
      {"erase a missing file", [](FileSystem& d) { return d.Erase("C:\\BULL\\NONE.BBS"); }, kDosFileNotFound},
      {"erase a directory", [](FileSystem& d) { return d.Erase("C:\\BULL"); }, kDosAccessDenied},
      {"rename a missing file", [](FileSystem& d) { return d.Rename("C:\\BULL\\A", "C:\\BULL\\B"); }, kDosFileNotFound},
      {"rename into a missing directory", [](FileSystem& d) { return d.Rename("C:\\BBS\\SFNODE.DAT", "C:\\NO\\X"); },
       kDosPathNotFound},
      {"rename a directory", [](FileSystem& d) { return d.Rename("C:\\BULL", "C:\\BULL2"); }, kDosAccessDenied},
      {"list a missing directory", [&](FileSystem& d) { return d.ListDirectory("C:\\NONE", names); }, kDosPathNotFound},
      {"list a file", [&](FileSystem& d) { return d.ListDirectory("C:\\BBS\\SFNODE.DAT", names); }, kDosPathNotFound},
  };
  PosixFileSystem disk(Drives());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.operation(disk), c.error);
  }
  EXPECT_EQ(input, nullptr);
  EXPECT_EQ(output, nullptr);
  EXPECT_EQ(RealNames(drive_c_), (std::vector<std::string>{"BBS", "Bull"}));
  EXPECT_EQ(RealNames(drive_c_ / "BBS"), (std::vector<std::string>{"Logs", "SFNODE.DAT"}));
  EXPECT_TRUE(RealNames(drive_c_ / "Bull").empty());
}

TEST_F(PosixFileSystemTest, ReadOnlyFileIsNeitherEmptiedReplacedNorErased) {
  // Root may write any file; the missing write permission still marks the file read-only.
  PosixFileSystem disk(Drives());
  const fs::path bulletin = drive_c_ / "Bull" / "MODEM.BBS";
  WriteRealFile(bulletin, "kept");
  WriteRealFile(drive_c_ / "Bull" / "MODEM.BBS.korval-tmp", "new");
  fs::permissions(bulletin, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::unique_ptr<OutputFile> file;
  EXPECT_EQ(disk.Create("C:\\BULL\\modem.bbs", file), kDosAccessDenied);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(disk.Rename("C:\\BULL\\MODEM.BBS.korval-tmp", "C:\\BULL\\Modem.Bbs"), kDosAccessDenied);
  EXPECT_EQ(disk.Erase("C:\\BULL\\MODEM.BBS"), kDosAccessDenied);
  EXPECT_EQ(ReadRealFile(bulletin), "kept");
  EXPECT_EQ(RealNames(drive_c_ / "Bull"), (std::vector<std::string>{"MODEM.BBS", "MODEM.BBS.korval-tmp"}));

  // Write permission for anyone lifts it.
  fs::permissions(bulletin, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(disk.Rename("C:\\BULL\\MODEM.BBS.korval-tmp", "C:\\BULL\\MODEM.BBS"), kDosOk);
  EXPECT_EQ(ReadRealFile(bulletin), "new");
}

TEST_F(PosixFileSystemTest, ReplacementTakesOverTheReplacedFilesAccess) {
  PosixFileSystem disk(Drives());
  const fs::path bulletin = drive_c_ / "Bull" / "MODEM.BBS";
  const fs::path replacement = drive_c_ / "Bull" / "MODEM.BBS.korval-tmp";
  WriteRealFile(bulletin, "old");
  fs::permissions(bulletin, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(bulletin.c_str(), 65534, 65534), 0);
  }
  WriteRealFile(replacement, "new");
  fs::permissions(replacement, fs::perms::all);
  ASSERT_EQ(disk.Rename("C:\\BULL\\MODEM.BBS.korval-tmp", "C:\\BULL\\MODEM.BBS"), kDosOk);
  EXPECT_EQ(ReadRealFile(bulletin), "new");
  struct stat status {};
  ASSERT_EQ(stat(bulletin.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  if (root) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }

  // A new file keeps the access it was created with.
  WriteRealFile(replacement, "first");
  fs::permissions(replacement, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(disk.Rename("C:\\BULL\\MODEM.BBS.korval-tmp", "C:\\BULL\\GENERAL.BBS"), kDosOk);
  ASSERT_EQ(stat((drive_c_ / "Bull" / "GENERAL.BBS").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(PosixFileSystemTest, FullDeviceFailsWithDiskWriteError) {
  PosixFileSystem disk(Drives());
  std::unique_ptr<OutputFile> file;
  ASSERT_EQ(disk.Create("/dev/full", file), kDosOk);
  EXPECT_EQ(file->Write("buffered until Close"), kDosOk);
  EXPECT_EQ(file->Close(), kDosDiskWrite);

  // A write larger than the buffer reaches the device at once, and the failure stays reported.
  ASSERT_EQ(disk.Create("/DEV/FULL", file), kDosOk);
  EXPECT_EQ(file->Write(std::string(100 * 1024, 'x')), kDosDiskWrite);
  EXPECT_EQ(file->Write("more"), kDosDiskWrite);
  EXPECT_EQ(file->Close(), kDosDiskWrite);
}

TEST_F(PosixFileSystemTest, WritesKeepTheirOrderAcrossTheBuffer) {
  PosixFileSystem disk(Drives());
  std::string expected;
  std::unique_ptr<OutputFile> file;
  ASSERT_EQ(disk.Create("C:\\BULL\\BIG.BBS", file), kDosOk);
  const std::string pieces[] = {"head\r\n", std::string(40 * 1024, 'a'), std::string(30 * 1024, 'b'),
                                std::string(70 * 1024, 'c'), "tail\r\n"};
  for (const std::string& piece : pieces) {
    EXPECT_EQ(file->Write(piece), kDosOk);
    expected += piece;
  }
  EXPECT_EQ(file->Close(), kDosOk);
  EXPECT_EQ(file->Close(), kDosInvalidHandle);
  EXPECT_EQ(ReadRealFile(drive_c_ / "Bull" / "BIG.BBS"), expected);
  EXPECT_EQ(ReadAll(disk, "c:\\bull\\big.bbs", 4096), expected);

  // A file destroyed without Close still gets what was written to it.
  ASSERT_EQ(disk.Create("C:\\BULL\\DROPPED.BBS", file), kDosOk);
  EXPECT_EQ(file->Write("kept"), kDosOk);
  file.reset();
  EXPECT_EQ(ReadRealFile(drive_c_ / "Bull" / "DROPPED.BBS"), "kept");
}

TEST_F(PosixFileSystemTest, ReadFillsLargeBlocksUntilTheEnd) {
  std::string content(200 * 1024 + 17, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  WriteRealFile(drive_c_ / "BBS" / "Logs" / "Callers.Log", content);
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
  fs::permissions(top_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(drive_c_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(drive_c_ / "BBS", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(drive_c_ / "BBS" / "SFNODE.DAT", fs::perms::owner_read | fs::perms::others_read);
  fs::permissions(drive_c_ / "BBS" / "Logs", fs::perms::owner_all);
  DriveMap drives = Drives();

  struct Case {
    const char* name;
    std::function<int(FileSystem&)> operation;
    int error;
  };
  const Case cases[] = {
      {"create in a directory of another user",
       [](FileSystem& d) {
         std::unique_ptr<OutputFile> file;
         return d.Create("C:\\BBS\\NEW.BBS", file);
       },
       kDosAccessDenied},
      {"create over a file of another user",
       [](FileSystem& d) {
         std::unique_ptr<OutputFile> file;
         return d.Create("C:\\BBS\\SFNODE.DAT", file);
       },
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunUnprivileged([&] {
                PosixFileSystem disk(drives);
                return c.operation(disk);
              }),
              c.error);
  }
  EXPECT_EQ(ReadRealFile(drive_c_ / "BBS" / "SFNODE.DAT"), "node");
  EXPECT_FALSE(fs::exists(drive_c_ / "BBS" / "NEW.BBS"));
}

TEST_F(PosixFileSystemTest, FileOfAnotherUserIsNotReplacedThroughAnOpenDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the child as the user nobody";
  const fs::perms readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(top_, readable);
  fs::permissions(drive_c_, readable);
  fs::permissions(drive_c_ / "Bull", fs::perms::all);  // anyone may add and remove names
  WriteRealFile(drive_c_ / "Bull" / "MODEM.BBS", "root's");
  WriteRealFile(drive_c_ / "Bull" / "GENERAL.BBS", "root's");
  const DriveMap drives = Drives();
  struct Case {
    const char* name;
    std::function<int(FileSystem&)> operation;
    int error;
  };
  const Case cases[] = {
      {"replace it",
       [](FileSystem& d) {
         std::unique_ptr<OutputFile> file;
         if (int error = d.Create("C:\\BULL\\MODEM.BBS.korval-tmp", file); error != kDosOk) return error;
         if (int error = file->Close(); error != kDosOk) return error;
         return d.Rename("C:\\BULL\\MODEM.BBS.korval-tmp", "C:\\BULL\\MODEM.BBS");
       },
       kDosAccessDenied},
      {"erase it", [](FileSystem& d) { return d.Erase("C:\\BULL\\GENERAL.BBS"); }, kDosAccessDenied},
      {"erase a file of its own", [](FileSystem& d) { return d.Erase("C:\\BULL\\MODEM.BBS.korval-tmp"); }, kDosOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunUnprivileged([&] {
                PosixFileSystem disk(drives);
                return c.operation(disk);
              }),
              c.error);
  }
  EXPECT_EQ(ReadRealFile(drive_c_ / "Bull" / "MODEM.BBS"), "root's");
  EXPECT_EQ(RealNames(drive_c_ / "Bull"), (std::vector<std::string>{"GENERAL.BBS", "MODEM.BBS"}));
}

}  // namespace
