#include "platform/posix/replacement_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/file_system.h"

namespace {

// O_PATH: a directory that may be passed through but not listed still takes new names.
int OpenDirectoryAt(int at, const char* name, int extra_flags, UniqueFd& directory) {
  int fd = -1;
  do {
    fd = openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC | extra_flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? kDosPathNotFound : DosErrorFromErrno(errno);
  directory.Reset(fd);
  return kDosOk;
}

bool ReadLink(int directory, const std::string& name, std::string& text) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = readlinkat(directory, name.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      text.assign(buffer.data(), static_cast<size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The names of a link's text in order; a trailing "/" adds "." so that the text still names a directory.
std::vector<std::string> NamesOf(std::string_view text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) names.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (!text.empty() && text.back() == '/') names.emplace_back(".");
  return names;
}

// A directory entered on the way a link leads must be as safe as the link.
int EnterDirectory(UniqueFd& directory, const char* name, bool following, std::string& remark) {
  UniqueFd next;
  if (int error = OpenDirectoryAt(directory.Fd, name, O_NOFOLLOW, next); error != kDosOk) return error;
  struct stat status {};
  if (fstat(next.Fd, &status) != 0) return DosErrorFromErrno(errno);
  if (following && !OnlyOursOrRoots(status)) {
    remark =
        "the link leads through " + std::string(name) + ", a directory another user may change, so it is not followed";
    return kDosAccessDenied;
  }
  directory = std::move(next);
  return kDosOk;
}

}  // namespace

bool OnlyOursOrRoots(const struct stat& status) {
  if (status.st_uid != 0 && status.st_uid != geteuid()) return false;
  return !S_ISDIR(status.st_mode) || (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int FindReplacementTarget(const std::string& directory_path, const std::string& name, ReplacementTarget& target,
                          std::string& remark) {
  UniqueFd directory;
  // The directory as the configuration names it, links on its path included: the sysop chose it.
  if (int error = OpenDirectoryAt(AT_FDCWD, directory_path.c_str(), 0, directory); error != kDosOk) return error;
  std::deque<std::string> pending = {name};
  int links = 0;
  while (!pending.empty()) {
    const std::string step = std::move(pending.front());
    pending.pop_front();
    const bool last = pending.empty();
    const bool following = links > 0;
    if (step == "." || step == "..") {
      // A link that names a directory leaves no file to replace.
      if (last) return kDosAccessDenied;
      if (step == ".") continue;
      if (int error = EnterDirectory(directory, "..", following, remark); error != kDosOk) return error;
      continue;
    }
    struct stat status {};
    if (fstatat(directory.Fd, step.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return errno == ENOTDIR ? kDosPathNotFound : DosErrorFromErrno(errno);
      if (!last) return kDosPathNotFound;
      // A new file, or the missing target of a dangling link, which gets created.
      target.Directory = std::move(directory);
      target.Name = step;
      target.Exists = false;
      return kDosOk;
    }
    if (S_ISLNK(status.st_mode)) {
      if (++links > kMostLinksFollowed) return kDosPathNotFound;
      struct stat holder {};
      if (fstat(directory.Fd, &holder) != 0) return DosErrorFromErrno(errno);
      if (!OnlyOursOrRoots(status) || !OnlyOursOrRoots(holder)) {
        remark = "the link " + step + " could be changed by another user, so it is not followed";
        return kDosAccessDenied;
      }
      std::string text;
      if (!ReadLink(directory.Fd, step, text) || text.empty()) return kDosPathNotFound;
      if (text[0] == '/') {
        if (int error = OpenDirectoryAt(AT_FDCWD, "/", 0, directory); error != kDosOk) return error;
      }
      std::vector<std::string> names = NamesOf(text);
      if (names.empty()) return kDosAccessDenied;  // the link names "/"
      pending.insert(pending.begin(), names.begin(), names.end());
      continue;
    }
    if (!last) {
      if (!S_ISDIR(status.st_mode)) return kDosPathNotFound;
      if (int error = EnterDirectory(directory, step.c_str(), following, remark); error != kDosOk) return error;
      continue;
    }
    // DOS neither replaces a directory nor a device by a file.
    if (!S_ISREG(status.st_mode)) return kDosAccessDenied;
    target.Directory = std::move(directory);
    target.Name = step;
    target.Exists = true;
    target.Status = status;
    return kDosOk;
  }
  return kDosAccessDenied;
}
