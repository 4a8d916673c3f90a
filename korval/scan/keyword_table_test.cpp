/*
 * Checks the table against literal numbers rather than the header's constants, so an entry that
 * moves together with its constant still fails here. The door letters are then checked both by
 * number and by the text they lead to.
 */
#include "korval/scan/keyword_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeywordTable, NumberedEntriesWhereTheBulletinsLookForThem) {
  struct Case {
    int number;
    const char* keyword;
  };
  const Case cases[] = {
      {1, "LOCAL LOG ON"},     {11, "28800 BPS"},        {12, "CALLER"},          {15, "RIP "},
      {17, "NODE 1"},          {25, "ERROR CORRECTION"}, {30, "REQUESTED D:\\"},  {37, "REQUESTED K:\\"},
      {50, "NO ACTIVITY"},     {53, " PUBLIC"},          {59, "NON-PUBLIC"},      {60, "EXECUTED DOOR A"},
      {66, "EXECUTED DOOR H"}, {75, "EXECUTED DOOR R"},  {83, "EXECUTED DOOR Z"}, {84, "IMPROPER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    EXPECT_EQ(kKeywordTable[static_cast<size_t>(c.number - 1)], c.keyword);
  }
}

TEST(KeywordTable, EveryKeywordIsUpperCase) {
  for (std::string_view keyword : kKeywordTable) {
    SCOPED_TRACE(std::string(keyword));
    // Log text is matched without regard to case by raising it to upper case, so a small letter
    // here would keep its keyword from ever being found.
    for (char c : keyword) EXPECT_FALSE(c >= 'a' && c <= 'z');
  }
}

TEST(DoorKeyword, LettersWithoutGAndQ) {
  EXPECT_EQ(DoorKeyword('A'), 60);
  EXPECT_EQ(DoorKeyword('F'), 65);
  EXPECT_EQ(DoorKeyword('H'), 66);
  EXPECT_EQ(DoorKeyword('Z'), 83);
  EXPECT_EQ(DoorKeyword('G'), 0);
  EXPECT_EQ(DoorKeyword('Q'), 0);
  // Ties the order of kDoorLetters to the order of the door entries, which are written out
  // separately.
  for (char letter : kDoorLetters) {
    EXPECT_EQ(kKeywordTable[static_cast<size_t>(DoorKeyword(letter) - 1)], std::string("EXECUTED DOOR ") + letter);
  }
}

}  // namespace
