#include "platform/memory/memory_file_system.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/dos_error.h"

namespace {

constexpr int kInjected = kDosHardwareFailure;

DriveMap DriveC() {
  DriveMap drives;
  drives.Roots['C' - 'A'] = "/dosc";
  return drives;
}

// Drive C with the host's directory, one log and an empty bulletin directory.
MemoryFileSystem TestDisk() {
  MemoryFileSystem disk(DriveC());
  disk.AddFile("/dosc/BBS/SFNODE.DAT", "node");
  disk.AddFile("/dosc/BBS/Logs/CALLERS.LOG", "log");
  disk.AddDirectory("/dosc/BULL");
  return disk;
}

std::string ReadAll(FileSystem& files, std::string_view path) {
  std::unique_ptr<InputFile> file;
  EXPECT_EQ(files.OpenForReading(path, file), kDosOk) << path;
  if (!file) return "<not opened>";
  std::string content;
  char buffer[64];
  size_t got = 0;
  while (file->Read(buffer, sizeof buffer, got) == kDosOk && got > 0) content.append(buffer, got);
  EXPECT_EQ(file->Close(), kDosOk);
  return content;
}

int WriteFile(FileSystem& files, std::string_view path, std::string_view content) {
  std::unique_ptr<OutputFile> file;
  if (int error = files.Create(path, file); error != kDosOk) return error;
  if (int error = file->Write(content); error != kDosOk) return error;
  return file->Close();
}

TEST(MemoryFileSystem, NamesMatchIgnoringCase) {
  MemoryFileSystem disk = TestDisk();
  EXPECT_EQ(ReadAll(disk, "c:\\bbs\\sfnode.dat"), "node");

  // An existing file of another case is the one emptied and rewritten.
  EXPECT_EQ(WriteFile(disk, "C:\\bbs\\SfNode.Dat", "new"), kDosOk);
  EXPECT_EQ(disk.Files.at("/dosc/BBS/SFNODE.DAT"), "new");
  EXPECT_EQ(disk.Files.count("/dosc/BBS/SfNode.Dat"), 0u);

  // A new file gets the name as spelled.
  EXPECT_EQ(WriteFile(disk, "C:\\bull\\Modem.Bbs", "m"), kDosOk);
  EXPECT_EQ(disk.Files.at("/dosc/BULL/Modem.Bbs"), "m");

  EXPECT_EQ(disk.Erase("c:\\BULL\\MODEM.BBS"), kDosOk);
  EXPECT_EQ(disk.Files.count("/dosc/BULL/Modem.Bbs"), 0u);
}

TEST(MemoryFileSystem, Errors) {
  struct Case {
    const char* name;
    std::function<int(MemoryFileSystem&)> operation;
    int error;
  };
  std::unique_ptr<InputFile> input;
  std::unique_ptr<OutputFile> output;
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
      {"create in a missing directory", [&](MemoryFileSystem& d) { return d.Create("C:\\NONE\\X.BBS", output); },
       kDosPathNotFound},
      {"create where a directory stands", [&](MemoryFileSystem& d) { return d.Create("C:\\BULL", output); },
       kDosAccessDenied},
      {"change to a missing directory", [](MemoryFileSystem& d) { return d.ChangeDirectory("C:\\NONE"); },
       kDosPathNotFound},
      {"change to a file", [](MemoryFileSystem& d) { return d.ChangeDirectory("C:\\BBS\\SFNODE.DAT"); },
       kDosPathNotFound},
      {"change to an unmapped drive", [](MemoryFileSystem& d) { return d.ChangeDirectory("q:"); }, kDosInvalidDrive},
      {"erase a missing file", [](MemoryFileSystem& d) { return d.Erase("C:\\BULL\\NONE.BBS"); }, kDosFileNotFound},
      {"erase a directory", [](MemoryFileSystem& d) { return d.Erase("C:\\BULL"); }, kDosAccessDenied},
      {"rename a missing file", [](MemoryFileSystem& d) { return d.Rename("C:\\BULL\\A", "C:\\BULL\\B"); },
       kDosFileNotFound},
      {"rename into a missing directory",
       [](MemoryFileSystem& d) { return d.Rename("C:\\BBS\\SFNODE.DAT", "C:\\NONE\\X"); }, kDosPathNotFound},
      {"rename onto a directory", [](MemoryFileSystem& d) { return d.Rename("C:\\BBS\\SFNODE.DAT", "C:\\BULL"); },
       kDosAccessDenied},
      {"list a missing directory", [&](MemoryFileSystem& d) { return d.ListDirectory("C:\\NONE", names); },
       kDosPathNotFound},
      {"list a file", [&](MemoryFileSystem& d) { return d.ListDirectory("C:\\BBS\\SFNODE.DAT", names); },
       kDosPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    auto files_before = disk.Files;
    EXPECT_EQ(c.operation(disk), c.error);
    EXPECT_EQ(disk.Files, files_before);
    EXPECT_EQ(disk.Current, "/");
    EXPECT_EQ(disk.OpenFiles, 0);
  }
}

TEST(MemoryFileSystem, ChangeDirectoryFollowsDriveRules) {
  MemoryFileSystem disk = TestDisk();
  std::string current;
  EXPECT_EQ(disk.ChangeDirectory("c:"), kDosOk);
  EXPECT_EQ(disk.Current, "/dosc");
  EXPECT_EQ(disk.ChangeDirectory("bbs\\logs"), kDosOk);
  EXPECT_EQ(disk.CurrentDirectory(current), kDosOk);
  EXPECT_EQ(current, "/dosc/BBS/Logs");
  EXPECT_EQ(ReadAll(disk, "Callers.Log"), "log");
  EXPECT_EQ(disk.ChangeDirectory("C:"), kDosOk);
  EXPECT_EQ(disk.Current, "/dosc/BBS/Logs");
  EXPECT_EQ(disk.ChangeDirectory("\\"), kDosOk);
  EXPECT_EQ(disk.Current, "/dosc");
  EXPECT_EQ(disk.ChangeDirectory("/"), kDosOk);
  EXPECT_EQ(disk.Current, "/");
  EXPECT_EQ(disk.ChangeDirectory(current), kDosOk);
  EXPECT_EQ(disk.Current, "/dosc/BBS/Logs");
}

TEST(MemoryFileSystem, ListDirectoryGivesSortedNamesOfFilesAndDirectories) {
  MemoryFileSystem disk = TestDisk();
  disk.AddFile("/dosc/BBS/Logs/deep/OTHER", "");
  disk.AddFile("/dosc/BBS/ALPHA", "");
  std::vector<std::string> names;
  EXPECT_EQ(disk.ListDirectory("c:\\bbs", names), kDosOk);
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "Logs", "SFNODE.DAT"}));
  EXPECT_EQ(disk.ChangeDirectory("C:\\BBS\\LOGS"), kDosOk);
  EXPECT_EQ(disk.ListDirectory("", names), kDosOk);
  EXPECT_EQ(names, (std::vector<std::string>{"CALLERS.LOG", "deep"}));
  EXPECT_EQ(disk.ListDirectory("/", names), kDosOk);
  EXPECT_EQ(names, (std::vector<std::string>{"dosc"}));
}

TEST(MemoryFileSystem, CountsAndLogsEveryCall) {
  MemoryFileSystem disk = TestDisk();
  std::unique_ptr<InputFile> input;
  ASSERT_EQ(disk.OpenForReading("C:\\BBS\\sfnode.dat", input), kDosOk);
  char buffer[16];
  size_t got = 0;
  EXPECT_EQ(input->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_EQ(input->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(input->Close(), kDosOk);
  EXPECT_EQ(WriteFile(disk, "C:\\BULL\\New.tmp", "x"), kDosOk);
  EXPECT_EQ(disk.Rename("C:\\BULL\\NEW.TMP", "C:\\BULL\\New.BBS"), kDosOk);
  EXPECT_EQ(disk.Erase("C:\\BULL\\New.BBS"), kDosOk);
  EXPECT_EQ(disk.Erase("E:\\GONE"), kDosInvalidDrive);
  std::vector<std::string> names;
  EXPECT_EQ(disk.ListDirectory("C:\\BULL", names), kDosOk);
  EXPECT_EQ(disk.ChangeDirectory("C:"), kDosOk);
  std::string current;
  EXPECT_EQ(disk.CurrentDirectory(current), kDosOk);

  struct Expected {
    FileOperation operation;
    const char* path;
    const char* target;
  };
  const Expected expected[] = {
      {FileOperation::kOpen, "/dosc/BBS/SFNODE.DAT", ""},
      {FileOperation::kRead, "", ""},
      {FileOperation::kRead, "", ""},
      {FileOperation::kClose, "", ""},
      {FileOperation::kCreate, "/dosc/BULL/New.tmp", ""},
      {FileOperation::kWrite, "", ""},
      {FileOperation::kClose, "", ""},
      {FileOperation::kRename, "/dosc/BULL/New.tmp", "/dosc/BULL/New.BBS"},
      {FileOperation::kErase, "/dosc/BULL/New.BBS", ""},
      {FileOperation::kErase, "E:\\GONE", ""},
      {FileOperation::kList, "/dosc/BULL", ""},
      {FileOperation::kChangeDirectory, "/dosc", ""},
      {FileOperation::kCurrentDirectory, "/dosc", ""},
  };
  ASSERT_EQ(disk.Events.size(), std::size(expected));
  EXPECT_EQ(disk.Operations, static_cast<long>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(disk.Events[i].Operation, expected[i].operation);
    EXPECT_EQ(disk.Events[i].Path, expected[i].path);
    EXPECT_EQ(disk.Events[i].Target, expected[i].target);
  }
}

// The chosen operation returns the injected error and changes nothing; the others go on working.
TEST(MemoryFileSystem, FailOperationNumberFailsThatOperationOnly) {
  struct Case {
    const char* name;
    std::function<int(MemoryFileSystem&, InputFile&, OutputFile&)> operation;
  };
  std::vector<std::string> names;
  std::string current;
  std::unique_ptr<InputFile> input;
  std::unique_ptr<OutputFile> output;
  const Case cases[] = {
      {"open",
       [&](MemoryFileSystem& d, InputFile&, OutputFile&) { return d.OpenForReading("C:\\BBS\\SFNODE.DAT", input); }},
      {"create new",
       [&](MemoryFileSystem& d, InputFile&, OutputFile&) { return d.Create("C:\\BULL\\NEW.BBS", output); }},
      {"create over a file",
       [&](MemoryFileSystem& d, InputFile&, OutputFile&) { return d.Create("C:\\BBS\\SFNODE.DAT", output); }},
      {"read",
       [](MemoryFileSystem&, InputFile& in, OutputFile&) {
         char buffer[8];
         size_t got = 99;
         int error = in.Read(buffer, sizeof buffer, got);
         EXPECT_EQ(got, 0u);
         return error;
       }},
      {"write", [](MemoryFileSystem&, InputFile&, OutputFile& out) { return out.Write("lost"); }},
      {"close input", [](MemoryFileSystem&, InputFile& in, OutputFile&) { return in.Close(); }},
      {"close output", [](MemoryFileSystem&, InputFile&, OutputFile& out) { return out.Close(); }},
      {"rename",
       [](MemoryFileSystem& d, InputFile&, OutputFile&) { return d.Rename("C:\\BBS\\SFNODE.DAT", "C:\\BULL\\X"); }},
      {"erase", [](MemoryFileSystem& d, InputFile&, OutputFile&) { return d.Erase("C:\\BBS\\SFNODE.DAT"); }},
      {"change directory", [](MemoryFileSystem& d, InputFile&, OutputFile&) { return d.ChangeDirectory("C:\\BBS"); }},
      {"list", [&](MemoryFileSystem& d, InputFile&, OutputFile&) { return d.ListDirectory("C:\\BBS", names); }},
      {"current directory",
       [&](MemoryFileSystem& d, InputFile&, OutputFile&) {
         current = "unchanged";
         int error = d.CurrentDirectory(current);
         EXPECT_EQ(current, "unchanged");
         return error;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    disk.AddFile("/dosc/BULL/OPEN.BBS", "");
    std::unique_ptr<InputFile> log;
    std::unique_ptr<OutputFile> open_output;
    ASSERT_EQ(disk.OpenForReading("C:\\BBS\\LOGS\\CALLERS.LOG", log), kDosOk);
    ASSERT_EQ(disk.Create("C:\\BULL\\OPEN.BBS", open_output), kDosOk);
    ASSERT_EQ(open_output->Write("kept"), kDosOk);
    input.reset();
    output.reset();
    auto files_before = disk.Files;
    disk.FailOperationNumber = disk.Operations + 1;
    disk.FailError = kInjected;

    EXPECT_EQ(c.operation(disk, *log, *open_output), kInjected);
    EXPECT_EQ(disk.Operations, disk.FailOperationNumber);
    EXPECT_EQ(disk.Files, files_before);
    EXPECT_EQ(disk.Current, "/");
    EXPECT_EQ(disk.OpenFiles, 2);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(output, nullptr);

    // The failed read took nothing and the failed closes left their files open.
    char buffer[8];
    size_t got = 0;
    EXPECT_EQ(log->Read(buffer, sizeof buffer, got), kDosOk);
    EXPECT_EQ(std::string(buffer, got), "log");
    EXPECT_EQ(open_output->Write("!"), kDosOk);
    EXPECT_EQ(disk.Files.at("/dosc/BULL/OPEN.BBS"), "kept!");
    EXPECT_EQ(log->Close(), kDosOk);
    EXPECT_EQ(open_output->Close(), kDosOk);
    EXPECT_EQ(disk.OpenFiles, 0);
  }
}

TEST(MemoryFileSystem, RenameReplacesTheTargetWhateverItsCase) {
  struct Case {
    const char* name;
    const char* existing;  // POSIX path of a file already standing at the target, or ""
    const char* from;
    const char* to;
    const char* result;  // POSIX path that holds the content afterwards
  };
  const Case cases[] = {
      {"new name", "", "C:\\BULL\\M.TMP", "C:\\BULL\\Modem.Bbs", "/dosc/BULL/Modem.Bbs"},
      {"same spelling replaced", "/dosc/BULL/MODEM.BBS", "C:\\BULL\\M.TMP", "C:\\BULL\\MODEM.BBS",
       "/dosc/BULL/MODEM.BBS"},
      {"other case replaced and respelled", "/dosc/BULL/modem.bbs", "c:\\bull\\m.tmp", "C:\\BULL\\MODEM.BBS",
       "/dosc/BULL/MODEM.BBS"},
      {"into another directory", "/dosc/BBS/MODEM.BBS", "C:\\BULL\\M.TMP", "C:\\BBS\\Modem.bbs", "/dosc/BBS/Modem.bbs"},
      {"own name in another case", "", "C:\\BULL\\M.TMP", "C:\\BULL\\m.tmp", "/dosc/BULL/m.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    disk.AddFile("/dosc/BULL/M.TMP", "fresh");
    if (*c.existing != '\0') disk.AddFile(c.existing, "stale");
    EXPECT_EQ(disk.Rename(c.from, c.to), kDosOk);
    EXPECT_EQ(disk.Files.count("/dosc/BULL/M.TMP"), std::string(c.result) == "/dosc/BULL/M.TMP" ? 1u : 0u);
    if (*c.existing != '\0' && c.existing != std::string(c.result)) {
      EXPECT_EQ(disk.Files.count(c.existing), 0u);
    }
    ASSERT_EQ(disk.Files.count(c.result), 1u);
    EXPECT_EQ(disk.Files.at(c.result), "fresh");
    EXPECT_EQ(disk.Files.size(), 3u);
  }
}

TEST(MemoryFileSystem, ReadOnlyRefusesChanges) {
  struct Case {
    const char* name;
    std::set<std::string> read_only;
    std::function<int(MemoryFileSystem&)> change;
  };
  std::unique_ptr<OutputFile> output;
  const Case cases[] = {
      {"create over a read-only file",
       {"/dosc/BBS/SFNODE.DAT"},
       [&](MemoryFileSystem& d) { return d.Create("c:\\bbs\\sfnode.dat", output); }},
      {"create in a read-only directory",
       {"/dosc/BULL"},
       [&](MemoryFileSystem& d) { return d.Create("C:\\BULL\\NEW.BBS", output); }},
      {"create on a write-protected disk",
       {"/"},
       [&](MemoryFileSystem& d) { return d.Create("C:\\BULL\\NEW.BBS", output); }},
      {"erase a read-only file",
       {"/dosc/BBS/SFNODE.DAT"},
       [](MemoryFileSystem& d) { return d.Erase("C:\\BBS\\SFNODE.DAT"); }},
      {"erase in a read-only directory",
       {"/dosc/BBS"},
       [](MemoryFileSystem& d) { return d.Erase("C:\\BBS\\SFNODE.DAT"); }},
      {"rename a read-only file",
       {"/dosc/BBS/SFNODE.DAT"},
       [](MemoryFileSystem& d) { return d.Rename("C:\\BBS\\SFNODE.DAT", "C:\\BULL\\X"); }},
      {"rename into a read-only directory",
       {"/dosc/BULL"},
       [](MemoryFileSystem& d) { return d.Rename("C:\\BBS\\SFNODE.DAT", "C:\\BULL\\X"); }},
      {"rename over a read-only file",
       {"/dosc/BBS/Logs/CALLERS.LOG"},
       [](MemoryFileSystem& d) { return d.Rename("C:\\BBS\\SFNODE.DAT", "C:\\BBS\\LOGS\\callers.log"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk = TestDisk();
    disk.ReadOnly = c.read_only;
    auto files_before = disk.Files;
    output.reset();
    EXPECT_EQ(c.change(disk), kDosAccessDenied);
    EXPECT_EQ(disk.Files, files_before);
    EXPECT_EQ(output, nullptr);
    // Reading is still allowed.
    EXPECT_EQ(ReadAll(disk, "C:\\BBS\\SFNODE.DAT"), "node");
  }
}

TEST(MemoryFileSystem, DiskCapacityRefusesWholeWrites) {
  MemoryFileSystem disk = TestDisk();  // 7 bytes in use
  disk.DiskCapacity = 12;
  std::unique_ptr<OutputFile> file;
  ASSERT_EQ(disk.Create("C:\\BULL\\A.BBS", file), kDosOk);
  EXPECT_EQ(file->Write("abc"), kDosOk);
  EXPECT_EQ(file->Write("def"), kDosDiskWrite);
  EXPECT_EQ(disk.Files.at("/dosc/BULL/A.BBS"), "abc");
  EXPECT_EQ(file->Write("de"), kDosOk);
  EXPECT_EQ(file->Write("f"), kDosDiskWrite);
  EXPECT_EQ(file->Close(), kDosOk);
  EXPECT_EQ(disk.Files.at("/dosc/BULL/A.BBS"), "abcde");

  // Emptying a file on Create gives its bytes back.
  ASSERT_EQ(disk.Create("C:\\BULL\\a.bbs", file), kDosOk);
  EXPECT_EQ(file->Write("vwxyz"), kDosOk);
  EXPECT_EQ(file->Close(), kDosOk);
  EXPECT_EQ(disk.Files.at("/dosc/BULL/A.BBS"), "vwxyz");
}

TEST(MemoryFileSystem, WritesShowAtOnceAndReadersKeepTheirContent) {
  MemoryFileSystem disk = TestDisk();
  std::unique_ptr<InputFile> input;
  ASSERT_EQ(disk.OpenForReading("C:\\BBS\\SFNODE.DAT", input), kDosOk);
  std::unique_ptr<OutputFile> output;
  ASSERT_EQ(disk.Create("C:\\BBS\\SFNODE.DAT", output), kDosOk);
  EXPECT_EQ(output->Write("half"), kDosOk);
  EXPECT_EQ(disk.Files.at("/dosc/BBS/SFNODE.DAT"), "half");
  EXPECT_EQ(disk.OpenFiles, 2);

  char buffer[16];
  size_t got = 0;
  EXPECT_EQ(input->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_EQ(std::string(buffer, got), "node");

  // Files destroyed without Close are closed quietly.
  input.reset();
  output.reset();
  EXPECT_EQ(disk.OpenFiles, 0);
  EXPECT_EQ(disk.Files.at("/dosc/BBS/SFNODE.DAT"), "half");
}

TEST(MemoryFileSystem, ReadChunkShortensReads) {
  MemoryFileSystem disk = TestDisk();
  disk.AddFile("/dosc/DATA", "abcdefghij");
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
}

TEST(MemoryFileSystem, ClosedFilesRefuseCalls) {
  MemoryFileSystem disk = TestDisk();
  std::unique_ptr<InputFile> input;
  ASSERT_EQ(disk.OpenForReading("C:\\BBS\\SFNODE.DAT", input), kDosOk);
  EXPECT_EQ(input->Close(), kDosOk);
  char buffer[4];
  size_t got = 0;
  EXPECT_EQ(input->Read(buffer, sizeof buffer, got), kDosInvalidHandle);
  EXPECT_EQ(input->Close(), kDosInvalidHandle);
  std::unique_ptr<OutputFile> output;
  ASSERT_EQ(disk.Create("C:\\BULL\\X", output), kDosOk);
  EXPECT_EQ(output->Close(), kDosOk);
  EXPECT_EQ(output->Write("x"), kDosInvalidHandle);
  EXPECT_EQ(disk.Files.at("/dosc/BULL/X"), "");
  EXPECT_EQ(disk.OpenFiles, 0);
}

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
    ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
    EXPECT_EQ(std::string(buffer, got), "abc");
    ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
    EXPECT_EQ(got, 0u);
  }
  {
    SCOPED_TRACE("its writer pauses: a signal during the wait gives up");
    int waits = 0;
    disk.WhileWaiting = [&] { ++waits; };
    ASSERT_EQ(disk.OpenStreamForReading("C:\\PIPE", file), kDosOk);
    ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
    EXPECT_EQ(waits, 0) << "no wait while bytes are there";
    EXPECT_EQ(file->Read(buffer, sizeof buffer, got), kDosInterrupted);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(waits, 1);
  }
  // A plain file never waits, and opens either way.
  disk.AddFile("/dosc/DATA", "x");
  ASSERT_EQ(disk.OpenStreamForReading("C:\\DATA", file), kDosOk);
  ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
  ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_EQ(got, 0u);
}

}  // namespace
