// Pipes and devices in place of the files the programs read: a plain file's open refuses them at
// once, a stream's reads wait for them and give way to a signal that asks the run to end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos_error.h"
#include "platform/memory/reads_in_turn.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/signal_flags.h"
#include "platform/posix/test_open_count.h"
#include "platform/posix/test_temp_directory.h"
#include "platform/posix/unique_fd.h"

namespace {

namespace fs = std::filesystem;

class PosixInputStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallSignalFlags();
    ClearSignalFlags();
  }
  void TearDown() override { ClearSignalFlags(); }

  // Drive C: is the test's own directory, slot 2 of Roots ('C' - 'A'), so C:\CALLERS.LOG names the
  // file CALLERS.LOG under Top.
  DriveMap Drives() const {
    DriveMap drives;
    drives.Roots['C' - 'A'] = Top.Path.string();
    return drives;
  }

  // C:\CALLERS.LOG opened as a stream or as a file.
  static int OpenLog(PosixFileSystem& disk, bool stream, std::unique_ptr<InputFile>& file) {
    return stream ? disk.OpenStreamForReading("C:\\CALLERS.LOG", file) : disk.OpenForReading("C:\\CALLERS.LOG", file);
  }

  ScopedTempDir Top{"korval-stream"};
};

// Sends `signal_number` to this thread every 20 ms until stopped, so that one surely comes while
// the read waits.
class SignalRepeater {
 public:
  // Must be built on the thread that will read, as pthread_self() here becomes the target: a
  // signal handled on another thread would not break into the reader's blocking call. The first 50
  // ms give the read time to begin waiting.
  explicit SignalRepeater(int signal_number) : Target(pthread_self()) {
    Sender = std::thread([this, signal_number] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      while (!Done) {
        pthread_kill(Target, signal_number);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~SignalRepeater() {
    Done = true;
    Sender.join();
  }

 private:
  pthread_t Target;
  std::atomic<bool> Done = false;
  std::thread Sender;
};

TEST_F(PosixInputStreamTest, PlainFileOpenRefusesPipesAndDevicesAtOnce) {
  // No writer ever opens this pipe, so an ordinary blocking open for reading would hang here; the
  // devices below are reached through links, which the open must look behind.
  ASSERT_EQ(mkfifo((Top.Path / "KORVAL.CFG").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Top.Path / "STATCOL.CFG");
  fs::create_symlink("/dev/full", Top.Path / "SFNODE.DAT");
  PosixFileSystem disk(Drives());
  PosixClock wall;
  for (const char* name : {"C:\\KORVAL.CFG", "C:\\STATCOL.CFG", "C:\\SFNODE.DAT"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<InputFile> file;
    const int64_t start = wall.MonotonicMilliseconds();
    EXPECT_EQ(disk.OpenForReading(name, file), kDosAccessDenied);
    EXPECT_EQ(file, nullptr);
    EXPECT_LT(wall.MonotonicMilliseconds() - start, 1000) << "no wait for a writer";
  }
}

// The kind is judged on what the walk saw, so a pipe or a device refused is never opened: root's run
// would otherwise open whatever device another user names (a watchdog counts down from its open).
TEST_F(PosixInputStreamTest, APipeOrADeviceRefusedIsNeverOpened) {
  ASSERT_EQ(mkfifo((Top.Path / "pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", Top.Path / "STATCOL.CFG");
  struct Case {
    std::string name;
    fs::path watched;
    std::string remark;
  };
  std::vector<Case> cases = {{"C:\\pipe", Top.Path / "pipe", "it is a pipe, not a file"},
                             {"C:\\STATCOL.CFG", Top.Path / "pipe", "it is a pipe, not a file"}};
  if (geteuid() == 0) {
    ASSERT_EQ(mknod((Top.Path / "device").c_str(), S_IFCHR | 0600, makedev(1, 5)), 0);
    cases.push_back({"C:\\device", Top.Path / "device", "it is a device, not a file"});
  } else {
    std::cout << "the device case needs root (mknod); only the pipe is checked\n";
  }
  PosixFileSystem disk(Drives());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenCount opens(c.watched);
    std::unique_ptr<InputFile> file;
    std::string remark;
    EXPECT_EQ(disk.OpenForReading(c.name, file, remark), kDosAccessDenied);
    EXPECT_EQ(remark, c.remark);
    EXPECT_EQ(opens.Opens(), 0);
  }
}

TEST_F(PosixInputStreamTest, PipeWithoutWriterWaitsUntilASignalEndsTheRun) {
  ASSERT_EQ(mkfifo((Top.Path / "CALLERS.LOG").c_str(), 0600), 0);
  PosixFileSystem disk(Drives());
  struct Case {
    const char* name;
    int signal_number;
  };
  const Case cases[] = {{"interrupt", SIGINT}, {"termination", SIGTERM}, {"hang-up", SIGHUP}, {"quit", SIGQUIT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before leaves its signal pending, as the last check demands, and that would end
    // this case's read before it had waited.
    ClearSignalFlags();
    std::unique_ptr<InputFile> file;
    ASSERT_EQ(disk.OpenStreamForReading("C:\\CALLERS.LOG", file), kDosOk) << "the open does not wait";
    EXPECT_FALSE(file->IsPlainFile()) << "its reads may wait until a signal ends them";
    char buffer[64];
    size_t got = 99;
    int error = kDosOk;
    {
      SignalRepeater signals(c.signal_number);
      error = file->Read(buffer, sizeof buffer, got);
    }
    EXPECT_EQ(error, kDosInterrupted);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(PendingSignal(), c.signal_number) << "the flag is left for the console";
  }
}

// A pipe that sends nothing ends a read after the most silent seconds given, with a device read
// fault; the bytes it sent before are read. 0 seconds: a read takes only what is at hand.
TEST_F(PosixInputStreamTest, PipeSilentForTheGivenSecondsEndsTheRead) {
  const fs::path pipe = Top.Path / "CALLERS.LOG";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  PosixFileSystem disk(Drives());
  PosixClock wall;
  struct Case {
    const char* name;
    int most_silent_seconds;
    const char* sent;  // nullptr: no writer ever opens the pipe
  };
  const Case cases[] = {{"no writer", 1, nullptr}, {"a writer that pauses", 1, "NODE 1\r\n"}, {"no wait", 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<InputFile> file;
    std::string remark;
    ASSERT_EQ(disk.OpenStreamForReading("C:\\CALLERS.LOG", c.most_silent_seconds, file, remark), kDosOk);
    UniqueFd writer;
    char buffer[64];
    size_t got = 0;
    if (c.sent != nullptr) {
      writer.Reset(open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      ASSERT_GE(writer.Fd, 0);
      ASSERT_EQ(write(writer.Fd, c.sent, strlen(c.sent)), static_cast<ssize_t>(strlen(c.sent)));
      ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
      EXPECT_EQ(std::string(buffer, got), c.sent);
    }
    int waits = 0;
    file->CallBeforeWaiting([&waits] { ++waits; });
    const int64_t start = wall.MonotonicMilliseconds();
    EXPECT_EQ(file->Read(buffer, sizeof buffer, got), kDosDeviceReadFault);
    EXPECT_EQ(got, 0u);
    EXPECT_GE(wall.MonotonicMilliseconds() - start, c.most_silent_seconds * 1000 - 1);
    EXPECT_EQ(waits, c.most_silent_seconds > 0 ? 1 : 0) << "no wait, nothing said before it";
  }
}

TEST_F(PosixInputStreamTest, PipeWaitGoesOnThroughOtherSignals) {
  ASSERT_EQ(mkfifo((Top.Path / "CALLERS.LOG").c_str(), 0600), 0);
  PosixFileSystem disk(Drives());
  std::unique_ptr<InputFile> file;
  ASSERT_EQ(disk.OpenStreamForReading("C:\\CALLERS.LOG", file), kDosOk);
  // The writer comes late and pauses between its lines; a change of window size meanwhile is
  // no reason to give up.
  std::thread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // The stream opened above is the pipe's reader already, so this open for writing does not
    // wait.
    const int fd = open((Top.Path / "CALLERS.LOG").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "NODE 1\r\n", 8), 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(write(fd, "NODE 2\r\n", 8), 8);
    close(fd);
  });
  std::string read;
  {
    SignalRepeater resizes(SIGWINCH);
    char buffer[64];
    size_t got = 0;
    int error = kDosOk;
    while ((error = file->Read(buffer, sizeof buffer, got)) == kDosOk && got > 0) read.append(buffer, got);
    EXPECT_EQ(error, kDosOk);
  }
  writer.join();
  EXPECT_EQ(read, "NODE 1\r\nNODE 2\r\n") << "the end comes once the writer closes";
  EXPECT_EQ(file->Close(), kDosOk);
}

TEST_F(PosixInputStreamTest, PipeCallsBeforeWaitingOnlyWhenItHasNoBytes) {
  const fs::path pipe = Top.Path / "CALLERS.LOG";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Opened for reading and writing, the pipe has a writer and never blocks the test.
  const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  // The first line is in the pipe before the stream is opened, so the first read has bytes at hand
  // and must not make the call.
  ASSERT_EQ(write(writer, "NODE 1\r\n", 8), 8);
  PosixFileSystem disk(Drives());
  std::unique_ptr<InputFile> file;
  ASSERT_EQ(disk.OpenStreamForReading("C:\\CALLERS.LOG", file), kDosOk);
  // The call brings the next bytes, so the read ends at once when the call comes before its wait;
  // when it does not, a late writer ends the wait and the count shows the fault.
  int calls = 0;
  file->CallBeforeWaiting([&] {
    ++calls;
    EXPECT_EQ(write(writer, "NODE 2\r\n", 8), 8);
  });
  std::atomic<bool> done = false;
  std::thread late([&] {
    // Gives the test up to 300 sleeps of 10 ms, about 3 s, and looks at done between them so that
    // a passing test need not sit the time out.
    for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) {
      EXPECT_EQ(write(writer, "LATE\r\n", 6), 6);
    }
  });
  char buffer[64];
  size_t got = 0;
  ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_EQ(std::string(buffer, got), "NODE 1\r\n");
  EXPECT_EQ(calls, 0) << "bytes at hand: no wait";
  // The pipe is empty now: Read makes the call, whose 8 bytes then end its wait.
  ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_EQ(std::string(buffer, got), "NODE 2\r\n");
  EXPECT_EQ(calls, 1);
  done = true;
  late.join();
  close(writer);
}

// Writes the file and waits until its bytes are on the disk.
void WriteToTheDisk(const fs::path& path, const std::string& content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ASSERT_EQ(fsync(fd), 0);
  close(fd);
}

// Drops the file's bytes from the page cache, so that a read must wait for the disk.
void DropFromMemory(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
  close(fd);
}

// Whether this kernel and file system can read a plain file without waiting for the disk.
bool ReadsWithoutWaiting(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  char byte = 0;
  iovec space{&byte, 1};
  // RWF_NOWAIT reads only what is in memory. EAGAIN means the bytes would have to be waited for,
  // which still proves the flag is supported; another error counts as no support.
  const bool supported = preadv2(fd, &space, 1, 0, RWF_NOWAIT) >= 0 || errno == EAGAIN;
  close(fd);
  return supported;
}

TEST_F(PosixInputStreamTest, PlainFileCallsBeforeWaitingOnlyForBytesStillOnTheDisk) {
  const fs::path path = Top.Path / "CALLERS.LOG";
  const std::string content(1 << 20, 'x');
  WriteToTheDisk(path, content);
  const bool without_waiting = ReadsWithoutWaiting(path);
  PosixFileSystem disk(Drives());
  // Returns the calls made while the whole file is read, and the reads it took.
  auto read_all = [&](int& reads) {
    std::unique_ptr<InputFile> file;
    EXPECT_EQ(disk.OpenStreamForReading("C:\\CALLERS.LOG", file), kDosOk);
    int calls = 0;
    file->CallBeforeWaiting([&] { ++calls; });
    std::vector<char> buffer(256 * 1024);
    size_t got = 0;
    size_t total = 0;
    reads = 0;
    do {
      EXPECT_EQ(file->Read(buffer.data(), buffer.size(), got), kDosOk);
      total += got;
      ++reads;
    } while (got > 0 && reads < 1000);
    EXPECT_EQ(total, content.size());
    return calls;
  };
  int reads = 0;
  {
    SCOPED_TRACE("in memory");
    const int calls = read_all(reads);
    EXPECT_EQ(calls, without_waiting ? 0 : reads);
  }
  {
    SCOPED_TRACE("dropped from memory");
    DropFromMemory(path);
    const int calls = read_all(reads);
    if (without_waiting) {
      EXPECT_GE(calls, 1);
      EXPECT_LT(calls, reads);
    } else {
      EXPECT_EQ(calls, reads);
    }
  }
}

TEST_F(PosixInputStreamTest, PlainFileReadsAtOffsetsFromTwoThreadsAtOnce) {
  const fs::path path = Top.Path / "CALLERS.LOG";
  std::string content(4 << 20, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  WriteToTheDisk(path, content);
  const bool without_waiting = ReadsWithoutWaiting(path);
  PosixFileSystem disk(Drives());
  for (bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "opened as a stream" : "opened as a file");
    std::unique_ptr<InputFile> file;
    ASSERT_EQ(OpenLog(disk, stream, file), kDosOk);
    std::vector<char> buffer(100);
    size_t got = 0;
    const uint64_t size = content.size();
    const std::pair<uint64_t, size_t> reads[] = {
        {12345, 100}, {size - 10, 10}, {size, 0}, {size + 1000, 0}, {~0ull, 0}};
    for (const auto& [offset, bytes] : reads) {
      SCOPED_TRACE(offset);
      ASSERT_EQ(file->ReadAt(offset, buffer.data(), buffer.size(), got, nullptr), kDosOk);
      ASSERT_EQ(got, bytes);
      EXPECT_EQ(std::string(buffer.data(), got), content.substr(std::min<uint64_t>(offset, size), bytes));
    }
    // Dropped from memory first: what waits for the disk says so on the thread that reads.
    DropFromMemory(path);
    const ReadsInTurn seen = ReadInTurnOnTwoThreads(*file, content, 64 * 1024);
    EXPECT_EQ(seen.Wrong, 0);
    EXPECT_EQ(seen.WaitsElsewhere, 0);
    EXPECT_GE(seen.Waits, 1);
    if (!without_waiting) {
      EXPECT_EQ(seen.Waits, 64) << "each read may wait";
    }
    // Read goes on from where it was.
    ASSERT_EQ(file->Read(buffer.data(), 8, got), kDosOk);
    EXPECT_EQ(std::string(buffer.data(), got), content.substr(0, 8));
  }
  ASSERT_EQ(mkfifo((Top.Path / "PIPE").c_str(), 0600), 0);
  std::unique_ptr<InputFile> pipe;
  ASSERT_EQ(disk.OpenStreamForReading("C:\\PIPE", pipe), kDosOk);
  char byte = 0;
  size_t got = 0;
  EXPECT_EQ(pipe->ReadAt(0, &byte, 1, got, nullptr), kDosInvalidHandle) << "a stream has no offsets";
  uint64_t size = 1;
  EXPECT_EQ(pipe->Size(size), kDosInvalidHandle) << "nor a size";
}

TEST_F(PosixInputStreamTest, PlainFileSizeIsTheSizeNow) {
  const fs::path path = Top.Path / "CALLERS.LOG";
  WriteToTheDisk(path, "CALLER\r\n");
  PosixFileSystem disk(Drives());
  for (bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "opened as a stream" : "opened as a file");
    std::unique_ptr<InputFile> file;
    ASSERT_EQ(OpenLog(disk, stream, file), kDosOk);
    const uint64_t before = fs::file_size(path);
    uint64_t size = 0;
    ASSERT_EQ(file->Size(size), kDosOk);
    EXPECT_EQ(size, before);
    // The host adds a line while the log is open.
    const UniqueFd appender(open(path.c_str(), O_WRONLY | O_APPEND));
    ASSERT_GE(appender.Fd, 0);
    ASSERT_EQ(write(appender.Fd, "ANSI\r\n", 6), 6);
    ASSERT_EQ(file->Size(size), kDosOk);
    EXPECT_EQ(size, before + 6);
    ASSERT_EQ(file->Close(), kDosOk);
    EXPECT_EQ(file->Size(size), kDosInvalidHandle) << "closed";
  }
}

TEST_F(PosixInputStreamTest, DeviceThatNeverEndsIsReadUntilASignalEndsTheRun) {
  fs::create_symlink("/dev/zero", Top.Path / "CALLERS.LOG");
  PosixFileSystem disk(Drives());
  std::unique_ptr<InputFile> file;
  ASSERT_EQ(disk.OpenStreamForReading("C:\\CALLERS.LOG", file), kDosOk);
  EXPECT_FALSE(file->IsPlainFile());
  std::vector<char> buffer(64 * 1024, 'x');
  size_t got = 0;
  // 100 reads of 64 KiB are 6.25 MiB, each filled whole, so the stream is seen to go on while no
  // signal is noted.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(file->Read(buffer.data(), buffer.size(), got), kDosOk);
    ASSERT_EQ(got, buffer.size());
  }
  // raise returns after the handler has run, so the flag is set before the read starts. The device
  // has bytes at all times, so Read must look at the flag even when nothing makes it wait.
  raise(SIGTERM);
  EXPECT_EQ(file->Read(buffer.data(), buffer.size(), got), kDosInterrupted);
  EXPECT_EQ(got, 0u);
}

TEST_F(PosixInputStreamTest, PlainFileReadsTheSameAsAStream) {
  {
    std::FILE* out = std::fopen((Top.Path / "CALLERS.LOG").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("NODE 1\r\n", out);
    std::fclose(out);
  }
  PosixFileSystem disk(Drives());
  std::unique_ptr<InputFile> file;
  ASSERT_EQ(disk.OpenStreamForReading("C:\\CALLERS.LOG", file), kDosOk);
  EXPECT_TRUE(file->IsPlainFile()) << "its reads end by themselves";
  char buffer[64];
  size_t got = 0;
  ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_EQ(std::string(buffer, got), "NODE 1\r\n");
  // The second read finds the end at once with kDosOk and 0 bytes, where a pipe with an open
  // writer would wait.
  ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_EQ(got, 0u);
  fs::create_directory(Top.Path / "LOGS");
  std::unique_ptr<InputFile> directory;
  EXPECT_EQ(disk.OpenStreamForReading("C:\\LOGS", directory), kDosAccessDenied);
}

}  // namespace
