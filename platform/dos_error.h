#pragma once

#include <string_view>

// DOS error numbers: every platform call returns one of these (0 is success).
constexpr int kDosOk = 0;
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosTooManyOpenFiles = 4;
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidHandle = 6;
constexpr int kDosNotEnoughMemory = 8;
// A file's content is not what it must be (a file korval keeps for itself, hand-edited or cut short).
constexpr int kDosInvalidData = 13;
constexpr int kDosInvalidDrive = 15;
constexpr int kDosNotSameDevice = 17;
// The disk, or the file system, takes no changes (a write-protected floppy, a read-only mount).
constexpr int kDosWriteProtected = 19;
// Another process holds the file open against this use, or another run holds the lock.
constexpr int kDosSharingViolation = 32;
constexpr int kDosFileExists = 80;
constexpr int kDosReadPastEnd = 100;
constexpr int kDosDiskWrite = 101;
constexpr int kDosInvalidNumber = 106;
// A device (a pipe, a line) sent nothing for longer than the run waits for it.
constexpr int kDosDeviceReadFault = 161;
constexpr int kDosHardwareFailure = 162;
// Not a DOS number: a file call that may wait (a lock, a slow read) gave up because a signal asks
// the run to end. The caller stops the run as for any failure; the stop carries the signal's exit
// code, not this number, and reports nothing.
constexpr int kDosInterrupted = -1;

// Maps a POSIX errno value to its DOS error number; unknown values give kDosHardwareFailure.
// ENOENT maps to "file not found"; callers that know a directory was meant use kDosPathNotFound.
int DosErrorFromErrno(int errno_value);

// A short lower-case description of a DOS error number, for the one-line failure report.
std::string_view DosErrorName(int dos_error);
