#include "platform/run_stop.h"

#include <cctype>

#include "platform/console.h"
#include "platform/dos_error.h"

std::string IoErrorReport(int dos_error, std::string_view operation, std::string_view path) {
  std::string line = "I/O error " + std::to_string(dos_error) + " (";
  line += DosErrorName(dos_error);
  line += ") ";
  line += operation;
  if (!path.empty()) {
    line += ' ';
    line += path;
  }
  // The sysop's fix: the variable that maps the drive (Windows: or a drive of that letter).
  if (dos_error == kDosInvalidDrive && path.size() >= 2 && path[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(path[0]))) {
    line += ": set KORVAL_DRIVE_";
    line += static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  }
  return line;
}

std::string PathWithRemark(std::string_view path, std::string_view remark) {
  std::string named(path);
  if (!remark.empty()) {
    named += ": ";
    named += remark;
  }
  return named;
}

void StopOnIoError(Console& console, int dos_error, std::string_view operation, std::string_view path) {
  if (dos_error == kDosInterrupted) {
    // The wait gave way to a signal; the console acts on it as at any of its calls.
    console.PresentBeforeWait();
    // Only the console forgets a signal, so this is not reached; the run ends all the same.
    throw RunStop{kExitBreak};
  }
  console.ReportFailure(IoErrorReport(dos_error, operation, path));
  throw RunStop{dos_error};
}
