#include "platform/run_stop.h"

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
  return line;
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
