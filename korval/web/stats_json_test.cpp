/*
 * Checks the JSON text of a run by reading it back with a separate test reader and comparing each
 * figure with the table it came from. ExpectFiguresOf does that comparison for the run's own
 * figures and for those since the last run, which have the same members. The tables come from
 * generated logs put through the real scan, from a fixture, or from counts set by hand. One test
 * also holds the program's output against the schema document, so a change to the members, the
 * keywords or the version must be made in both places.
 */
#include "korval/web/stats_json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "korval/run_state.h"
#include "korval/scan/keyword_table.h"
#include "korval/scan/scan_callers_log.h"
#include "korval/testing/bulletin_fixture.h"
#include "korval/testing/callers_log_generator.h"
#include "korval/testing/json_reader.h"
#include "korval/web/history.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/stop_code.h"

namespace {

// The last figure is the offset from UTC in minutes, so this is 04:15:00 at one hour ahead.
const LocalTime kGenerated{{2027, 1, 3}, 4, 15, 0, 60};

// A text that does not parse fails the test here and is printed whole, but the caller still gets a
// value and goes on.
JsonValue Read(const std::string& text) {
  JsonValue value;
  std::string error;
  EXPECT_TRUE(ReadJson(text, value, error)) << error << "\n" << text;
  return value;
}

// Every figure of the file against the table it was made from.
void ExpectFiguresOf(const JsonValue& json, const StatTable& table) {
  // A failed ASSERT leaves only this helper, not the test that called it; it keeps the lines below
  // from using a null pointer or a missing entry.
  ASSERT_EQ(json.Type, JsonValue::Kind::kObject);
  const JsonValue* keywords = json.Find("keywords");
  ASSERT_NE(keywords, nullptr);
  ASSERT_EQ(keywords->Members.size(), static_cast<size_t>(kKeywordCount));
  for (int k = 1; k <= kKeywordCount; ++k) {
    // Taken by position and not by name, so the order of the keywords is checked as well as their
    // counts.
    const auto& [name, count] = keywords->Members[static_cast<size_t>(k - 1)];
    EXPECT_EQ(name, kKeywordTable[static_cast<size_t>(k - 1)]);
    EXPECT_EQ(count.Type, JsonValue::Kind::kNumber);
    EXPECT_EQ(count.Number, table.Counts[static_cast<size_t>(k)]) << name;
  }
  EXPECT_EQ(json.Find("lines")->Number, table.LineCount);
  EXPECT_EQ(json.Find("cd_rom_requests")->Number, table.CdRomRequests);
  EXPECT_EQ(json.Find("door_total")->Number, table.DoorTotal);
  const JsonValue* door = json.Find("busiest_door");
  ASSERT_NE(door, nullptr);
  if (table.BusiestDoor == '\0') {
    EXPECT_EQ(door->Type, JsonValue::Kind::kNull);
  } else {
    EXPECT_EQ(door->Text, std::string(1, table.BusiestDoor));
  }
}

TEST(StatsJson, FiguresAreTheStatTableOfGeneratedLogs) {
  struct Case {
    const char* name;
    uint64_t seed;
    int lines;
    bool cr_lf;
    std::string local_logons;
  };
  const Case cases[] = {
      {"a month of a busy board", 1996, 20000, true, "Y"},
      {"local logons cleared", 7, 5000, true, "N"},
      {"lines ended by LF alone: one long line", 3, 300, false, "Y"},
      {"an empty log", 1, 0, true, "Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The seed fixes the generated log, so a failing case can be run again with the same lines.
    CallersLogGenerator generator = MakeCallersLogGenerator(c.seed, c.cr_lf);
    std::string log;
    for (int i = 0; i < c.lines; ++i) AppendCallersLogLine(generator, log);
    MemoryConsole console;
    MemoryFileSystem disk;
    disk.AddFile("/logs/Callers.Log", log);
    MemoryClock clock;
    RunState state = FixtureRunState();
    // Clears the fixture's own figures, so that what is compared comes from this scan alone.
    state.Stats = StatTable{};
    state.Config.LocalLogons = c.local_logons;
    state.Node.LogDirectory = "/logs/";
    ASSERT_EQ(
        StopCode([&] { ScanCallersLog(console, disk, clock, state.Config, state.Node, state.Stats, kNoSilenceBound); }),
        kNoStop);
    // StatsJson writes the busiest door of the run's table as it finds it, so the door has to be
    // chosen before the call.
    PickBusiestDoor(state.Stats);
    // Without this a scan that counted nothing would still pass, since zeros would be compared
    // with zeros. The short and the empty log are left out because they may have no door at all.
    if (c.lines >= 5000) {
      EXPECT_GT(state.Stats.DoorTotal, 0);  // the log has figures to compare
      EXPECT_NE(state.Stats.BusiestDoor, '\0');
    }
    ExpectFiguresOf(Read(StatsJson(state, kGenerated, nullptr)), state.Stats);
  }
}

TEST(StatsJson, NamesTheRunAndAbsentDoorIsNull) {
  RunState state = FixtureRunState();
  // Holds what the site name has to survive: quotes and a backslash to be escaped, a code page 437
  // byte (0x81, u with umlaut, two bytes in UTF-8) and trailing spaces to be trimmed.
  state.SiteName = "The \"Q\" \\ Board \x81     ";
  state.Stats.BusiestDoor = '\0';
  state.Config.AppendMode = true;
  // An offset of -330 minutes is five and a half hours behind, written as -05:30; the 9 seconds
  // must appear with a leading zero.
  const std::string text = StatsJson(state, LocalTime{{2027, 1, 3}, 4, 15, 9, -330}, nullptr);
  const JsonValue json = Read(text);
  ExpectFiguresOf(json, state.Stats);
  std::vector<std::string> names;
  for (const auto& [name, value] : json.Members) names.push_back(name);
  // Compares the names as a list, so a member that is missing, added or moved fails the test.
  EXPECT_EQ(names, (std::vector<std::string>{"schema", "program", "version", "site", "date", "generated", "append_run",
                                             "lines", "keywords", "cd_rom_requests", "door_total", "busiest_door",
                                             "since_last_run"}));
  EXPECT_EQ(json.Find("schema")->Number, kStatsSchemaVersion);
  EXPECT_EQ(json.Find("program")->Text, "korval");
  EXPECT_EQ(json.Find("version")->Text, KORVAL_VERSION);
  EXPECT_EQ(json.Find("site")->Text, "The \"Q\" \\ Board \xc3\xbc");
  EXPECT_EQ(json.Find("date")->Text, "03-05-96");
  EXPECT_EQ(json.Find("generated")->Text, "2027-01-03T04:15:09-05:30");
  EXPECT_EQ(json.Find("since_last_run")->Type, JsonValue::Kind::kNull);
  EXPECT_TRUE(json.Find("append_run")->Bool);
  // Searched in the raw text, because the reader has already undone the escapes. The keyword's one
  // backslash must stand as two, and the blanks at the end of "RIP " and the start of " PUBLIC"
  // must be kept.
  EXPECT_NE(text.find("\"REQUESTED D:\\\\\": "), std::string::npos);
  EXPECT_NE(text.find("\"RIP \": "), std::string::npos);
  EXPECT_NE(text.find("\" PUBLIC\": "), std::string::npos);
}

TEST(StatsJson, SchemaNamesEveryKeywordAndTheVersion) {
  // Opened by a path from the source directory, so the test does not depend on where it is
  // started.
  std::ifstream file(std::string(KORVAL_SOURCE_DIR) + "/docs/stats.schema.json", std::ios::binary);
  ASSERT_TRUE(file) << "docs/stats.schema.json";
  std::stringstream text;
  text << file.rdbuf();
  const JsonValue schema = Read(text.str());
  const JsonValue* properties = schema.Find("properties");
  ASSERT_NE(properties, nullptr);
  EXPECT_EQ(properties->Find("schema")->Find("const")->Number, kStatsSchemaVersion);
  const JsonValue* required = schema.Find("$defs")->Find("keywords")->Find("required");
  ASSERT_NE(required, nullptr);
  ASSERT_EQ(required->Items.size(), static_cast<size_t>(kKeywordCount));
  for (int k = 1; k <= kKeywordCount; ++k) {
    EXPECT_EQ(required->Items[static_cast<size_t>(k - 1)].Text, kKeywordTable[static_cast<size_t>(k - 1)]);
  }
  // Every member the program writes, and no other, is required.
  std::vector<std::string> members;
  for (const auto& [name, value] : Read(StatsJson(FixtureRunState(), kGenerated, nullptr)).Members) {
    members.push_back(name);
  }
  std::vector<std::string> wanted;
  for (const JsonValue& name : schema.Find("required")->Items) wanted.push_back(name.Text);
  // The order counts too: the schema has to list its required members in the order the program
  // writes them.
  EXPECT_EQ(wanted, members);
}

TEST(StatsJson, SinceLastRunIsShapedAsTheRunsOwnFigures) {
  RunState state = FixtureRunState();
  Activity gained;
  gained.Lines = 17;
  // Gives the keywords counts from 0 to 4, so a figure written under the wrong keyword is likely
  // to show.
  for (int k = 1; k <= kKeywordCount; ++k) gained.Counts[static_cast<size_t>(k)] = k % 5;
  // 9 is above the 4 that the other keywords can reach, so no second door can tie with D.
  gained.Counts[kKeywordFirstDoor + 3] = 9;  // door D the busiest
  const JsonValue json = Read(StatsJson(state, kGenerated, &gained));
  const JsonValue* since = json.Find("since_last_run");
  ASSERT_NE(since, nullptr);
  ASSERT_EQ(since->Type, JsonValue::Kind::kObject);
  std::vector<std::string> names;
  for (const auto& [name, value] : since->Members) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"lines", "keywords", "cd_rom_requests", "door_total", "busiest_door"}));
  StatTable expected;
  expected.LineCount = 17;
  expected.Counts = gained.Counts;
  RunConfig config;
  // The expected sums come from FinishStatTable and not from the loops in StatsJson, so the two
  // ways of adding up are held against each other.
  FinishStatTable(config, expected);
  PickBusiestDoor(expected);
  EXPECT_EQ(expected.BusiestDoor, 'D');
  ExpectFiguresOf(*since, expected);
  // The run's own figures stay as they are.
  ExpectFiguresOf(json, state.Stats);
}

}  // namespace
