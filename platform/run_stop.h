#pragma once

#include <string>
#include <string_view>

class Console;

// Thrown to end a run; carries the process exit code. Only the program's outermost routine
// (and tests) catch it.
struct RunStop {
  int ExitCode = 0;
};

constexpr int kExitBreak = 255;

// The one-line report of a failed file or directory operation, for example
// "I/O error 3 (path not found) opening C:\BBS\LOGS\Callers.Log". An invalid drive (15) names
// the variable that maps it: "... changing to directory Q:\SF: set KORVAL_DRIVE_Q".
std::string IoErrorReport(int dos_error, std::string_view operation, std::string_view path);

// The path as a failure report names it: followed by the file system's remark that tells why, when
// there is one ("C:\SF\SFNODE.DAT: the link SFNODE.DAT could be changed by another user, ...").
std::string PathWithRemark(std::string_view path, std::string_view remark);

// Reports the failure on the console and ends the run with the DOS error number as exit code.
// kDosInterrupted (a wait that gave way to a signal) reports nothing: the run ends with the
// signal's exit code, as at a console call.
[[noreturn]] void StopOnIoError(Console& console, int dos_error, std::string_view operation, std::string_view path);
