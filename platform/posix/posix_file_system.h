#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "platform/posix/posix_directory_listings.h"

// The real disk: DOS paths resolved through the drive map (ResolveDosPath) onto POSIX calls.
// Reads go straight into the caller's buffer; writes are buffered in 64 KiB and Close flushes,
// syncs and closes, checking each step. Errors are errno values mapped to DOS numbers. A file
// without any write permission, or one this user may not write, is read-only as on DOS: Create,
// Rename onto it and Erase refuse it with error 5. A file renamed over another takes over that
// one's permissions and group (and owner, for root). A name is tried as spelled first; a directory
// is read only when that misses, at most once per run (its listing kept and kept up to date).
class PosixFileSystem : public FileSystem {
 public:
  // Drive roots that exist are taken in their canonical form, so they compare with getcwd.
  explicit PosixFileSystem(DriveMap drives);

  int CurrentDirectory(std::string& path) override;
  int ChangeDirectory(std::string_view path) override;
  int OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file) override;
  int Create(std::string_view path, std::unique_ptr<OutputFile>& file) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Erase(std::string_view path) override;
  int ListDirectory(std::string_view directory, std::vector<std::string>& names) override;

 private:
  ResolvedPath Resolve(std::string_view path);

  DriveMap drives_;
  DirectoryListings listings_;  // for this run; see Resolve
};
