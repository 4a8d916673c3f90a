#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "platform/windows/windows_path.h"

// The real disk through the UTF-16 Windows calls; DOS paths become Windows paths by
// ResolveWindowsPath. Reads go straight into the caller's buffer and share the file with the BBS
// host, which may append to it meanwhile. A replacement is written, buffered in 64 KiB, to a new
// temporary file (CREATE_NEW, a random name of the temporary pattern) in the directory of the file
// it replaces, a link at the name followed to that file, and given that file's access control
// list; Commit flushes it to the disk and moves it over that file in one step (MoveFileExW), under
// the name as the disk spells it. Errors are
// Windows errors mapped per call to DOS numbers: a letter naming no drive is 15, a file another
// process holds open against this use 32. A file with the read-only attribute is neither replaced
// nor erased (error 5), whoever runs the program.
class WindowsFileSystem : public FileSystem {
 public:
  // `drives`: the KORVAL_DRIVE_<L> directories, UTF-8; the other letters are the real drives.
  explicit WindowsFileSystem(const DriveMap& drives);

  // Holds the current directory as Windows names it, so the way back never depends on its name.
  int HoldCurrentDirectory(std::unique_ptr<DirectoryHold>& start) override;
  int ReturnToDirectory(const DirectoryHold& start) override;
  int ChangeDirectory(std::string_view path) override;
  // Only a file on a disk: a device (CON, NUL, COM1, a named pipe) is refused with error 5.
  int OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file) override;
  // A file or a device (a named pipe, a serial line); every read waits only until a console event
  // asks the run to end (kDosInterrupted).
  int OpenStreamForReading(std::string_view path, std::unique_ptr<InputFile>& file) override;
  int BeginReplacement(std::string_view path, std::unique_ptr<Replacement>& file, std::string& remark) override;
  int Erase(std::string_view path) override;
  int MakeDirectory(std::string_view path) override;
  int ListDirectory(std::string_view directory, std::vector<std::string>& names) override;
  // A machine-wide named mutex per directory (platform/windows/directory_lock.h); the wait ends on
  // a console event that ends the run.
  int LockDirectory(std::string_view directory, bool wait, std::unique_ptr<DirectoryHold>& lock) override;
  // No marks here: every directory may hold leftovers, and marking does nothing.
  int MarkUnfinished(std::string_view directory, bool unfinished) override;
  int MayHoldLeftovers(std::string_view directory, bool& may) override;

 private:
  // The Windows path; error 15 when it names a drive letter that is no drive.
  WindowsPath Resolve(std::string_view path);

  WindowsDriveRoots Drives;
};
