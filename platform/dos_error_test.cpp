/*
 * Checks both translations against tables, errno to number and number to text. The expected
 * numbers are literals, not the kDos constants, so changing the value of a constant covered here
 * makes its row fail. EXPECT_EQ lets the loop go on after a mismatch, so one run shows every wrong
 * row.
 */
#include "platform/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(DosErrorFromErrno, Table) {
  struct Case {
    const char* name;
    int errno_value;
    int dos_error;
  };
  // The EDQUOT row needs the same guard as the switch, or the table would not compile where
  // errno.h lacks that macro.
  const Case cases[] = {
      {"no error", 0, 0},
      {"ENOENT", ENOENT, 2},
      {"ENOTDIR", ENOTDIR, 3},
      {"ENAMETOOLONG", ENAMETOOLONG, 3},
      {"ELOOP", ELOOP, 3},
      {"EMFILE", EMFILE, 4},
      {"ENFILE", ENFILE, 4},
      {"EACCES", EACCES, 5},
      {"EPERM", EPERM, 5},
      {"EROFS: a read-only file system is a write-protected disk", EROFS, 19},
      {"EISDIR", EISDIR, 5},
      {"ETXTBSY", ETXTBSY, 5},
      {"EBUSY", EBUSY, 5},
      {"EBADF", EBADF, 6},
      {"ENOMEM", ENOMEM, 8},
      {"EXDEV", EXDEV, 17},
      {"EEXIST", EEXIST, 80},
      {"ENOTEMPTY", ENOTEMPTY, 80},
      {"ENOSPC", ENOSPC, 101},
#ifdef EDQUOT
      {"EDQUOT", EDQUOT, 101},
#endif
      {"EFBIG", EFBIG, 101},
      {"EIO is no DOS error of its own", EIO, 162},
      {"EINVAL is no DOS error of its own", EINVAL, 162},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DosErrorFromErrno(c.errno_value), c.dos_error);
  }
}

TEST(DosErrorName, NamesTheErrorsARunCanEndWith) {
  struct Case {
    int dos_error;
    const char* text;
  };
  // 999 has no case in the switch, so its row covers the default text.
  const Case cases[] = {
      {2, "file not found"},
      {3, "path not found"},
      {5, "access denied"},
      {15, "invalid drive"},
      {19, "disk is write-protected"},
      {32, "sharing violation"},
      {100, "read beyond end of file"},
      {101, "disk write error"},
      {106, "invalid numeric format"},
      {161, "device read fault"},
      {162, "hardware failure"},
      {999, "I/O failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_error);
    // Compares characters, not pointers, because the left side is a string_view.
    EXPECT_EQ(DosErrorName(c.dos_error), c.text);
  }
}

}  // namespace
