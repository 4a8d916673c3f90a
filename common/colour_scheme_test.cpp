/*
 * Checks the colour table, the labels, the number parser and the loading of STATCOL.CFG against
 * files held in memory. The loading tests go from whole files that must be accepted, through words
 * that must be refused, to a missing file and a read that fails, and compare the result, the DOS
 * error and the named operation.
 */
#include "common/colour_scheme.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/dos_error.h"
#include "platform/memory/memory_file_system.h"

namespace {

using Numbers = std::array<uint8_t, kColourRoleCount>;

TEST(AnsiColourSequence, TableOfFifteen) {
  EXPECT_EQ(AnsiColourSequence(1), "\x1b[0;34m");
  EXPECT_EQ(AnsiColourSequence(6), "\x1b[0;33m");
  EXPECT_EQ(AnsiColourSequence(7), "\x1b[0m");
  EXPECT_EQ(AnsiColourSequence(8), "\x1b[0;1;30m");
  EXPECT_EQ(AnsiColourSequence(12), "\x1b[0;1;31m");
  EXPECT_EQ(AnsiColourSequence(15), "\x1b[0;1m");
  // 0 and 16 lie just outside the table; -1 and 255 make sure that neither a negative nor a large
  // number is used as an index.
  for (int n : {0, 16, -1, 255}) EXPECT_EQ(AnsiColourSequence(n), "");
  for (int n = 1; n <= 15; ++n) EXPECT_EQ(AnsiColourSequence(n).substr(0, 3), "\x1b[0");
}

TEST(ColourRoleLabel, PromptLabels) {
  EXPECT_EQ(ColourRoleLabel(ColourRole::ExteriorBox), "[EXTERIOR BOX]");
  EXPECT_EQ(ColourRoleLabel(ColourRole::InteriorBoxes), "[INTERIOR BOXS]");
  EXPECT_EQ(ColourRoleLabel(ColourRole::InteriorTotals), "[INTERIOR TOTALS]");
}

// Each case gives the whole file and the eight numbers it must yield. Numbers out of range are
// kept by their low 8 bits: -1 gives 255, 271 gives 15 and 257 gives 1. In the Ctrl-Z case the
// literal is split before the 5, which would otherwise be read as part of the hex escape.
TEST(LoadColourFile, ReadingRules) {
  struct Case {
    const char* name;
    std::string content;
    Numbers expected;
  };
  // clang-format off
  const Case cases[] = {
      {"eight lines", "1\r\n14\r\n9\r\n15\r\n11\r\n13\r\n7\r\n12\r\n", {1, 14, 9, 15, 11, 13, 7, 12}},
      {"out of range kept as read", "0\r\n16\r\n-1\r\n271\r\n257\r\n+5\r\n7\r\n7\r\n", {0, 16, 255, 15, 1, 5, 7, 7}},
      {"text after the first word ignored", "15 blue\r\n3\tx\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n", {15, 3, 1, 1, 1, 1, 1, 1}},
      {"blank line passed over", "4\r\n\r\n9\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", {4, 9, 1, 2, 3, 4, 5, 6}},
      {"five lines: the rest 0", "1\r\n2\r\n3\r\n4\r\n5\r\n", {1, 2, 3, 4, 5, 0, 0, 0}},
      {"empty file", "", {0, 0, 0, 0, 0, 0, 0, 0}},
      {"lines after the eighth ignored", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nx\r\n", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"lone LF ends lines", "1\n2\n3\n4\n5\n6\n7\n8\n", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"no final line end", "9\r\n9\r\n9\r\n9\r\n9\r\n9\r\n9\r\n9", {9, 9, 9, 9, 9, 9, 9, 9}},
      {"Ctrl-Z ends the file", "3\r\n4\x1a" "5\r\n", {3, 4, 0, 0, 0, 0, 0, 0}},
      {"leading blanks and tabs", "  \t 6\r\n\x01\x02 7\r\n", {6, 7, 0, 0, 0, 0, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.AddFile("/STATCOL.CFG", c.content);
    ColourScheme scheme;
    // Starts at a value that is not success, so the check below fails if the load leaves it unset.
    int error = -1;
    std::string operation;
    std::string remark;
    ASSERT_EQ(LoadColourFile(files, scheme, error, operation, remark), ColourFileResult::kLoaded);
    EXPECT_EQ(error, kDosOk);
    EXPECT_EQ(scheme.Numbers, c.expected);
    for (size_t role = 0; role < kColourRoleCount; ++role) {
      // A number outside 1 to 15 must come with an empty sequence, though the number itself is
      // kept.
      EXPECT_EQ(scheme.Sequences[role], AnsiColourSequence(c.expected[role]));
    }
  }
}

// The whole word must be an integer, so 1.5 and 12a fail instead of giving 1 and 12. The two long
// numbers stand on the second line, after a value that reads well, and do not fit in 64 bits with
// a sign.
TEST(LoadColourFile, WordsThatAreNoIntegerGive106) {
  for (std::string bad : {"x\r\n", "1.5\r\n", "0x0F\r\n", "+\r\n", "-\r\n", "1\r\n99999999999999999999\r\n",
                          "1\r\n-9223372036854775809\r\n", "12a\r\n"}) {
    SCOPED_TRACE(bad);
    MemoryFileSystem files;
    files.AddFile("/STATCOL.CFG", bad);
    ColourScheme scheme;
    int error = 0;
    std::string operation;
    std::string remark;
    EXPECT_EQ(LoadColourFile(files, scheme, error, operation, remark), ColourFileResult::kLoaded);
    EXPECT_EQ(error, kDosInvalidNumber);
    EXPECT_EQ(operation, "reading");
  }
}

// The largest value ends in the bits FF and the smallest in 00, which are the low 8 bits expected
// here. One above the largest is refused.
TEST(ParseColourWord, SixtyFourBitLimits) {
  uint8_t number = 0;
  EXPECT_TRUE(ParseColourWord("9223372036854775807", number));
  EXPECT_EQ(number, 0xFF);
  EXPECT_TRUE(ParseColourWord("-9223372036854775808", number));
  EXPECT_EQ(number, 0);
  EXPECT_FALSE(ParseColourWord("9223372036854775808", number));
  EXPECT_TRUE(ParseColourWord("-241", number));
  EXPECT_EQ(number, 15);
}

TEST(LoadColourFile, MissingFileAndReadFailure) {
  MemoryFileSystem files;
  ColourScheme scheme;
  int error = 0;
  std::string operation;
  std::string remark;
  EXPECT_EQ(LoadColourFile(files, scheme, error, operation, remark), ColourFileResult::kNotFound);
  EXPECT_EQ(error, kDosFileNotFound);
  EXPECT_EQ(operation, "opening");

  files.AddFile("/STATCOL.CFG", "1\r\n");
  // Counted from the operations done so far, so the failed load above does not shift it; the open
  // itself still succeeds.
  files.FailOperationNumber = files.Operations + 2;  // the read after the open
  files.FailError = kDosHardwareFailure;
  // The file was opened, so the result is kLoaded and only the error and the operation show the
  // failure.
  EXPECT_EQ(LoadColourFile(files, scheme, error, operation, remark), ColourFileResult::kLoaded);
  EXPECT_EQ(error, kDosHardwareFailure);
  EXPECT_EQ(operation, "reading");
}

}  // namespace
