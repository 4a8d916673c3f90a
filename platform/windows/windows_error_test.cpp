/*
 * Runs one table through both mappings, so each row states what a Windows error gives in general
 * and what it gives for a call on a directory.
 */
#include "platform/windows/windows_error.h"

#include <gtest/gtest.h>

namespace {

TEST(DosErrorFromWindows, Table) {
  struct Case {
    const char* name;
    DWORD error;
    int dos_error;
    int dos_path_error;
  };
  // The expected numbers are written out rather than taken from the kDos constants, so a changed
  // constant fails the test too. Only the "file not found" row differs between its two columns.
  const Case cases[] = {
      {"success", ERROR_SUCCESS, 0, 0},
      {"file not found", ERROR_FILE_NOT_FOUND, 2, 3},
      {"path not found", ERROR_PATH_NOT_FOUND, 3, 3},
      {"not a directory", ERROR_DIRECTORY, 3, 3},
      {"invalid name", ERROR_INVALID_NAME, 3, 3},
      {"name too long", ERROR_FILENAME_EXCED_RANGE, 3, 3},
      {"too many open files", ERROR_TOO_MANY_OPEN_FILES, 4, 4},
      {"access denied", ERROR_ACCESS_DENIED, 5, 5},
      {"invalid handle", ERROR_INVALID_HANDLE, 6, 6},
      {"no memory", ERROR_NOT_ENOUGH_MEMORY, 8, 8},
      {"invalid drive", ERROR_INVALID_DRIVE, 15, 15},
      {"not the same drive", ERROR_NOT_SAME_DEVICE, 17, 17},
      {"sharing violation", ERROR_SHARING_VIOLATION, 32, 32},
      {"file exists", ERROR_FILE_EXISTS, 80, 80},
      {"already exists", ERROR_ALREADY_EXISTS, 80, 80},
      {"disk full", ERROR_DISK_FULL, 101, 101},
      {"handle disk full", ERROR_HANDLE_DISK_FULL, 101, 101},
      {"write protected", ERROR_WRITE_PROTECT, 19, 19},
      {"anything else", ERROR_GEN_FAILURE, 162, 162},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message; EXPECT_EQ lets the remaining rows run after one fails.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DosErrorFromWindows(c.error), c.dos_error);
    EXPECT_EQ(DosPathErrorFromWindows(c.error), c.dos_path_error);
  }
}

}  // namespace
