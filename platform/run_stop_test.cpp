/*
 * Checks the exact text of IoErrorReport against a table of errors, operations and paths. The
 * cases centre on when the drive variable is added: only for kDosInvalidDrive, and only when the
 * path starts with a letter and a colon.
 */
#include "platform/run_stop.h"

#include <gtest/gtest.h>

#include "platform/dos_error.h"

namespace {

TEST(IoErrorReport, NamesNumberOperationPathAndForAnInvalidDriveItsVariable) {
  struct Case {
    const char* name;
    int dos_error;
    const char* operation;
    const char* path;
    const char* report;
  };
  // An empty path must leave no trailing blank. The lower-case "d:" is echoed as given but
  // upper-cased in the variable's name, while "1:" has the colon but no letter and so gets no
  // hint.
  const Case cases[] = {
      {"path not found", kDosPathNotFound, "opening", "C:\\BBS\\LOGS\\Callers.Log",
       "I/O error 3 (path not found) opening C:\\BBS\\LOGS\\Callers.Log"},
      {"no path", kDosHardwareFailure, "reading the current directory", "",
       "I/O error 162 (hardware failure) reading the current directory"},
      {"invalid drive", kDosInvalidDrive, "changing to directory", "Q:\\SF",
       "I/O error 15 (invalid drive) changing to directory Q:\\SF: set KORVAL_DRIVE_Q"},
      {"invalid drive in lower case", kDosInvalidDrive, "opening", "d:callers.log",
       "I/O error 15 (invalid drive) opening d:callers.log: set KORVAL_DRIVE_D"},
      {"another error on a drive path", kDosFileNotFound, "opening", "Q:\\SF\\X",
       "I/O error 2 (file not found) opening Q:\\SF\\X"},
      {"invalid drive without a drive letter", kDosInvalidDrive, "opening", "1:\\X",
       "I/O error 15 (invalid drive) opening 1:\\X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IoErrorReport(c.dos_error, c.operation, c.path), c.report);
  }
}

}  // namespace
