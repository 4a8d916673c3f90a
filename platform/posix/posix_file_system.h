#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "platform/posix/posix_directory_listings.h"
#include "platform/posix/unique_fd.h"

// What a file is: its device and inode.
struct FileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
};

struct PosixHeldDirectory;
using PosixHeldDirectories = std::map<std::pair<uint64_t, uint64_t>, std::weak_ptr<PosixHeldDirectory>>;

// The real disk: DOS paths resolved through the drive map (ResolveDosPath) onto POSIX calls.
// Reads go straight into the caller's buffer. A replacement is written, buffered in 64 KiB, to a
// new temporary file (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600) in the directory of the file it
// replaces, synced, given that file's permissions and group (and owner, for root) through its
// descriptor, and renamed over it with renameat on the directory's descriptor; the directory is
// synced once, at SyncReplacedDirectories, for all its renames. A link at the name,
// or on the way to any directory the run reads, writes, erases in or locks, is followed under the
// rule of WalkToEntry (platform/posix/guarded_walk.h), for reads as for writes.
// Errors are errno values mapped to DOS numbers. A file without any write permission, or one this
// user may not write, is read-only as on DOS: a replacement and Erase refuse it with kDosAccessDenied.
// A directory is locked with flock on the directory itself. A name is tried as spelled first; a
// directory is read only when that misses, at most once per run (its listing kept, and kept up to
// date with this run's own replacements and erasures).
class PosixFileSystem : public FileSystem {
 public:
  // Drive roots that exist are taken in their canonical form, so they compare with getcwd.
  explicit PosixFileSystem(DriveMap drives);

  int HoldCurrentDirectory(std::unique_ptr<SavedDirectory>& start) override;
  int ReturnToDirectory(const SavedDirectory& start) override;
  int ChangeDirectory(std::string_view path) override;
  using FileSystem::OpenForReading;
  using FileSystem::OpenStreamForReading;
  int OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file, std::string& remark) override;
  using FileSystem::BeginReplacement;
  int BeginReplacement(std::string_view path, NewFileAccess access, std::unique_ptr<Replacement>& file,
                       std::string& remark) override;
  int OpenStreamForReading(std::string_view path, int most_silent_seconds, std::unique_ptr<InputFile>& file,
                           std::string& remark) override;

  // While a stream waits, a signal that does not end the run (a new window size, the suspend key)
  // is passed to `follow`, so the console can act on it at once; it must not throw.
  void FollowSignalsWith(std::function<void()> follow) { Follow = std::move(follow); }
  using FileSystem::Erase;
  int Erase(std::string_view path, std::string& remark) override;
  int MakeDirectory(std::string_view path) override;
  int ListDirectory(std::string_view directory, std::vector<std::string>& names) override;
  // The wait ends on a pending interrupt, termination or hang-up (platform/posix/signal_flags.h);
  // the suspend key and a new window size go to the FollowSignalsWith call meanwhile. The lock's
  // mark is the extended attribute "user.korval.unfinished" of the directory itself, whose value
  // records the work files by device and inode (RecordWorkFile; an older version's "1" records
  // none). The locks must not outlive the file system.
  int LockDirectory(std::string_view directory, int wait_seconds, std::unique_ptr<DirectoryLock>& lock) override;
  // fsync on each directory renamed into, reopened through the walk's descriptor of it; a directory
  // this user may not read is made durable with its whole file system (see SyncDirectory).
  using FileSystem::SyncReplacedDirectories;
  int SyncReplacedDirectories(const std::vector<DirectoryIdentity>& later, std::string& directory) override;

 private:
  // The POSIX path of a DOS path through the drive map; returns the DOS error that stops the
  // resolution, kDosOk with `resolved` filled.
  [[nodiscard]] int Resolve(std::string_view path, std::string& resolved);

  DriveMap Drives;
  std::function<void()> Follow;
  // The identity this run's replacement left at a resolved path, if any.
  const FileIdentity* WrittenAt(const std::string& resolved) const;

  DirectoryListings Listings;                   // for this run; see Resolve
  std::map<std::string, FileIdentity> Written;  // the files this run put in place, by resolved path
  PosixHeldDirectories HeldDirectories;         // the directories this run holds, by identity
  // A directory a replacement was put in place in since the last SyncReplacedDirectories: the walk's
  // descriptor of it (O_PATH) and its name as the replaced file's path spelled it.
  struct UnsyncedDirectory {
    UniqueFd Directory;
    std::string Shown;
  };
  std::map<std::pair<uint64_t, uint64_t>, UnsyncedDirectory> Unsynced;  // by identity
};
