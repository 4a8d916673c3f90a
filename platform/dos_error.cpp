/*
 * Turns a POSIX errno value into a DOS error number, and a DOS error number into words for a
 * report. Both steps are plain switches without shared state: ENOSPC becomes 101, which then reads
 * "disk write error". Several errno values share one number, so the errno cannot be recovered from
 * the result.
 */
#include "platform/dos_error.h"

#include <cerrno>

int DosErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case 0: return kDosOk;
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return kDosAccessDenied;
    case EROFS: return kDosWriteProtected;
    case EBADF: return kDosInvalidHandle;
    case ENOMEM: return kDosNotEnoughMemory;
    case EXDEV: return kDosNotSameDevice;
    case EEXIST:
    case ENOTEMPTY: return kDosFileExists;
    // These labels share one return: a full disk, an exhausted quota and a file grown too large
    // all give 101. The guard removes only the quota label.
    case ENOSPC:
#ifdef EDQUOT  // not in mingw's errno.h
    case EDQUOT:
#endif
    case EFBIG: return kDosDiskWrite;
    default: return kDosHardwareFailure;
  }
}

// Each text is a string literal, so the returned view stays valid for the whole run.
std::string_view DosErrorName(int dos_error) {
  switch (dos_error) {
    case kDosOk: return "no error";
    case kDosFileNotFound: return "file not found";
    case kDosPathNotFound: return "path not found";
    case kDosTooManyOpenFiles: return "too many open files";
    case kDosAccessDenied: return "access denied";
    case kDosInvalidHandle: return "invalid file handle";
    case kDosNotEnoughMemory: return "not enough memory";
    case kDosInvalidData: return "invalid data";
    case kDosInvalidDrive: return "invalid drive";
    case kDosNotSameDevice: return "not the same drive";
    case kDosWriteProtected: return "disk is write-protected";
    case kDosSharingViolation: return "sharing violation";
    case kDosFileExists: return "file exists";
    case kDosReadPastEnd: return "read beyond end of file";
    case kDosDiskWrite: return "disk write error";
    case kDosInvalidNumber: return "invalid numeric format";
    case kDosDeviceReadFault: return "device read fault";
    case kDosHardwareFailure: return "hardware failure";
    default: return "I/O failure";
  }
}
