/*
 * Keeps a whole disk in maps and sets of absolute POSIX paths and answers file calls from them
 * with DOS error codes. An operation is counted and logged in CountOperation, where a test's hook
 * may change the disk or a chosen failure is injected, before any file, directory or link changes.
 * Open files, replacements and locks hold a reference to the disk and work on the same tables and
 * counters. A replacement is written to a temporary, closed and then renamed, or else abandoned.
 * Serials tell a file this run wrote or recorded from a later one at the same name.
 */
#include "platform/memory/memory_file_system.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/dos_error.h"
#include "platform/replacement_remarks.h"
#include "platform/temporary_name.h"

namespace {

// Counts and logs one operation; returns FailError when it is the one chosen to fail.
int CountOperation(MemoryFileSystem& disk, FileOperation operation, std::string path, std::string target = {}) {
  // The count rises before the hook runs, so the hook sees this operation's own number. Since
  // counting starts at 1, a FailOperationNumber of 0 fails nothing. An operation that is made to
  // fail is logged all the same.
  ++disk.Operations;
  if (disk.BeforeOperation) disk.BeforeOperation(disk.Operations);
  disk.Events.push_back(FileEvent{operation, std::move(path), std::move(target)});
  return disk.Operations == disk.FailOperationNumber ? disk.FailError : kDosOk;
}

// "/a/b" gives "/a"; both "/a" and "/" give "/". The root is its own parent, so a loop that climbs
// with this must stop at "/" itself.
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Adds the name of `path` when it lies directly in the directory `prefix` names; false once the
// sorted paths have passed that directory.
bool AddChild(const std::string& path, const std::string& prefix, std::vector<std::string>& names) {
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  // With the prefix "/a/", "/a/b" adds "b", while "/a/b/c" lies deeper and is passed over without
  // ending the scan. The size test leaves out the root, which equals its own prefix.
  if (path.size() > prefix.size() && path.find('/', prefix.size()) == std::string::npos) {
    names.push_back(path.substr(prefix.size()));
  }
  return true;
}

// Gathers the direct children from the three tables and sorts them into one list. Returns false,
// with `names` empty, when the directory does not exist.
bool ListEntries(const MemoryFileSystem& disk, const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  if (disk.Directories.count(directory) == 0) return false;
  // The closing slash keeps "/ab" out of the listing of "/a". Paths that share a prefix stand
  // together in a sorted table, so each scan starts at lower_bound and stops at the first path
  // without it.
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

// Hands ResolveDosPath the current directory, the drives and ListEntries as its way to look into
// directories. These listings are not counted as operations.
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

// Resolves the path and counts the operation on it; returns the injected failure, else the
// resolution's error, kDosOk with `resolved` filled.
int ResolveAndCount(MemoryFileSystem& disk, FileOperation operation, std::string_view dos_path, std::string& resolved) {
  ResolvedPath found = Resolve(disk, dos_path);
  // The path is resolved before the hook in CountOperation runs, so a change the hook makes falls
  // between finding the file and using it. `resolved` is left as it was on an error.
  if (int error = CountOperation(disk, operation, LoggedPath(found, dos_path)); error != kDosOk) return error;
  if (found.Error == kDosOk) resolved = std::move(found.Path);
  return found.Error;
}

// A path refuses changes when it, or a directory above it, is read-only.
bool RefusesChange(const MemoryFileSystem& disk, const std::string& path) {
  if (disk.ReadOnly.empty()) return false;
  // With "/a" read-only, "/a/b/c" is tested as "/a/b/c", "/a/b" and then "/a", which refuses it.
  // The path itself need not exist.
  for (std::string step = path;; step = ParentOf(step)) {
    if (disk.ReadOnly.count(step) != 0) return true;
    if (step == "/") return false;
  }
}

// Temporaries of unfinished replacements are in Files too, so while a file is being replaced its
// old and new contents both take up space.
size_t DiskUsed(const MemoryFileSystem& disk) {
  size_t used = 0;
  for (const auto& [path, content] : disk.Files) used += content.size();
  return used;
}

// Reads from its own copy of the content, so a later change or erasure on the disk does not reach
// it. Read goes on from Position; ReadAt neither uses nor moves it.
class MemoryInputFile : public InputFile {
 public:
  MemoryInputFile(MemoryFileSystem& disk, std::string content, bool device)
      : Disk(disk), Content(std::move(content)), Device(device) {
    ++Disk.OpenFiles;
  }
  ~MemoryInputFile() override {
    // A file that was closed has already been taken off the count.
    if (Open) --Disk.OpenFiles;
  }

  int Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (int error = CountOperation(Disk, FileOperation::kRead, ""); error != kDosOk) return error;
    if (!Open) return kDosInvalidHandle;
    // A device at the end of its content waits in one of two ways, and SilenceRunsOut is asked
    // before WhileWaiting. With neither set, the read falls through to Give and ends with kDosOk
    // and 0 bytes.
    if (Device && Position == Content.size() && Disk.SilenceRunsOut) {
      if (BeforeWaiting) BeforeWaiting();
      return kDosDeviceReadFault;
    }
    if (Device && Position == Content.size() && Disk.WhileWaiting) {
      if (BeforeWaiting) BeforeWaiting();
      Disk.WhileWaiting();
      return kDosInterrupted;
    }
    got = Give(Position, buffer, capacity, BeforeWaiting);
    Position += got;
    return kDosOk;
  }

  int ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t& got,
             const std::function<void()>& before_waiting) override {
    got = 0;
    {
      // Reads at offsets may come from several threads at once: they take turns at the disk's
      // count and log of operations.
      std::lock_guard<std::mutex> turn(Turns);
      if (int error = CountOperation(Disk, FileOperation::kRead, ""); error != kDosOk) return error;
    }
    if (!Open || Device) return kDosInvalidHandle;
    // Runs after the mutex is released, so a thread held in WhileReading does not keep other
    // threads from reading.
    got = Give(offset, buffer, capacity, before_waiting);
    return kDosOk;
  }

  // Reads nothing of the file: no operation of the log.
  int Size(uint64_t& size) override {
    size = 0;
    if (!Open || Device) return kDosInvalidHandle;
    size = Content.size();
    return kDosOk;
  }

  int Close() override {
    // An injected failure leaves the file open and counted, so Close can be called again or the
    // destructor takes it off the count. Closing a closed file gives kDosInvalidHandle, yet still
    // counts as an operation.
    if (int error = CountOperation(Disk, FileOperation::kClose, ""); error != kDosOk) return error;
    if (!Open) return kDosInvalidHandle;
    Open = false;
    --Disk.OpenFiles;
    return kDosOk;
  }

  // Returns the call set before, so that a caller can put it back afterwards.
  std::function<void()> CallBeforeWaiting(std::function<void()> call) override {
    return std::exchange(BeforeWaiting, std::move(call));
  }

  bool IsPlainFile() const override { return !Device; }

 private:
  // Copies the bytes from `offset` on, after the wait of a plain file's slow read.
  size_t Give(uint64_t offset, char* buffer, size_t capacity, const std::function<void()>& before_waiting) {
    // Only the offset where a read begins matters: with 4096 listed, a read from 4000 that runs
    // across it does not wait. The wait comes before the test for the end of the content.
    if (!Device && Disk.SlowReadOffsets.count(offset) != 0) {
      if (before_waiting) before_waiting();
      if (Disk.WhileReading) Disk.WhileReading();
    }
    // Keeps the subtraction below from wrapping round, and compares in 64 bits before the offset
    // is narrowed to size_t.
    if (offset >= Content.size()) return 0;
    const size_t at = static_cast<size_t>(offset);
    // With 10 bytes of content, a ReadChunk of 4 and room for 8, a read at 0 gives 4 bytes and one
    // at 8 gives the last 2.
    const size_t got = std::min({capacity, Disk.ReadChunk, Content.size() - at});
    std::copy_n(Content.data() + at, got, buffer);
    return got;
  }

  MemoryFileSystem& Disk;
  const std::string Content;
  size_t Position = 0;
  bool Device;
  bool Open = true;
  std::function<void()> BeforeWaiting;
  std::mutex Turns;
};

// "/a/./b/../c" as "/a/c".
std::string NormalPath(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    // For "/a/./b/../c" the list grows to a, b, loses b at "..", then gains c. A ".." at the root
    // is dropped, so "/../a" is "/a". Empty names from doubled or closing slashes vanish. This
    // works on the text alone and looks up no links.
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
// or that lies in, or leads into, a directory another user may write is refused (kDosAccessDenied).
int FollowLinks(const MemoryFileSystem& disk, std::string path, bool trusted_only, std::string& final_path,
                std::string& remark) {
  // Each round replaces the path by what its link names until no link stands there. The final path
  // need not exist, and a path that is not a link passes without any test of ownership.
  for (int links = 0;; ++links) {
    auto link = disk.Links.find(path);
    if (link == disk.Links.end()) {
      final_path = path;
      return kDosOk;
    }
    // Ends a circle of links: kMostLinksFollowed of them are followed, and one more is an error.
    if (links == kMostLinksFollowed) return kDosPathNotFound;
    const std::string& text = link->second;
    // A relative text counts from the link's own directory: "/a/l" holding "../b" becomes
    // "/a/../b", then "/b".
    const std::string next = NormalPath(text.starts_with("/") ? text : ParentOf(path) + "/" + text);
    if (trusted_only) {
      if (disk.Foreign.count(path) != 0 || disk.Foreign.count(ParentOf(path)) != 0) {
        remark = LinkRefusal(path.substr(path.rfind('/') + 1));
        return kDosAccessDenied;
      }
      // For a link to "/x/y/f" this tests "/x/y", "/x" and "/". The target itself is not tested
      // here; if it is a link too, the next round tests it.
      for (std::string step = ParentOf(next);; step = ParentOf(step)) {
        if (disk.Foreign.count(step) != 0) {
          remark = DirectoryRefusal(step.substr(step.rfind('/') + 1));
          return kDosAccessDenied;
        }
        if (step == "/") break;
      }
    }
    path = next;
  }
}

// Opens a file, or also a device when `devices_too`; links are followed under the rule of a
// replacement, as a root run must not read through a link another user placed. In a Foreign
// directory a file with other names, or a Foreign device, is refused: that user could have put it
// there.
int OpenInput(MemoryFileSystem& disk, std::string_view path, bool devices_too, std::unique_ptr<InputFile>& file,
              std::string& remark) {
  remark.clear();
  std::string resolved;
  if (int error = ResolveAndCount(disk, FileOperation::kOpen, path, resolved); error != kDosOk) return error;
  std::string target;
  if (int error = FollowLinks(disk, resolved, true, target, remark); error != kDosOk) return error;
  if (disk.Directories.count(target) != 0) {
    remark = kDirectoryRemark;
    return kDosAccessDenied;
  }
  // A device has an entry in Files as well as in Devices, so this lookup finds both kinds.
  auto it = disk.Files.find(target);
  if (it == disk.Files.end()) return kDosFileNotFound;
  const bool device = disk.Devices.count(target) != 0;
  if (device && !devices_too) {
    remark = kDeviceRemark;
    return kDosAccessDenied;
  }
  if (disk.Foreign.count(ParentOf(target)) != 0) {
    if (auto linked = disk.HardLinked.find(target); linked != disk.HardLinked.end()) {
      remark = PlacedHardLinkRemark(linked->second);
      return kDosAccessDenied;
    }
    if (device && disk.Foreign.count(target) != 0) {
      remark = kOthersPipeRemark;
      return kDosAccessDenied;
    }
  }
  // A file this run wrote, read back by its name: only that very file is read.
  if (auto written = disk.Written.find(resolved); written != disk.Written.end()) {
    auto serial = disk.Serials.find(target);
    if (target != resolved || serial == disk.Serials.end() || serial->second != written->second) {
      return kDosAccessDenied;
    }
  }
  file = std::make_unique<MemoryInputFile>(disk, it->second, device);
  return kDosOk;
}

// The new content of a file, held in a temporary until PutInPlace moves it to the target. Open
// says whether it can be written, Settled whether the temporary has been dealt with. Destroying it
// unsettled abandons it, so every early return of a caller also cleans up.
class MemoryReplacement : public Replacement {
 public:
  // `spelled_directory`: the directory of the replaced file as the run spelled its path.
  MemoryReplacement(MemoryFileSystem& disk, std::string temporary, std::string target, std::string spelled_directory,
                    NewFileAccess access)
      : Disk(disk), Temporary(std::move(temporary)), Target(std::move(target)),
        ShownDirectory(std::move(spelled_directory)), Access(access) {
    ++Disk.OpenFiles;
  }
  ~MemoryReplacement() override { Abandon(); }

  int Write(std::string_view bytes) override {
    if (int error = CountOperation(Disk, FileOperation::kWrite, ""); error != kDosOk) return error;
    if (!Open) return kDosInvalidHandle;
    if (Disk.DiskCapacity != static_cast<size_t>(-1)) {
      size_t used = DiskUsed(Disk);
      // Comparing with the room left avoids an overflowing sum, and the first test keeps that
      // subtraction from wrapping. With a capacity of 100 and 90 used, 10 bytes fit and 11 are
      // refused whole.
      if (used > Disk.DiskCapacity || bytes.size() > Disk.DiskCapacity - used) return kDosDiskWrite;
    }
    // A file erased while open takes its later bytes with it, as an unlinked file does.
    if (auto it = Disk.Files.find(Temporary); it != Disk.Files.end()) it->second.append(bytes);
    return kDosOk;
  }

  void Abandon() override {
    // After PutInPlace or an earlier Abandon there is nothing to do, so the destructor adds no
    // operation to the log then.
    if (Settled) return;
    if (Open) {
      Open = false;
      --Disk.OpenFiles;
    }
    // Set before the erase is counted, so an erase that is made to fail is not tried again and the
    // temporary stays in Files.
    Settled = true;
    if (CountOperation(Disk, FileOperation::kErase, Temporary) != kDosOk) return;
    Disk.Files.erase(Temporary);
  }

 protected:
  int FinishWriting() override {
    if (!Open) return kDosInvalidHandle;
    // The file counts as closed even when the close is made to fail. The temporary remains until
    // PutInPlace or Abandon.
    Open = false;
    --Disk.OpenFiles;
    return CountOperation(Disk, FileOperation::kClose, "");
  }

  // Settled stays false on every error, so Abandon can still erase the temporary.
  int PutInPlace() override {
    if (int error = CountOperation(Disk, FileOperation::kRename, Temporary, Target); error != kDosOk) return error;
    auto it = Disk.Files.find(Temporary);
    if (it == Disk.Files.end()) return kDosFileNotFound;
    // BeginReplacement tested this too, but the disk may have changed since, for example in a hook
    // between two operations.
    if (Disk.Directories.count(Target) != 0 || RefusesChange(Disk, Target)) return kDosAccessDenied;
    std::string content = std::move(it->second);
    Disk.Files.erase(it);
    // The rename replaces a link that stands at the target rather than writing through it.
    Disk.Links.erase(Target);
    // A file replaced passes its access on; a new one gets what it was begun with.
    if (Disk.Files.count(Target) == 0 && Access == NewFileAccess::kNotWritableByOthers) {
      Disk.ClosedToOthers.insert(Target);
    }
    Disk.Files[Target] = std::move(content);
    // One new serial goes into both tables; OpenInput later compares them to see that the file is
    // still the one put here.
    Disk.Written[Target] = Disk.Serials[Target] = ++Disk.NextSerial;
    // try_emplace keeps the spelling from the first replacement in a directory that is still
    // waiting for its sync.
    Disk.Unsynced.try_emplace(ParentOf(Target), ShownDirectory);
    Settled = true;
    return kDosOk;
  }

 private:
  MemoryFileSystem& Disk;
  std::string Temporary;
  std::string Target;
  std::string ShownDirectory;
  NewFileAccess Access;
  bool Open = true;
  bool Settled = false;
};

struct MemorySavedDirectory : SavedDirectory {
  explicit MemorySavedDirectory(std::string path) : Path(std::move(path)) {}
  std::string Path;
};

// Several locks of this run may hold one directory: HeldHere counts them, and only the last to go
// takes the path out of Locked. The constructor does not add to Locked; LockDirectory does that
// first.
struct MemoryLock : DirectoryLock {
  MemoryLock(MemoryFileSystem& disk, std::string path) : Disk(disk), Path(std::move(path)) { ++Disk.HeldHere[Path]; }
  ~MemoryLock() override {
    if (--Disk.HeldHere[Path] > 0) return;
    Disk.HeldHere.erase(Path);
    Disk.Locked.erase(Path);
  }

  // SyncReplacedDirectories builds the same pair from a path, so the two must be changed together.
  DirectoryIdentity Identity() const override { return DirectoryIdentity{0, std::hash<std::string>{}(Path)}; }

  int MarkUnfinished(bool unfinished) override {
    if (int error = CountOperation(Disk, FileOperation::kMark, Path); error != kDosOk) return error;
    if (Disk.Directories.count(Path) == 0) return kDosPathNotFound;
    if (Disk.MarksUnsupported || RefusesChange(Disk, Path)) return kDosAccessDenied;
    if (unfinished) {
      Disk.Unfinished.insert(Path);
    } else {
      Disk.Unfinished.erase(Path);
    }
    // Setting the mark drops the records just as clearing it does, so work files must be recorded
    // after the mark is set, and again if it is set anew.
    Disk.RecordedWorkFiles.erase(Path);
    return kDosOk;
  }

  int RecordWorkFile(std::string_view name) override {
    if (int error = CountOperation(Disk, FileOperation::kRecord, Path); error != kDosOk) return error;
    if (Disk.MarksUnsupported || RefusesChange(Disk, Path)) return kDosAccessDenied;
    const std::string file = (Path == "/" ? "/" : Path + "/") + std::string(name);
    auto serial = Disk.Serials.find(file);
    if (Disk.Files.count(file) == 0 || serial == Disk.Serials.end()) return kDosFileNotFound;
    // Without the mark the call succeeds but keeps nothing. The serial is stored beside the name
    // so that another file put at that name later does not pass for this one.
    if (Disk.Unfinished.count(Path) != 0) Disk.RecordedWorkFiles[Path][std::string(name)] = serial->second;
    return kDosOk;
  }

  int IsRecordedWorkFile(std::string_view name, bool& recorded) override {
    recorded = false;
    if (int error = CountOperation(Disk, FileOperation::kReadMark, Path); error != kDosOk) return error;
    if (Disk.MarksUnsupported) return kDosAccessDenied;
    auto records = Disk.RecordedWorkFiles.find(Path);
    if (Disk.Unfinished.count(Path) == 0 || records == Disk.RecordedWorkFiles.end()) return kDosOk;
    auto record = records->second.find(std::string(name));
    auto serial = Disk.Serials.find((Path == "/" ? "/" : Path + "/") + std::string(name));
    // A file recorded with serial 5 and replaced by one with serial 6 is not recorded any more,
    // nor is one that has been erased.
    recorded = record != records->second.end() && serial != Disk.Serials.end() && serial->second == record->second;
    return kDosOk;
  }

  int MayHoldLeftovers(bool& may) override {
    // Set first, so a caller that gets an error is told to reckon with leftovers. Only a mark that
    // could be read and is absent gives false.
    may = true;
    if (int error = CountOperation(Disk, FileOperation::kReadMark, Path); error != kDosOk) return error;
    if (Disk.Directories.count(Path) == 0) return kDosPathNotFound;
    if (Disk.MarksUnsupported) return kDosAccessDenied;
    may = Disk.Unfinished.count(Path) != 0;
    return kDosOk;
  }

  MemoryFileSystem& Disk;
  std::string Path;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem(DriveMap drives) : Drives(std::move(drives)) {}

int MemoryFileSystem::HoldCurrentDirectory(std::unique_ptr<SavedDirectory>& start) {
  if (int error = CountOperation(*this, FileOperation::kCurrentDirectory, Current); error != kDosOk) return error;
  start = std::make_unique<MemorySavedDirectory>(Current);
  return kDosOk;
}

int MemoryFileSystem::ReturnToDirectory(const SavedDirectory& start) {
  // The cast is unchecked: `start` must be an object that HoldCurrentDirectory made.
  const std::string& path = static_cast<const MemorySavedDirectory&>(start).Path;
  if (int error = CountOperation(*this, FileOperation::kChangeDirectory, path); error != kDosOk) return error;
  if (Directories.count(path) == 0) return kDosPathNotFound;
  Current = path;
  return kDosOk;
}

int MemoryFileSystem::ChangeDirectory(std::string_view path) {
  std::string resolved;
  if (int error = ResolveAndCount(*this, FileOperation::kChangeDirectory, path, resolved); error != kDosOk)
    return error;
  if (Directories.count(resolved) == 0) return kDosPathNotFound;
  Current = resolved;
  return kDosOk;
}

int MemoryFileSystem::OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file, std::string& remark) {
  return OpenInput(*this, path, /*devices_too=*/false, file, remark);
}

int MemoryFileSystem::OpenStreamForReading(std::string_view path, int most_silent_seconds,
                                           std::unique_ptr<InputFile>& file, std::string& remark) {
  // Noted before the open is tried, so the bound of a refused open is in the list as well.
  SilenceBounds.push_back(most_silent_seconds);
  return OpenInput(*this, path, /*devices_too=*/true, file, remark);
}

// Resolves the path, follows links and picks the temporary's name before counting, since the log
// entry needs them. Errors found on the way are held back and returned after the count, an
// injected failure first, then the resolution's, then the link's.
int MemoryFileSystem::BeginReplacement(std::string_view path, NewFileAccess access, std::unique_ptr<Replacement>& file,
                                       std::string& remark) {
  remark.clear();
  ResolvedPath resolved = Resolve(*this, path);
  std::string target;
  int link_error = kDosOk;
  if (resolved.Error == kDosOk) link_error = FollowLinks(*this, resolved.Path, true, target, remark);
  std::string temporary;
  if (resolved.Error == kDosOk && link_error == kDosOk) {
    const std::string directory = ParentOf(target);
    do {
      // Each try takes the next number, so a name in use is skipped and later replacements do not
      // begin with the same one.
      temporary = (directory == "/" ? "/" : directory + "/") + TemporaryName(NextRandom++);
    } while (Files.count(temporary) != 0 || Directories.count(temporary) != 0 || Links.count(temporary) != 0);
  }
  const std::string logged = temporary.empty() ? LoggedPath(resolved, path) : temporary;
  if (int error = CountOperation(*this, FileOperation::kCreate, logged, target); error != kDosOk) {
    // FollowLinks may have left a remark about a refused link, which would not fit the injected
    // error.
    remark.clear();
    return error;
  }
  if (resolved.Error != kDosOk) return resolved.Error;
  if (IsNameDosCannotMake(path)) return kDosPathNotFound;
  if (link_error != kDosOk) return link_error;
  if (Directories.count(ParentOf(target)) == 0) return kDosPathNotFound;
  // What stands at the name says why it is refused; a read-only directory above it, nothing.
  if (Directories.count(target) != 0 || Devices.count(target) != 0 || ReadOnly.count(target) != 0) {
    remark = Directories.count(target) != 0 ? kDirectoryRemark
             : Devices.count(target) != 0   ? kDeviceRemark
                                            : kReadOnlyRemark;
    return kDosAccessDenied;
  }
  if (RefusesChange(*this, target) || RefusesChange(*this, temporary)) return kDosAccessDenied;
  if (auto linked = HardLinked.find(target); linked != HardLinked.end() && Files.count(target) != 0) {
    // This remark does not refuse anything: it comes with kDosOk and a replacement ready for
    // writing.
    remark = HardLinkRemark(linked->second);
  }
  // The empty temporary is on the disk from here on, visible to listings and to the search for
  // free names.
  Files[temporary].clear();
  file = std::make_unique<MemoryReplacement>(*this, temporary, target, SpelledDirectory(path), access);
  return kDosOk;
}

int MemoryFileSystem::Erase(std::string_view path, std::string& remark) {
  remark.clear();
  std::string resolved;
  if (int error = ResolveAndCount(*this, FileOperation::kErase, path, resolved); error != kDosOk) return error;
  if (Directories.count(resolved) != 0) {
    remark = kDirectoryRemark;
    return kDosAccessDenied;
  }
  // A link is erased itself, never what it names.
  if (Links.count(resolved) != 0 && !RefusesChange(*this, resolved)) {
    Links.erase(resolved);
    Written.erase(resolved);
    return kDosOk;
  }
  auto it = Files.find(resolved);
  if (it == Files.end()) return kDosFileNotFound;
  // What stands at the name says why it is refused; a read-only directory above it, nothing.
  if (RefusesChange(*this, resolved)) {
    if (ReadOnly.count(resolved) != 0) remark = kReadOnlyRemark;
    return kDosAccessDenied;
  }
  Files.erase(it);
  // The name is forgotten entirely, so a file put there afterwards is not held to the serial this
  // run once wrote.
  Serials.erase(resolved);
  Written.erase(resolved);
  ClosedToOthers.erase(resolved);
  return kDosOk;
}

int MemoryFileSystem::MakeDirectory(std::string_view path) {
  std::string made;
  if (int error = ResolveAndCount(*this, FileOperation::kMakeDirectory, path, made); error != kDosOk) return error;
  // A name already in use is refused before the parent is looked at; a free name under a missing
  // directory gives kDosPathNotFound instead.
  if (Directories.count(made) != 0 || Files.count(made) != 0 || Links.count(made) != 0) return kDosAccessDenied;
  if (Directories.count(ParentOf(made)) == 0) return kDosPathNotFound;
  if (RefusesChange(*this, made)) return kDosAccessDenied;
  Directories.insert(made);
  ClosedToOthers.insert(made);
  return kDosOk;
}

int MemoryFileSystem::ListDirectory(std::string_view directory, std::vector<std::string>& names) {
  std::string resolved;
  if (int error = ResolveAndCount(*this, FileOperation::kList, directory, resolved); error != kDosOk) return error;
  // Filled apart from `names`, so that the caller's list is unchanged when the directory is
  // missing.
  std::vector<std::string> entries;
  if (!ListEntries(*this, resolved, entries)) return kDosPathNotFound;
  names = std::move(entries);
  return kDosOk;
}

int MemoryFileSystem::LockDirectory(std::string_view directory, int wait_seconds,
                                    std::unique_ptr<DirectoryLock>& lock) {
  std::string resolved;
  if (int error = ResolveAndCount(*this, FileOperation::kLock, directory, resolved); error != kDosOk) return error;
  if (Directories.count(resolved) == 0) return kDosPathNotFound;
  // A directory this run already holds is granted again at once, without a wait.
  if (Locked.count(resolved) != 0 && HeldHere.count(resolved) == 0) {
    if (wait_seconds <= 0) return kDosSharingViolation;
    LockWaits.push_back(wait_seconds);
    if (WhileLockWaits) WhileLockWaits();
    // Asked again because WhileLockWaits may have taken the path out of Locked; if so, the lock is
    // taken as usual.
    if (Locked.count(resolved) != 0) return LockWaitRunsOut ? kDosSharingViolation : kDosInterrupted;
  }
  Locked.insert(resolved);
  lock = std::make_unique<MemoryLock>(*this, resolved);
  return kDosOk;
}

// Takes each directory off Unsynced as it is synced and stops at the first failure. With "/a",
// "/b" and "/c" waiting, "/b" in `later` and "/c" failing, "/a" is done while "/b" and "/c" stay
// for another call.
int MemoryFileSystem::SyncReplacedDirectories(const std::vector<DirectoryIdentity>& later, std::string& directory) {
  directory.clear();
  for (auto next = Unsynced.begin(); next != Unsynced.end();) {
    // A lock's identity is its path's (see MemoryLock).
    const DirectoryIdentity identity{0, std::hash<std::string>{}(next->first)};
    if (std::find(later.begin(), later.end(), identity) != later.end()) {
      ++next;
      continue;
    }
    int error = CountOperation(*this, FileOperation::kSync, next->first);
    // An injected failure of the operation takes precedence over the error set for this directory.
    if (auto failing = SyncErrors.find(next->first); error == kDosOk && failing != SyncErrors.end()) {
      error = failing->second;
    }
    if (error != kDosOk) {
      // Gives the name as the replaced file's path spelled it, not the POSIX path.
      directory = next->second;
      return error;
    }
    next = Unsynced.erase(next);
  }
  return kDosOk;
}

// Prepares the disk without counting or logging an operation. Written keeps its old serial, which
// is how OpenInput notices that a file this run wrote has been swapped.
void MemoryFileSystem::AddFile(const std::string& path, std::string content) {
  Files[path] = std::move(content);
  Serials[path] = ++NextSerial;
  AddDirectory(ParentOf(path));
}

void MemoryFileSystem::AddDirectory(const std::string& path) {
  // For "/a/b" this inserts "/a/b", "/a" and "/"; inserting a directory that is already there
  // changes nothing.
  for (std::string step = path;; step = ParentOf(step)) {
    Directories.insert(step);
    if (step == "/") return;
  }
}
