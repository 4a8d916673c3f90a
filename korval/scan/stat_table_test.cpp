/*
 * Tests the two steps that follow the counting of a log: forming the sums and choosing the busiest
 * door. The tests fill counters of a StatTable by hand, run one or both steps and compare the
 * result fields, so no log is read. PickBusiestDoor can run alone in the door cases because it
 * works from the counters and not from DoorTotal.
 */
#include "korval/scan/stat_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "korval/run_config.h"
#include "korval/scan/keyword_table.h"

namespace {

// Doors missing from the map keep a count of zero, so a single used door still has a lower
// neighbour to win against.
StatTable WithDoors(const std::map<char, int64_t>& doors) {
  StatTable table;
  for (auto [letter, count] : doors) table.Counts[DoorKeyword(letter)] = count;
  return table;
}

TEST(PickBusiestDoor, PairsOfNeighbours) {
  struct Case {
    const char* name;
    std::map<char, int64_t> doors;
    char expected;
  };
  std::map<char, int64_t> all_three;
  for (char letter : kDoorLetters) all_three[letter] = 3;
  // With A = B = 5 the pair A-B is equal and is passed over, then B-C compares 5 with 0 and picks
  // B. With A = C = 5 the pair A-B picks A, and C's equal 5 cannot replace it.
  const Case cases[] = {
      {"equal counts apart: the first found wins", {{'A', 5}, {'C', 5}}, 'A'},
      {"equal neighbours: the right one is found at the next pair", {{'A', 5}, {'B', 5}}, 'B'},
      {"a later equal count does not replace", {{'B', 2}, {'C', 9}, {'D', 9}, {'E', 1}}, 'C'},
      {"last door alone", {{'Z', 7}}, 'Z'},
      {"first door alone", {{'A', 1}}, 'A'},
      {"door after a skipped letter", {{'H', 4}}, 'H'},
      {"no door used", {}, '\0'},
      {"all doors equal", all_three, '\0'},
      {"higher count wins", {{'A', 3}, {'M', 8}, {'Z', 5}}, 'M'},
      {"a count beyond 16 bits is the highest", {{'C', 40000}, {'D', 30000}}, 'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatTable table = WithDoors(c.doors);
    PickBusiestDoor(table);
    EXPECT_EQ(table.BusiestDoor, c.expected);
  }
}

// Improper returns stand at keyword 84, right after the last door at 83, so a range that ran one
// too far would show up here.
TEST(PickBusiestDoor, ImproperReturnsAreNoDoor) {
  StatTable table;
  table.Counts[kKeywordImproper] = 50;
  RunConfig config;
  FinishStatTable(config, table);
  PickBusiestDoor(table);
  EXPECT_EQ(table.BusiestDoor, '\0');
  EXPECT_EQ(table.DoorTotal, 0);
}

TEST(FinishStatTable, LocalLogonSwitch) {
  struct Case {
    const char* name;
    const char* local_logons;
    int64_t expected;
  };
  const Case cases[] = {
      {"capital N clears", "N", 0}, {"lower-case n keeps", "n", 12}, {"N and a blank keeps", "N ", 12},
      {"NO keeps", "NO", 12},       {"empty keeps", "", 12},         {"a word keeps", "Yes", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatTable table;
    table.Counts[kKeywordLocalLogOn] = 12;
    RunConfig config;
    config.LocalLogons = c.local_logons;
    FinishStatTable(config, table);
    EXPECT_EQ(table.Counts[kKeywordLocalLogOn], c.expected);
  }
}

TEST(FinishStatTable, SumsCdRomRequestsAndDoorsWithoutWrapping) {
  StatTable table;
  // With each counter holding its own number, a sum that starts or stops one keyword off gives
  // another total.
  for (int k = 1; k <= kKeywordCount; ++k) table.Counts[k] = k;
  table.Counts[kKeywordFirstCdRom] = 40000;
  table.Counts[kKeywordFirstDoor] = 40000;
  RunConfig config;
  FinishStatTable(config, table);
  int64_t cd_rom = 40000;
  for (int k = kKeywordFirstCdRom + 1; k <= kKeywordLastCdRom; ++k) cd_rom += k;
  int64_t doors = 40000;
  for (int k = kKeywordFirstDoor + 1; k <= kKeywordLastDoor; ++k) doors += k;
  EXPECT_EQ(table.CdRomRequests, cd_rom);
  EXPECT_EQ(table.DoorTotal, doors);
  EXPECT_GT(table.DoorTotal, 32767);
}

TEST(FinishStatTable, AllDoorsThreeMakeSeventyTwo) {
  StatTable table;
  // The door keywords 60 to 83 are 24 counters, and 24 * 3 = 72.
  for (int k = kKeywordFirstDoor; k <= kKeywordLastDoor; ++k) table.Counts[k] = 3;
  FinishStatTable(RunConfig{}, table);
  EXPECT_EQ(table.DoorTotal, 72);
}

}  // namespace
