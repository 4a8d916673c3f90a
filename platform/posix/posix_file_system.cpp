#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/dos_error.h"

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

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override {
    if (fd_ >= 0) close(fd_);
  }

  int Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (fd_ < 0) return kDosInvalidHandle;
    for (;;) {
      ssize_t count = read(fd_, buffer, capacity);
      if (count >= 0) {
        got = static_cast<size_t>(count);
        return kDosOk;
      }
      if (errno != EINTR) return DosErrorFromErrno(errno);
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
};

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
  return ResolveDosPath(
      path, current, drives_,
      [](const std::string& entry) {
        struct stat status {};
        return lstat(entry.c_str(), &status) == 0;
      },
      [this](const std::string& directory, std::string_view name, std::string& entry) {
        return FindListedEntry(listings_, directory, name, entry);
      });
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
  int fd = -1;
  do {
    fd = open(resolved.Path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosErrorFromErrno(errno);
  // POSIX opens a directory for reading; DOS refuses it.
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    close(fd);
    return kDosAccessDenied;
  }
  file = std::make_unique<PosixInputFile>(fd);
  return kDosOk;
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
  NoteEntryMade(listings_, resolved.Path);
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
  NoteEntryRemoved(listings_, source.Path);
  NoteEntryMade(listings_, target.Path);
  // The existing file of that name, whatever its case, was replaced in one step; now it takes the
  // name as spelled.
  std::string spelled = SpelledPath(to, target.Path);
  if (spelled != target.Path) {
    if (rename(target.Path.c_str(), spelled.c_str()) != 0) return DosErrorFromErrno(errno);
    NoteEntryRemoved(listings_, target.Path);
    NoteEntryMade(listings_, spelled);
  }
  return kDosOk;
}

int PosixFileSystem::Erase(std::string_view path) {
  ResolvedPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  if (IsWriteProtected(resolved.Path)) return kDosAccessDenied;
  if (unlink(resolved.Path.c_str()) != 0) return DosErrorFromErrno(errno);
  NoteEntryRemoved(listings_, resolved.Path);
  return kDosOk;
}

int PosixFileSystem::ListDirectory(std::string_view directory, std::vector<std::string>& names) {
  ResolvedPath resolved = Resolve(directory);
  if (resolved.Error != kDosOk) return resolved.Error;
  std::vector<std::string> entries;
  if (int error = ReadDirectoryEntries(resolved.Path, entries); error != 0) return PathErrorFromErrno(error);
  // A fresh listing: the names that are looked up next in this directory are matched in it.
  KeepListing(listings_, resolved.Path, entries);
  std::sort(entries.begin(), entries.end());
  names = std::move(entries);
  return kDosOk;
}
