#include "platform/memory/memory_file_system.h"

#include <algorithm>
#include <utility>

#include "platform/dos_error.h"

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

 private:
  MemoryFileSystem& disk_;
  std::string content_;
  size_t position_ = 0;
  bool device_;
  bool open_ = true;
};

// Opens a file, or also a device when `devices_too`.
int OpenInput(MemoryFileSystem& disk, std::string_view path, bool devices_too, std::unique_ptr<InputFile>& file) {
  ResolvedPath resolved = Resolve(disk, path);
  if (int error = CountOperation(disk, FileOperation::kOpen, LoggedPath(resolved, path)); error != kDosOk) {
    return error;
  }
  if (resolved.Error != kDosOk) return resolved.Error;
  if (disk.Directories.count(resolved.Path) != 0) return kDosAccessDenied;
  auto it = disk.Files.find(resolved.Path);
  if (it == disk.Files.end()) return kDosFileNotFound;
  const bool device = disk.Devices.count(resolved.Path) != 0;
  if (device && !devices_too) return kDosAccessDenied;
  file = std::make_unique<MemoryInputFile>(disk, it->second, device);
  return kDosOk;
}

class MemoryOutputFile : public OutputFile {
 public:
  MemoryOutputFile(MemoryFileSystem& disk, std::string path) : disk_(disk), path_(std::move(path)) {
    ++disk_.OpenFiles;
  }
  ~MemoryOutputFile() override {
    if (open_) --disk_.OpenFiles;
  }

  int Write(std::string_view bytes) override {
    if (int error = CountOperation(disk_, FileOperation::kWrite, ""); error != kDosOk) return error;
    if (!open_) return kDosInvalidHandle;
    if (disk_.DiskCapacity != static_cast<size_t>(-1)) {
      size_t used = DiskUsed(disk_);
      if (used > disk_.DiskCapacity || bytes.size() > disk_.DiskCapacity - used) return kDosDiskWrite;
    }
    // A file erased while open takes its later bytes with it, as an unlinked file does.
    if (auto it = disk_.Files.find(path_); it != disk_.Files.end()) it->second.append(bytes);
    return kDosOk;
  }

  int Close() override {
    if (int error = CountOperation(disk_, FileOperation::kClose, ""); error != kDosOk) return error;
    if (!open_) return kDosInvalidHandle;
    open_ = false;
    --disk_.OpenFiles;
    return kDosOk;
  }

 private:
  MemoryFileSystem& disk_;
  std::string path_;
  bool open_ = true;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem(DriveMap drives) : Drives(std::move(drives)) {}

int MemoryFileSystem::CurrentDirectory(std::string& path) {
  if (int error = CountOperation(*this, FileOperation::kCurrentDirectory, Current); error != kDosOk) return error;
  path = Current;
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

int MemoryFileSystem::Create(std::string_view path, std::unique_ptr<OutputFile>& file) {
  ResolvedPath resolved = Resolve(*this, path);
  if (int error = CountOperation(*this, FileOperation::kCreate, LoggedPath(resolved, path)); error != kDosOk) {
    return error;
  }
  if (resolved.Error != kDosOk) return resolved.Error;
  if (Directories.count(resolved.Path) != 0 || RefusesChange(*this, resolved.Path)) return kDosAccessDenied;
  Files[resolved.Path].clear();
  file = std::make_unique<MemoryOutputFile>(*this, resolved.Path);
  return kDosOk;
}

int MemoryFileSystem::Rename(std::string_view from, std::string_view to) {
  ResolvedPath source = Resolve(*this, from);
  ResolvedPath target = Resolve(*this, to);
  std::string new_path = target.Error == kDosOk ? SpelledPath(to, target.Path) : std::string(to);
  if (int error = CountOperation(*this, FileOperation::kRename, LoggedPath(source, from), new_path); error != kDosOk) {
    return error;
  }
  if (source.Error != kDosOk) return source.Error;
  if (Directories.count(source.Path) != 0) return kDosAccessDenied;
  auto it = Files.find(source.Path);
  if (it == Files.end()) return kDosFileNotFound;
  if (target.Error != kDosOk) return target.Error;
  if (Directories.count(target.Path) != 0) return kDosAccessDenied;
  if (RefusesChange(*this, source.Path) || RefusesChange(*this, target.Path) || RefusesChange(*this, new_path)) {
    return kDosAccessDenied;
  }
  std::string content = std::move(it->second);
  Files.erase(it);
  // The existing file of that name, whatever its case, is the one replaced; the new name is spelled
  // as given.
  Files.erase(target.Path);
  Files[new_path] = std::move(content);
  return kDosOk;
}

int MemoryFileSystem::Erase(std::string_view path) {
  ResolvedPath resolved = Resolve(*this, path);
  if (int error = CountOperation(*this, FileOperation::kErase, LoggedPath(resolved, path)); error != kDosOk) {
    return error;
  }
  if (resolved.Error != kDosOk) return resolved.Error;
  if (Directories.count(resolved.Path) != 0) return kDosAccessDenied;
  auto it = Files.find(resolved.Path);
  if (it == Files.end()) return kDosFileNotFound;
  if (RefusesChange(*this, resolved.Path)) return kDosAccessDenied;
  Files.erase(it);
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
