#include "platform/posix/guarded_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/replacement_remarks.h"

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

// The text of the link open (O_PATH) at `link`, read through that descriptor: the link looked at
// is the link read, whatever its name holds by then.
bool ReadLink(int link, std::string& text) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = readlinkat(link, "", buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      text.assign(buffer.data(), static_cast<size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The names of a path or of a link's text in order; a trailing "/" adds "." so that the text still
// names a directory.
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

bool OursOrRoots(uid_t owner) { return owner == 0 || owner == geteuid(); }

bool StickyOfOursOrRoots(const struct stat& directory) {
  return (directory.st_mode & S_ISVTX) != 0 && OursOrRoots(directory.st_uid);
}

// A name still to be walked: one of the directory's path (or of what a link on it leads to), or
// the name looked for (or what a link there leads to).
struct Step {
  std::string Name;
  bool OnDirectoryPath = false;
};

// Where the walk stands: the open directory and its status.
struct Walk {
  UniqueFd Directory;
  struct stat Status {};
  // Every directory entered so far is this user's or root's: a link of theirs on the directory's
  // path is the sysop's set-up.
  bool SysopsOwn = true;
  // A link was followed under the rule: every directory from here on must be as safe as it.
  bool Guarded = false;
};

// The entry at the name, not following a link; kDosFileNotFound when there is none.
int OpenEntry(int directory, const char* name, UniqueFd& entry, struct stat& status) {
  int fd = -1;
  do {
    fd = openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOTDIR ? kDosPathNotFound : DosErrorFromErrno(errno);
  entry.Reset(fd);
  if (fstat(fd, &status) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

// Makes the open directory the one the walk stands in. Guarded, it must be safe where it lies and
// keep its own entries safe (OnlyOursOrRoots, or sticky and ours or root's).
int Enter(Walk& walk, UniqueFd directory, const struct stat& status, const std::string& name, std::string& remark) {
  if (walk.Guarded &&
      (!EntryOnlyOursOrRoots(walk.Status, status) || (!OnlyOursOrRoots(status) && !StickyOfOursOrRoots(status)))) {
    remark = DirectoryRefusal(name);
    return kDosAccessDenied;
  }
  if (!OursOrRoots(status.st_uid)) walk.SysopsOwn = false;
  walk.Directory = std::move(directory);
  walk.Status = status;
  return kDosOk;
}

// Enters the directory `name` ("/", "." or "..") opened from `at`.
int EnterNamed(Walk& walk, int at, const char* name, std::string& remark) {
  UniqueFd next;
  if (int error = OpenDirectoryAt(at, name, 0, next); error != kDosOk) return error;
  struct stat status {};
  if (fstat(next.Fd, &status) != 0) return DosErrorFromErrno(errno);
  // The root holds itself; the start directory is judged as its own entry too.
  if (at == AT_FDCWD) walk.Status = status;
  return Enter(walk, std::move(next), status, name, remark);
}

}  // namespace

bool OnlyOursOrRoots(const struct stat& status) {
  if (!OursOrRoots(status.st_uid)) return false;
  return !S_ISDIR(status.st_mode) || (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool EntryOnlyOursOrRoots(const struct stat& holder, const struct stat& entry) {
  return OnlyOursOrRoots(holder) || (StickyOfOursOrRoots(holder) && OursOrRoots(entry.st_uid));
}

namespace {

// WalkToEntry; with an empty `name` the walk ends at the directory, which is what it looked for.
int TakeWalk(const std::string& directory_path, const std::string& name, WalkedEntry& end, std::string& remark) {
  Walk walk;
  const bool absolute = directory_path.starts_with("/");
  if (int error = EnterNamed(walk, AT_FDCWD, absolute ? "/" : ".", remark); error != kDosOk) return error;
  std::deque<Step> pending;
  for (std::string& step : NamesOf(directory_path)) pending.push_back(Step{std::move(step), true});
  if (!name.empty()) pending.push_back(Step{name, false});
  int links = 0;
  while (!pending.empty()) {
    const Step step = std::move(pending.front());
    pending.pop_front();
    const bool last = pending.empty() && !step.OnDirectoryPath;
    if (step.Name == "." || step.Name == "..") {
      // A link that names a directory leaves no file at the name.
      if (last) {
        remark = kDirectoryRemark;
        return kDosAccessDenied;
      }
      if (step.Name == ".") continue;
      if (int error = EnterNamed(walk, walk.Directory.Fd, "..", remark); error != kDosOk) return error;
      continue;
    }
    UniqueFd entry;
    struct stat status {};
    if (int error = OpenEntry(walk.Directory.Fd, step.Name.c_str(), entry, status); error != kDosOk) {
      if (error != kDosFileNotFound) return error;
      if (!last) return kDosPathNotFound;
      // A new file, or the missing target of a dangling link, which gets created.
      end.DirectoryStatus = walk.Status;
      end.Directory = std::move(walk.Directory);
      end.Name = step.Name;
      end.Exists = false;
      return kDosOk;
    }
    if (S_ISLNK(status.st_mode)) {
      if (++links > kMostLinksFollowed) return kDosPathNotFound;
      // Below another user's directory the user could have placed or swapped the link.
      const bool sysops = step.OnDirectoryPath && walk.SysopsOwn && OursOrRoots(status.st_uid);
      if (!sysops) {
        if (!OnlyOursOrRoots(status) || !EntryOnlyOursOrRoots(walk.Status, status)) {
          remark = LinkRefusal(step.Name);
          return kDosAccessDenied;
        }
        walk.Guarded = true;
      }
      std::string text;
      if (!ReadLink(entry.Fd, text) || text.empty()) return kDosPathNotFound;
      if (text[0] == '/') {
        if (int error = EnterNamed(walk, AT_FDCWD, "/", remark); error != kDosOk) return error;
      }
      std::vector<std::string> names = NamesOf(text);
      if (names.empty()) return kDosAccessDenied;  // the link names "/"
      for (auto it = names.rbegin(); it != names.rend(); ++it) {
        pending.push_front(Step{std::move(*it), step.OnDirectoryPath});
      }
      continue;
    }
    if (!last) {
      if (!S_ISDIR(status.st_mode)) return kDosPathNotFound;
      // The O_PATH descriptor serves as the directory's: it is the directory looked at.
      if (int error = Enter(walk, std::move(entry), status, step.Name, remark); error != kDosOk) return error;
      continue;
    }
    // Whatever kind of entry it is: the caller judges that, on what the walk saw.
    if (walk.Guarded && !EntryOnlyOursOrRoots(walk.Status, status)) {
      remark = LinkTargetRefusal(step.Name);
      return kDosAccessDenied;
    }
    end.DirectoryStatus = walk.Status;
    end.Directory = std::move(walk.Directory);
    end.Name = step.Name;
    end.Exists = true;
    end.Entry = std::move(entry);
    end.Status = status;
    return kDosOk;
  }
  // Only the directory was looked for.
  end.DirectoryStatus = walk.Status;
  end.Directory = std::move(walk.Directory);
  end.Exists = false;
  return kDosOk;
}

}  // namespace

int WalkToEntry(const std::string& directory, const std::string& name, WalkedEntry& end, std::string& remark) {
  if (name.empty()) return kDosAccessDenied;  // no name: no entry to find
  return TakeWalk(directory, name, end, remark);
}

int WalkToDirectory(const std::string& directory, UniqueFd& opened, std::string& remark) {
  WalkedEntry end;
  if (int error = TakeWalk(directory, "", end, remark); error != kDosOk) return error;
  opened = std::move(end.Directory);
  return kDosOk;
}

int RefuseEntryPlacedForReading(const WalkedEntry& entry, std::string& remark) {
  const struct stat& holder = entry.DirectoryStatus;
  const struct stat& found = entry.Status;
  if (OursOrRoots(holder.st_uid)) return kDosOk;
  if (found.st_uid != geteuid() && found.st_uid != holder.st_uid) {
    remark = kThirdOwnersFileRemark;
    return kDosAccessDenied;
  }
  if (found.st_nlink > 1 && found.st_uid != holder.st_uid) {
    remark = PlacedHardLinkRemark(found.st_nlink - 1);
    return kDosAccessDenied;
  }
  // A pipe's writer may keep it silent, or feed it whatever it likes.
  if (S_ISFIFO(found.st_mode) && !OursOrRoots(found.st_uid)) {
    remark = kOthersPipeRemark;
    return kDosAccessDenied;
  }
  // Holes cost no disk, but are read as zeros, slowly: a file far larger than its blocks, or larger
  // than any callers log, would hold the run for hours.
  if (S_ISREG(found.st_mode)) {
    const uint64_t length = static_cast<uint64_t>(found.st_size);
    const uint64_t on_disk = static_cast<uint64_t>(found.st_blocks) * 512;
    if (length > kMostReadBytes) {
      remark = TooLongRemark(length, kMostReadBytes);
      return kDosAccessDenied;
    }
    if (length > kLeastHollowBytes && length / kMostBytesPerDiskByte > on_disk) {
      remark = HollowRemark(length, on_disk);
      return kDosAccessDenied;
    }
  }
  return kDosOk;
}

int OpenWalkedEntry(const WalkedEntry& entry, int flags) {
  const std::string held = "/proc/self/fd/" + std::to_string(entry.Entry.Fd);
  int fd = -1;
  do {
    fd = open(held.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 || errno != ENOENT) return fd;
  do {
    fd = openat(entry.Directory.Fd, entry.Name.c_str(), flags | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
