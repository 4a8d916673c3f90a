#include "platform/memory/memory_file_system.h"

#include <algorithm>
#include <utility>

#include "platform/dos_error.h"
#include "platform/replacement_file.h"

namespace {

// Counts and logs one operation; returns FailError when it is the one chosen to fail.
int CountOperation(MemoryFileSystem& disk, FileOperation operation, std::string path, std::string target = {}) {
  ++disk.Operations;
  disk.Events.push_back(FileEvent{operation, std::move(path), std::move(target)});
  return disk.Operations == disk.FailOperationNumber ? disk.FailError : kDosOk;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Adds the name of `path` when it lies directly in the directory `prefix` names; false once the
// sorted paths have passed that directory.
bool AddChild(const std::string& path, const std::string& prefix, std::vector<std::string>& names) {
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  if (path.size() > prefix.size() && path.find('/', prefix.size()) == std::string::npos) {
    names.push_back(path.substr(prefix.size()));
  }
  return true;
}

bool ListEntries(const MemoryFileSystem& disk, const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  if (disk.Directories.count(directory) == 0) return false;
  std::string prefix = directory == "/" ? "/" : directory + "/";
  for (auto it = disk.Files.lower_bound(prefix); it != disk.Files.end(); ++it) {
    if (!AddChild(it->first, prefix, names)) break;
  }
  for (auto it = disk.Directories.lower_bound(prefix); it != disk.Directories.end(); ++it) {
    if (!AddChild(*it, prefix, names)) break;
  }
  for (auto it = disk.Links.lower_bound(prefix); it != disk.Links.end(); ++it) {
    if (!AddChild(it->first, prefix, names)) break;
  }
  std::sort(names.begin(), names.end());
  return true;
}

ResolvedPath Resolve(const MemoryFileSystem& disk, std::string_view dos_path) {
  return ResolveDosPath(dos_path, disk.Current, disk.Drives,
                        [&disk](const std::string& directory, std::vector<std::string>& names) {
                          return ListEntries(disk, directory, names);
                        });
}

// The path to log: where the operation resolved to, or the path as given when it did not resolve.
std::string LoggedPath(const ResolvedPath& resolved, std::string_view dos_path) {
  return resolved.Error == kDosOk ? resolved.Path : std::string(dos_path);
}

// A path refuses changes when it, or a directory above it, is read-only.
bool RefusesChange(const MemoryFileSystem& disk, const std::string& path) {
  if (disk.ReadOnly.empty()) return false;
  for (std::string step = path;; step = ParentOf(step)) {
    if (disk.ReadOnly.count(step) != 0) return true;
    if (step == "/") return false;
  }
}

size_t DiskUsed(const MemoryFileSystem& disk) {
  size_t used = 0;
  for (const auto& [path, content] : disk.Files) used += content.size();
  return used;
}

class MemoryInputFile : public InputFile {
 public:
  MemoryInputFile(MemoryFileSystem& disk, std::string content, bool device)
      : disk_(disk), content_(std::move(content)), device_(device) {
    ++disk_.OpenFiles;
  }
  ~MemoryInputFile() override {
    if (open_) --disk_.OpenFiles;
  }

  int Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (int error = CountOperation(disk_, FileOperation::kRead, ""); error != kDosOk) return error;
    if (!open_) return kDosInvalidHandle;
    if (device_ && position_ == content_.size() && disk_.WhileWaiting) {
      if (before_waiting_) before_waiting_();
      disk_.WhileWaiting();
      return kDosInterrupted;
    }
    got = std::min({capacity, disk_.ReadChunk, content_.size() - position_});
    std::copy_n(content_.data() + position_, got, buffer);
    position_ += got;
    return kDosOk;
  }

  int Close() override {
    if (int error = CountOperation(disk_, FileOperation::kClose, ""); error != kDosOk) return error;
    if (!open_) return kDosInvalidHandle;
    open_ = false;
    --disk_.OpenFiles;
    return kDosOk;
  }

  void CallBeforeWaiting(std::function<void()> call) override { before_waiting_ = std::move(call); }

 private:
  MemoryFileSystem& disk_;
  std::string content_;
  size_t position_ = 0;
  bool device_;
  bool open_ = true;
  std::function<void()> before_waiting_;
};

// "/a/./b/../c" as "/a/c".
std::string NormalPath(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  std::string normal;
  for (const std::string& name : names) normal += "/" + name;
  return normal.empty() ? "/" : normal;
}

// Follows links from `path` to what they name. With `trusted_only`, a link that another user owns
// or that lies in, or leads into, a directory another user may write is refused (error 5).
int FollowLinks(const MemoryFileSystem& disk, std::string path, bool trusted_only, std::string& final_path,
                std::string& remark) {
  for (int links = 0;; ++links) {
    auto link = disk.Links.find(path);
    if (link == disk.Links.end()) {
      final_path = path;
      return kDosOk;
    }
    if (links == kMostLinksFollowed) return kDosPathNotFound;
    const std::string& text = link->second;
    const std::string next = NormalPath(text.starts_with("/") ? text : ParentOf(path) + "/" + text);
    if (trusted_only) {
      if (disk.Foreign.count(path) != 0 || disk.Foreign.count(ParentOf(path)) != 0) {
        remark =
            "the link " + path.substr(path.rfind('/') + 1) + " could be changed by another user, so it is not followed";
        return kDosAccessDenied;
      }
      for (std::string step = ParentOf(next);; step = ParentOf(step)) {
        if (disk.Foreign.count(step) != 0) {
          remark = "the link leads through " + step.substr(step.rfind('/') + 1) +
                   ", a directory another user may change, so it is not followed";
          return kDosAccessDenied;
        }
        if (step == "/") break;
      }
    }
    path = next;
  }
}

// Opens a file, or also a device when `devices_too`.
int OpenInput(MemoryFileSystem& disk, std::string_view path, bool devices_too, std::unique_ptr<InputFile>& file) {
  ResolvedPath resolved = Resolve(disk, path);
  if (int error = CountOperation(disk, FileOperation::kOpen, LoggedPath(resolved, path)); error != kDosOk) {
    return error;
  }
  if (resolved.Error != kDosOk) return resolved.Error;
  std::string target;
  std::string remark;
  if (int error = FollowLinks(disk, resolved.Path, false, target, remark); error != kDosOk) return error;
  if (disk.Directories.count(target) != 0) return kDosAccessDenied;
  auto it = disk.Files.find(target);
  if (it == disk.Files.end()) return kDosFileNotFound;
  const bool device = disk.Devices.count(target) != 0;
  if (device && !devices_too) return kDosAccessDenied;
  file = std::make_unique<MemoryInputFile>(disk, it->second, device);
  return kDosOk;
}

class MemoryReplacement : public Replacement {
 public:
  MemoryReplacement(MemoryFileSystem& disk, std::string temporary, std::string target)
      : disk_(disk), temporary_(std::move(temporary)), target_(std::move(target)) {
    ++disk_.OpenFiles;
  }
  ~MemoryReplacement() override { Abandon(); }

  int Write(std::string_view bytes) override {
    if (int error = CountOperation(disk_, FileOperation::kWrite, ""); error != kDosOk) return error;
    if (!open_) return kDosInvalidHandle;
    if (disk_.DiskCapacity != static_cast<size_t>(-1)) {
      size_t used = DiskUsed(disk_);
      if (used > disk_.DiskCapacity || bytes.size() > disk_.DiskCapacity - used) return kDosDiskWrite;
    }
    // A file erased while open takes its later bytes with it, as an unlinked file does.
    if (auto it = disk_.Files.find(temporary_); it != disk_.Files.end()) it->second.append(bytes);
    return kDosOk;
  }

  int Commit(std::string& failed_operation) override {
    if (!open_) return kDosInvalidHandle;
    if (int error = Close(); error != kDosOk) {
      failed_operation = "closing";
      Abandon();
      return error;
    }
    if (int error = Rename(); error != kDosOk) {
      failed_operation = "replacing";
      Abandon();
      return error;
    }
    settled_ = true;
    return kDosOk;
  }

  void Abandon() override {
    if (settled_) return;
    if (open_) {
      open_ = false;
      --disk_.OpenFiles;
    }
    settled_ = true;
    if (CountOperation(disk_, FileOperation::kErase, temporary_) != kDosOk) return;
    disk_.Files.erase(temporary_);
  }

 private:
  int Close() {
    open_ = false;
    --disk_.OpenFiles;
    return CountOperation(disk_, FileOperation::kClose, "");
  }

  int Rename() {
    if (int error = CountOperation(disk_, FileOperation::kRename, temporary_, target_); error != kDosOk) return error;
    auto it = disk_.Files.find(temporary_);
    if (it == disk_.Files.end()) return kDosFileNotFound;
    if (disk_.Directories.count(target_) != 0 || RefusesChange(disk_, target_)) return kDosAccessDenied;
    std::string content = std::move(it->second);
    disk_.Files.erase(it);
    disk_.Links.erase(target_);
    disk_.Files[target_] = std::move(content);
    return kDosOk;
  }

  MemoryFileSystem& disk_;
  std::string temporary_;
  std::string target_;
  bool open_ = true;
  bool settled_ = false;
};

struct MemoryDirectoryHold : DirectoryHold {
  explicit MemoryDirectoryHold(std::string path) : Path(std::move(path)) {}
  std::string Path;
};

struct MemoryLock : DirectoryHold {
  MemoryLock(MemoryFileSystem& disk, std::string path) : Disk(disk), Path(std::move(path)) {}
  ~MemoryLock() override { Disk.Locked.erase(Path); }
  MemoryFileSystem& Disk;
  std::string Path;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem(DriveMap drives) : Drives(std::move(drives)) {}

int MemoryFileSystem::HoldCurrentDirectory(std::unique_ptr<DirectoryHold>& start) {
  if (int error = CountOperation(*this, FileOperation::kCurrentDirectory, Current); error != kDosOk) return error;
  start = std::make_unique<MemoryDirectoryHold>(Current);
  return kDosOk;
}

int MemoryFileSystem::ReturnToDirectory(const DirectoryHold& start) {
  const std::string& path = static_cast<const MemoryDirectoryHold&>(start).Path;
  if (int error = CountOperation(*this, FileOperation::kChangeDirectory, path); error != kDosOk) return error;
  if (Directories.count(path) == 0) return kDosPathNotFound;
  Current = path;
  return kDosOk;
}

int MemoryFileSystem::ChangeDirectory(std::string_view path) {
  ResolvedPath resolved = Resolve(*this, path);
  if (int error = CountOperation(*this, FileOperation::kChangeDirectory, LoggedPath(resolved, path)); error != kDosOk) {
    return error;
  }
  if (resolved.Error != kDosOk) return resolved.Error;
  if (Directories.count(resolved.Path) == 0) return kDosPathNotFound;
  Current = resolved.Path;
  return kDosOk;
}

int MemoryFileSystem::OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file) {
  return OpenInput(*this, path, /*devices_too=*/false, file);
}

int MemoryFileSystem::OpenStreamForReading(std::string_view path, std::unique_ptr<InputFile>& file) {
  return OpenInput(*this, path, /*devices_too=*/true, file);
}

int MemoryFileSystem::BeginReplacement(std::string_view path, std::unique_ptr<Replacement>& file, std::string& remark) {
  remark.clear();
  ResolvedPath resolved = Resolve(*this, path);
  std::string target;
  int link_error = kDosOk;
  if (resolved.Error == kDosOk) link_error = FollowLinks(*this, resolved.Path, true, target, remark);
  std::string temporary;
  if (resolved.Error == kDosOk && link_error == kDosOk) {
    const std::string directory = ParentOf(target);
    do {
      temporary = (directory == "/" ? "/" : directory + "/") + TemporaryName(NextRandom++);
    } while (Files.count(temporary) != 0 || Directories.count(temporary) != 0 || Links.count(temporary) != 0);
  }
  const std::string logged = temporary.empty() ? LoggedPath(resolved, path) : temporary;
  if (int error = CountOperation(*this, FileOperation::kCreate, logged, target); error != kDosOk) {
    remark.clear();
    return error;
  }
  if (resolved.Error != kDosOk) return resolved.Error;
  if (link_error != kDosOk) return link_error;
  if (Directories.count(ParentOf(target)) == 0) return kDosPathNotFound;
  if (Directories.count(target) != 0 || RefusesChange(*this, target) || RefusesChange(*this, temporary)) {
    return kDosAccessDenied;
  }
  if (HardLinked.count(target) != 0 && Files.count(target) != 0) {
    remark = "it has other name(s) (hard links), which keep the previous content";
  }
  Files[temporary].clear();
  file = std::make_unique<MemoryReplacement>(*this, temporary, target);
  return kDosOk;
}

int MemoryFileSystem::Erase(std::string_view path) {
  ResolvedPath resolved = Resolve(*this, path);
  if (int error = CountOperation(*this, FileOperation::kErase, LoggedPath(resolved, path)); error != kDosOk) {
    return error;
  }
  if (resolved.Error != kDosOk) return resolved.Error;
  if (Directories.count(resolved.Path) != 0) return kDosAccessDenied;
  // A link is erased itself, never what it names.
  if (Links.count(resolved.Path) != 0 && !RefusesChange(*this, resolved.Path)) {
    Links.erase(resolved.Path);
    return kDosOk;
  }
  auto it = Files.find(resolved.Path);
  if (it == Files.end()) return kDosFileNotFound;
  if (RefusesChange(*this, resolved.Path)) return kDosAccessDenied;
  Files.erase(it);
  return kDosOk;
}

int MemoryFileSystem::MakeDirectory(std::string_view path) {
  ResolvedPath resolved = Resolve(*this, path);
  if (int error = CountOperation(*this, FileOperation::kMakeDirectory, LoggedPath(resolved, path)); error != kDosOk) {
    return error;
  }
  if (resolved.Error != kDosOk) return resolved.Error;
  const std::string& made = resolved.Path;
  if (Directories.count(made) != 0 || Files.count(made) != 0 || Links.count(made) != 0) return kDosAccessDenied;
  if (Directories.count(ParentOf(made)) == 0) return kDosPathNotFound;
  if (RefusesChange(*this, made)) return kDosAccessDenied;
  Directories.insert(made);
  return kDosOk;
}

int MemoryFileSystem::ListDirectory(std::string_view directory, std::vector<std::string>& names) {
  ResolvedPath resolved = Resolve(*this, directory);
  if (int error = CountOperation(*this, FileOperation::kList, LoggedPath(resolved, directory)); error != kDosOk) {
    return error;
  }
  if (resolved.Error != kDosOk) return resolved.Error;
  std::vector<std::string> entries;
  if (!ListEntries(*this, resolved.Path, entries)) return kDosPathNotFound;
  names = std::move(entries);
  return kDosOk;
}

int MemoryFileSystem::LockDirectory(std::string_view directory, bool wait, std::unique_ptr<DirectoryHold>& lock) {
  ResolvedPath resolved = Resolve(*this, directory);
  if (int error = CountOperation(*this, FileOperation::kLock, LoggedPath(resolved, directory)); error != kDosOk) {
    return error;
  }
  if (resolved.Error != kDosOk) return resolved.Error;
  if (Directories.count(resolved.Path) == 0) return kDosPathNotFound;
  if (Locked.count(resolved.Path) != 0) return wait ? kDosInterrupted : kDosSharingViolation;
  Locked.insert(resolved.Path);
  lock = std::make_unique<MemoryLock>(*this, resolved.Path);
  return kDosOk;
}

int MemoryFileSystem::MarkUnfinished(std::string_view directory, bool unfinished) {
  ResolvedPath resolved = Resolve(*this, directory);
  if (int error = CountOperation(*this, FileOperation::kMark, LoggedPath(resolved, directory)); error != kDosOk) {
    return error;
  }
  if (resolved.Error != kDosOk) return resolved.Error;
  if (Directories.count(resolved.Path) == 0) return kDosPathNotFound;
  if (MarksUnsupported || RefusesChange(*this, resolved.Path)) return kDosAccessDenied;
  if (unfinished) {
    Unfinished.insert(resolved.Path);
  } else {
    Unfinished.erase(resolved.Path);
  }
  return kDosOk;
}

int MemoryFileSystem::MayHoldLeftovers(std::string_view directory, bool& may) {
  may = true;
  ResolvedPath resolved = Resolve(*this, directory);
  if (int error = CountOperation(*this, FileOperation::kReadMark, LoggedPath(resolved, directory)); error != kDosOk) {
    return error;
  }
  if (resolved.Error != kDosOk) return resolved.Error;
  if (Directories.count(resolved.Path) == 0) return kDosPathNotFound;
  if (MarksUnsupported) return kDosAccessDenied;
  may = Unfinished.count(resolved.Path) != 0;
  return kDosOk;
}

void MemoryFileSystem::AddFile(const std::string& path, std::string content) {
  Files[path] = std::move(content);
  AddDirectory(ParentOf(path));
}

void MemoryFileSystem::AddDirectory(const std::string& path) {
  for (std::string step = path;; step = ParentOf(step)) {
    Directories.insert(step);
    if (step == "/") return;
  }
}
