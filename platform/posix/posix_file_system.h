#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_system.h"

// The real disk: DOS paths resolved through the drive map (ResolveDosPath) onto POSIX calls.
// Reads go straight into the caller's buffer; writes are buffered in 64 KiB and Close flushes,
// syncs and closes, checking each step. Errors are errno values mapped to DOS numbers. A file
// without any write permission, or one this user may not write, is read-only as on DOS: Create,
// Rename onto it and Erase refuse it with error 5. A file renamed over another takes over that
// one's permissions and group (and owner, for root).
class PosixFileSystem : public FileSystem {
 public:
  // Drive roots that exist are taken in their canonical form, so they compare with getcwd.
  explicit PosixFileSystem(DriveMap drives);

  int CurrentDirectory(std::string& path) override;
  int ChangeDirectory(std::string_view path) override;
  int OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file) override;
  int OpenStreamForReading(std::string_view path, std::unique_ptr<InputFile>& file) override;

  // While a stream waits, a signal that does not end the run (a new window size, the suspend key)
  // is passed to `follow`, so the console can act on it at once; it must not throw.
  void FollowSignalsWith(std::function<void()> follow) { follow_ = std::move(follow); }
  int Create(std::string_view path, std::unique_ptr<OutputFile>& file) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Erase(std::string_view path) override;
  int ListDirectory(std::string_view directory, std::vector<std::string>& names) override;

 private:
  ResolvedPath Resolve(std::string_view path);

  DriveMap drives_;
  std::function<void()> follow_;
};

// Lists a POSIX directory (without "." and ".."), for ResolveDosPath. A directory that exists but
// cannot be read lists as empty, so names below it are taken as spelled.
bool ListPosixDirectory(const std::string& directory, std::vector<std::string>& names);
