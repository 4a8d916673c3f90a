#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "platform/windows/windows_path.h"

// What a file is: its volume serial number and its file index there.
struct FileIdentity {
  DWORD Volume = 0;
  uint64_t Index = 0;
};

// The real disk through the UTF-16 Windows calls; DOS paths become Windows paths by
// ResolveWindowsPath. Reads go straight into the caller's buffer and share the file with the BBS
// host, which may append to it meanwhile. A replacement is written, buffered in 64 KiB, to a new
// temporary file (CREATE_NEW, a random name of the temporary pattern) in the directory of the file
// it replaces, a link at the name followed to that file, and given that file's access control
// list (a new file takes the inheritable entries of its directory's list, whatever NewFileAccess
// says: Windows has no umask, and a web server's directory says who may write there); Commit flushes
// it to the disk and moves it over that file in one step (MoveFileExW), under
// the name as the disk spells it. Errors are
// Windows errors mapped per call to DOS numbers: a letter naming no drive is kDosInvalidDrive, a file another
// process holds open against this use kDosSharingViolation. A file with the read-only attribute is
// neither replaced nor erased (kDosAccessDenied), whoever runs the program.
class WindowsFileSystem : public FileSystem {
 public:
  // `drives`: the KORVAL_DRIVE_<L> directories, UTF-8; the other letters are the real drives.
  explicit WindowsFileSystem(const DriveMap& drives);

  // Holds the current directory as Windows names it, so the way back never depends on its name.
  int HoldCurrentDirectory(std::unique_ptr<SavedDirectory>& start) override;
  int ReturnToDirectory(const SavedDirectory& start) override;
  int ChangeDirectory(std::string_view path) override;
  // Only a file on a disk: a device (CON, NUL, COM1, a named pipe) is refused with kDosAccessDenied.
  using FileSystem::OpenForReading;
  using FileSystem::OpenStreamForReading;
  int OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file, std::string& remark) override;
  // A file or a device (a named pipe, a serial line); every read waits only until a console event
  // asks the run to end (kDosInterrupted).
  int OpenStreamForReading(std::string_view path, int most_silent_seconds, std::unique_ptr<InputFile>& file,
                           std::string& remark) override;
  using FileSystem::BeginReplacement;
  int BeginReplacement(std::string_view path, NewFileAccess access, std::unique_ptr<Replacement>& file,
                       std::string& remark) override;
  using FileSystem::Erase;
  int Erase(std::string_view path, std::string& remark) override;
  int MakeDirectory(std::string_view path) override;
  int ListDirectory(std::string_view directory, std::vector<std::string>& names) override;
  // A machine-wide named mutex per directory (platform/windows/directory_lock.h); the wait ends on
  // a console event that ends the run. No marks here: every directory may hold leftovers (of the
  // temporary pattern), marking does nothing, and no work file is ever recorded, so none is taken
  // for a leftover.
  int LockDirectory(std::string_view directory, int wait_seconds, std::unique_ptr<DirectoryLock>& lock) override;
  // Nothing is left to sync: each replacement's move was written through to the disk before its
  // Commit returned (MOVEFILE_WRITE_THROUGH, after FlushFileBuffers on the file), so it returns
  // kDosOk at once.
  using FileSystem::SyncReplacedDirectories;
  int SyncReplacedDirectories(const std::vector<DirectoryIdentity>& later, std::string& directory) override;

 private:
  // The Windows path of a DOS path; returns the DOS error that stops the resolution
  // (kDosInvalidDrive for a drive letter that is no drive), kDosOk with `resolved` filled.
  [[nodiscard]] int Resolve(std::string_view path, std::wstring& resolved);
  // Opens a file or device at the path for reading, with `flags`; a directory is kDosAccessDenied
  // (with kDirectoryRemark in `remark`). A file this run put in place opens only as itself
  // (FileSystem::OpenForReading).
  [[nodiscard]] int OpenInputHandle(std::string_view path, DWORD flags, HANDLE& handle, std::string& remark);

  WindowsDriveRoots Drives;
  std::map<std::wstring, FileIdentity> Written;  // the files this run put in place, by Windows path
};
