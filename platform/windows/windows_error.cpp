/*
 * Turns Windows error codes into DOS error numbers through one switch, in which several Windows
 * codes often share a number. The variant for directory calls settles its special cases first and
 * leaves the rest to that switch.
 */
#include "platform/windows/windows_error.h"

#include "platform/dos_error.h"

int DosErrorFromWindows(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS: return kDosOk;
    case ERROR_FILE_NOT_FOUND: return kDosFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_CANT_RESOLVE_FILENAME: return kDosPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return kDosTooManyOpenFiles;
    // A lock violation counts as access denied, while a sharing violation below keeps a number of
    // its own.
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DELETE_PENDING:
    case ERROR_CURRENT_DIRECTORY: return kDosAccessDenied;
    case ERROR_INVALID_HANDLE: return kDosInvalidHandle;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return kDosNotEnoughMemory;
    case ERROR_INVALID_DRIVE: return kDosInvalidDrive;
    case ERROR_NOT_SAME_DEVICE: return kDosNotSameDevice;
    case ERROR_SHARING_VIOLATION: return kDosSharingViolation;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY: return kDosFileExists;
    case ERROR_HANDLE_EOF: return kDosReadPastEnd;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kDosDiskWrite;
    case ERROR_WRITE_PROTECT: return kDosWriteProtected;
    default: return kDosHardwareFailure;
  }
}

int DosPathErrorFromWindows(DWORD error) {
  // Only a missing file comes out differently from the plain mapping: ERROR_FILE_NOT_FOUND gives 3
  // here instead of 2, while ERROR_DIRECTORY gives 3 either way.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_DIRECTORY ? kDosPathNotFound : DosErrorFromWindows(error);
}
