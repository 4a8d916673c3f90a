#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "platform/windows/windows_path.h"

// The real disk through the UTF-16 Windows calls; DOS paths become Windows paths by
// ResolveWindowsPath. Reads go straight into the caller's buffer and share the file with the BBS
// host, which may append to it meanwhile; writes are buffered in 64 KiB and Close flushes them,
// flushes the file to the disk and closes it, checking each step. Errors are Windows errors mapped
// per call to DOS numbers: a letter naming no drive is 15, a file another process holds open
// against this use 32. A file with the read-only attribute is neither emptied, replaced nor
// erased (error 5), whoever runs the program; a rename over an existing file keeps that file's
// spelling of its name.
class WindowsFileSystem : public FileSystem {
 public:
  // `drives`: the KORVAL_DRIVE_<L> directories, UTF-8; the other letters are the real drives.
  explicit WindowsFileSystem(const DriveMap& drives);

  int CurrentDirectory(std::string& path) override;
  int ChangeDirectory(std::string_view path) override;
  // Only a file on a disk: a device (CON, NUL, COM1, a named pipe) is refused with error 5.
  int OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file) override;
  // A file or a device (a named pipe, a serial line); every read waits only until a console event
  // asks the run to end (kDosInterrupted).
  int OpenStreamForReading(std::string_view path, std::unique_ptr<InputFile>& file) override;
  int Create(std::string_view path, std::unique_ptr<OutputFile>& file) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Erase(std::string_view path) override;
  int ListDirectory(std::string_view directory, std::vector<std::string>& names) override;

 private:
  // The Windows path; error 15 when it names a drive letter that is no drive.
  WindowsPath Resolve(std::string_view path);

  WindowsDriveRoots Drives;
};
