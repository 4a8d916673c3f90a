#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/dos_error.h"
#include "platform/posix/signal_flags.h"

namespace {

constexpr size_t kWriteBufferSize = 64 * 1024;

// For calls on a directory, or on a file whose directory vanished after the path was resolved,
// a missing name means a missing path.
int PathErrorFromErrno(int errno_value) {
  return errno_value == ENOENT ? kDosPathNotFound : DosErrorFromErrno(errno_value);
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// DOS neither empties, replaces nor erases a read-only file. A file that grants no one write
// permission stands for that attribute, whoever runs the program (root included); a file this
// user may not write is protected too, though its directory would let a rename replace it.
bool IsWriteProtected(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return false;
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// The file that replaces another keeps who may read it: it takes the replaced file's permissions
// and group, and its owner when root runs the program (the BBS may run as another user). What
// cannot be carried over stays as created.
void TakeOverAccess(const std::string& replaced, const std::string& replacement) {
  struct stat status {};
  if (stat(replaced.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  const uid_t owner = geteuid() == 0 ? status.st_uid : static_cast<uid_t>(-1);
  if (chown(replacement.c_str(), owner, status.st_gid) != 0) {
    // Another group than one's own cannot be given; the permissions still can.
  }
  if (chmod(replacement.c_str(), status.st_mode & 0777) != 0) {
    // A file system without permissions keeps its own.
  }
}

// The names in a directory without "." and ".."; returns an errno value, 0 on success.
int ReadEntries(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return errno;
  int error = 0;
  for (;;) {
    errno = 0;
    dirent* entry = readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(listing);
  return error;
}

// Writes all of `size` bytes; returns a DOS error number.
int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (written == 0) return kDosDiskWrite;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return kDosOk;
}

// Waits until the descriptor has bytes (or their end) to read, or a signal asks the run to end;
// another signal (a new window size, the suspend key) is passed to `follow` and the wait goes on.
// The signals stay blocked from the look at the flags until the wait has begun.
int WaitForInput(int fd, const std::function<void()>& follow) {
  const sigset_t signals = FlaggedSignals();
  sigset_t previous;
  for (;;) {
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    if (EndRequested()) {
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      return kDosInterrupted;
    }
    pollfd input{fd, POLLIN, 0};
    const int ready = ppoll(&input, 1, nullptr, &previous);
    const int wait_error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (ready > 0) return kDosOk;
    if (ready < 0 && wait_error != EINTR) return DosErrorFromErrno(wait_error);
    if (follow && !EndRequested()) follow();
  }
}

// A pipe that no writer has opened yet reads as ended, though its bytes are still to come; poll
// tells it from one whose writer has come and gone (that one reports a hang-up).
bool AwaitsWriter(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return false;
  pollfd state{fd, POLLIN, 0};
  return poll(&state, 1, 0) == 0;
}

class PosixInputFile : public InputFile {
 public:
  // `stream`: the descriptor is a device opened without blocking, whose reads wait in ppoll.
  PosixInputFile(int fd, bool stream, const std::function<void()>& follow)
      : fd_(fd), stream_(stream), follow_(follow) {}
  ~PosixInputFile() override {
    if (fd_ >= 0) close(fd_);
  }

  int Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (fd_ < 0) return kDosInvalidHandle;
    // A device that never ends (/dev/zero) is read until a signal asks the run to end.
    if (stream_ && EndRequested()) return kDosInterrupted;
    for (;;) {
      ssize_t count = read(fd_, buffer, capacity);
      if (count > 0 || (count == 0 && (!stream_ || !AwaitsWriter(fd_)))) {
        got = static_cast<size_t>(count);
        return kDosOk;
      }
      if (count == 0) {
        if (int error = WaitForInput(fd_, follow_); error != kDosOk) return error;
        continue;
      }
      if (stream_ && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A pipe not yet opened by its writer also waits here, for the writer and its bytes.
        if (int error = WaitForInput(fd_, follow_); error != kDosOk) return error;
        continue;
      }
      if (errno != EINTR) return DosErrorFromErrno(errno);
      if (stream_ && EndRequested()) return kDosInterrupted;
    }
  }

  int Close() override {
    if (fd_ < 0) return kDosInvalidHandle;
    int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close is interrupted, so EINTR is no failure.
    if (close(fd) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
    return kDosOk;
  }

 private:
  int fd_;
  bool stream_;
  const std::function<void()>& follow_;  // the file system's, which outlives its files
};

// Opens without ever waiting: a pipe without a writer would block open() for good. Only a plain
// file is taken unless `streams_too`; a directory never is (POSIX opens one for reading, DOS
// refuses it).
int OpenInput(const std::string& path, bool streams_too, const std::function<void()>& follow,
              std::unique_ptr<InputFile>& file) {
  int fd = -1;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosErrorFromErrno(errno);
  struct stat status {};
  const bool known = fstat(fd, &status) == 0;
  const bool plain = known && S_ISREG(status.st_mode);
  if (!known || S_ISDIR(status.st_mode) || (!plain && !streams_too)) {
    close(fd);
    return kDosAccessDenied;
  }
  file = std::make_unique<PosixInputFile>(fd, !plain, follow);
  return kDosOk;
}

class PosixOutputFile : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) { buffer_.reserve(kWriteBufferSize); }
  // Closed quietly: what was written still reaches the file, but nothing is synced or reported.
  ~PosixOutputFile() override {
    if (fd_ < 0) return;
    if (error_ == kDosOk) WriteAll(fd_, buffer_.data(), buffer_.size());
    close(fd_);
  }

  int Write(std::string_view bytes) override {
    if (fd_ < 0) return kDosInvalidHandle;
    if (error_ != kDosOk) return error_;
    if (buffer_.size() + bytes.size() <= kWriteBufferSize) {
      buffer_.append(bytes);
      return kDosOk;
    }
    if (int error = Flush(); error != kDosOk) return error;
    if (bytes.size() >= kWriteBufferSize) {
      error_ = WriteAll(fd_, bytes.data(), bytes.size());
      return error_;
    }
    buffer_.append(bytes);
    return kDosOk;
  }

  int Close() override {
    if (fd_ < 0) return kDosInvalidHandle;
    int error = error_ != kDosOk ? error_ : Flush();
    // A device such as a terminal or /dev/null cannot be synced; that is no failure.
    if (error == kDosOk && fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) error = DosErrorFromErrno(errno);
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR && error == kDosOk) error = DosErrorFromErrno(errno);
    return error;
  }

 private:
  // A failed write leaves the file in an unknown state, so every later call reports the failure.
  int Flush() {
    error_ = WriteAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return error_;
  }

  int fd_;
  int error_ = kDosOk;
  std::string buffer_;
};

}  // namespace

bool ListPosixDirectory(const std::string& directory, std::vector<std::string>& names) {
  int error = ReadEntries(directory, names);
  return error == 0 || (error == EACCES && IsDirectory(directory));
}

PosixFileSystem::PosixFileSystem(DriveMap drives) : drives_(std::move(drives)) {
  for (std::string& root : drives_.Roots) {
    if (root.empty()) continue;
    if (char* canonical = realpath(root.c_str(), nullptr)) {
      root = canonical;
      free(canonical);
    }
  }
}

ResolvedPath PosixFileSystem::Resolve(std::string_view path) {
  std::string current;
  if (int error = CurrentDirectory(current); error != kDosOk) return ResolvedPath{error, ""};
  return ResolveDosPath(path, current, drives_, ListPosixDirectory);
}

int PosixFileSystem::CurrentDirectory(std::string& path) {
  std::string buffer(PATH_MAX, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return PathErrorFromErrno(errno);
    buffer.resize(buffer.size() * 2);
  }
  path = buffer.c_str();
  return kDosOk;
}

int PosixFileSystem::ChangeDirectory(std::string_view path) {
  ResolvedPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  if (chdir(resolved.Path.c_str()) != 0) return PathErrorFromErrno(errno);
  return kDosOk;
}

int PosixFileSystem::OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file) {
  ResolvedPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  return OpenInput(resolved.Path, /*streams_too=*/false, follow_, file);
}

int PosixFileSystem::OpenStreamForReading(std::string_view path, std::unique_ptr<InputFile>& file) {
  ResolvedPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  return OpenInput(resolved.Path, /*streams_too=*/true, follow_, file);
}

int PosixFileSystem::Create(std::string_view path, std::unique_ptr<OutputFile>& file) {
  ResolvedPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  if (IsWriteProtected(resolved.Path)) return kDosAccessDenied;
  int fd = -1;
  do {
    fd = open(resolved.Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return PathErrorFromErrno(errno);
  file = std::make_unique<PosixOutputFile>(fd);
  return kDosOk;
}

int PosixFileSystem::Rename(std::string_view from, std::string_view to) {
  ResolvedPath source = Resolve(from);
  if (source.Error != kDosOk) return source.Error;
  ResolvedPath target = Resolve(to);
  if (target.Error != kDosOk) return target.Error;
  if (IsDirectory(source.Path) || IsWriteProtected(target.Path)) return kDosAccessDenied;
  TakeOverAccess(target.Path, source.Path);
  if (rename(source.Path.c_str(), target.Path.c_str()) != 0) return DosErrorFromErrno(errno);
  // The existing file of that name, whatever its case, was replaced in one step; now it takes the
  // name as spelled.
  std::string spelled = SpelledPath(to, target.Path);
  if (spelled != target.Path && rename(target.Path.c_str(), spelled.c_str()) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

int PosixFileSystem::Erase(std::string_view path) {
  ResolvedPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  if (IsWriteProtected(resolved.Path)) return kDosAccessDenied;
  if (unlink(resolved.Path.c_str()) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

int PosixFileSystem::ListDirectory(std::string_view directory, std::vector<std::string>& names) {
  ResolvedPath resolved = Resolve(directory);
  if (resolved.Error != kDosOk) return resolved.Error;
  std::vector<std::string> entries;
  if (int error = ReadEntries(resolved.Path, entries); error != 0) return PathErrorFromErrno(error);
  std::sort(entries.begin(), entries.end());
  names = std::move(entries);
  return kDosOk;
}
