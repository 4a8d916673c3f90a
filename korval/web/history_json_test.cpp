/*
 * Tests that a history survives being written and read again, and that damaged texts are refused
 * with the right message and place. GrownHistory makes the material by adding one made-up run a
 * night through AddRun, so folded months and nights arise as they do in use. Edited then spoils
 * one spot in the written text, and the tests compare the report from HistoryProblemText or the
 * fields of the problem.
 */
#include "korval/web/history_json.h"

#include <gtest/gtest.h>

#include <string>

#include "korval/web/calendar_days.h"

namespace {

// A history of many nights of a growing log started anew now and then, folded as the runs go.
History GrownHistory(int nights) {
  History history;
  // The first bytes of the log, which identify it; 300 of them, so the written fingerprint_bytes
  // is 300.
  std::string start = std::string(300, 'a');
  int64_t lines = 0;
  for (int night = 0; night < nights; ++night) {
    // On nights 29, 59, 89 and so on the log begins anew. The first letter then becomes k or u in
    // turn, so the start differs from the one before it.
    if (night % 30 == 29) {
      start[0] = static_cast<char>('b' + night % 20);
      lines = 0;
    }
    // Night 0 gives 40 lines, the figure that the edits below look for.
    lines += 40 + night % 7;
    StatTable table;
    table.LineCount = lines;
    table.Log.Start = start;
    table.Log.Bytes = lines * 50;
    // The figures fall as the keyword number grows: with 40 lines, keyword 1 has 20, keyword 39
    // has 1 and those from 40 on have 0, so zeros are written and read too.
    for (int k = 1; k <= kKeywordCount; ++k) table.Counts[static_cast<size_t>(k)] = lines / (k + 1);
    // Offsets alternate between +01:00 and -05:30, so both signs and a half hour pass through the
    // time text.
    const LocalTime time{DateOfDay(DayNumber({2026, 1, 1}) + night), 4, 15, 7, night % 2 == 0 ? 60 : -330};
    AddRun(history, RunOfLog(table, time, night % 3 == 0), start);
  }
  return history;
}

TEST(HistoryJson, ReadsBackWhatItWrote) {
  // From an empty history, through one with runs only, to one long enough to hold folded nights
  // and months.
  for (int nights : {0, 1, 2, 70, 400}) {
    SCOPED_TRACE(std::to_string(nights) + " nights");
    const History history = GrownHistory(nights);
    const std::string text = HistoryJson(history);
    History read;
    HistoryProblem problem;
    ASSERT_TRUE(ReadHistoryJson(text, read, problem)) << HistoryProblemText(problem);
    // Writing the read history again and comparing the texts covers each written member at once;
    // the checks after it make a failure easier to place.
    EXPECT_EQ(HistoryJson(read), text);
    EXPECT_EQ(read.Runs.size(), history.Runs.size());
    EXPECT_EQ(read.Nights.size(), history.Nights.size());
    EXPECT_EQ(read.Months.size(), history.Months.size());
    if (!history.Runs.empty()) {
      EXPECT_EQ(read.Runs.back().Fingerprint, history.Runs.back().Fingerprint);
      EXPECT_EQ(read.Runs.back().Time.OffsetMinutes, history.Runs.back().Time.OffsetMinutes);
      EXPECT_EQ(read.Runs.back().LogCounts, history.Runs.back().LogCounts);
    }
  }
  // The backslash of the keyword must be doubled in the JSON text, and the C++ literal doubles
  // each of those again.
  EXPECT_TRUE(HistoryJson(GrownHistory(400)).find("\"REQUESTED D:\\\\\": ") != std::string::npos);
}

// history.json of one run with `from` replaced by `to` (which must be there).
std::string Edited(std::string from, std::string to, int nights = 2) {
  std::string text = HistoryJson(GrownHistory(nights));
  // Only the first match is replaced, so with the default two nights a change to a run lands in
  // runs[0]. If nothing matches, the test fails but goes on with the unchanged text.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ReadHistoryJson, SaysWhatIsWrongAndWhere) {
  struct Case {
    const char* name;
    std::string text;
    // A part of the expected report, which need not hold the line and column.
    const char* problem;
  };
  // Columns count from 1 and point at the value, not its name: in the line for schema, two spaces,
  // the quoted name, a colon and a space put the value in column 13. A repeated member is placed
  // at its name instead.
  const std::string whole = HistoryJson(GrownHistory(2));
  const Case cases[] = {
      {"not JSON", "this is no history\n", "line 1, column 1: expected a value"},
      {"empty", "", "line 1, column 1: the text ends where a value should stand"},
      {"cut short", whole.substr(0, whole.size() / 2), "a string that does not end"},
      {"not an object", "[1, 2]\n", "line 1, column 1: expected an object, found an array"},
      {"another schema", Edited("\"schema\": 1", "\"schema\": 2"),
       "line 2, column 13: schema: version 2, where this korval reads version 1"},
      {"another program", Edited("\"program\": \"korval\"", "\"program\": \"other\""),
       "line 3, column 14: program: expected \"korval\""},
      {"a member missing", Edited("  \"nights\": [],\n", ""), "line 1, column 1: the member \"nights\" is missing"},
      {"a member too many", Edited("\"program\": \"korval\",", "\"program\": \"korval\", \"extra\": 1,"),
       "line 3, column 33: extra: a member this file does not have"},
      {"a kind of run unknown", Edited("\"kind\": \"append\"", "\"kind\": \"weekly\""),
       "line 7, column 51: runs[0].kind: expected normal or append"},
      {"a figure below 0", Edited("\"lines\": 40,", "\"lines\": -40,"),
       "line 7, column 78: runs[0].log.lines: a figure below 0"},
      {"a figure as text", Edited("\"CALLER\": 3,", "\"CALLER\": \"3\","),
       "runs[0].log.keywords.\"CALLER\": expected a number, found a string"},
      {"a fraction", Edited("\"CALLER\": 3,", "\"CALLER\": 3.5,"), "a number that is not whole"},
      {"a keyword missing", Edited("\"NODE 5\": 1, ", ""), "runs[0].log.keywords: the keyword \"NODE 5\" is missing"},
      {"a keyword unknown", Edited("\"NODE 5\": 1,", "\"NODE 9\": 1,"),
       "runs[0].log.keywords.\"NODE 9\": not one of the 84 keywords"},
      {"a date the calendar lacks", Edited("2026-01-01T04:15:07", "2026-02-30T04:15:07"),
       "runs[0].time: expected a time with its offset, as 2027-01-03T04:15:00+01:00"},
      {"an offset beyond 14 hours", Edited("2026-01-01T04:15:07+01:00", "2026-01-01T04:15:07+15:00"),
       "runs[0].time: expected a time"},
      {"a fingerprint too short", Edited("\"fingerprint\": \"", "\"fingerprint\": \"0"), "expected 16 hexadecimal"},
      {"more fingerprinted than kept", Edited("\"fingerprint_bytes\": 300", "\"fingerprint_bytes\": 513"),
       "runs[0].log.fingerprint_bytes: more than the log's bytes or 512"},
      {"new_log not true or false", Edited("\"new_log\": false", "\"new_log\": 0"),
       "runs[0].new_log: expected true or false, found a number"},
      {"a member twice", Edited("\"program\": \"korval\",", "\"program\": \"korval\", \"program\": \"korval\","),
       "line 3, column 24: the member \"program\" a second time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    History history;
    HistoryProblem problem;
    EXPECT_FALSE(ReadHistoryJson(c.text, history, problem));
    EXPECT_NE(HistoryProblemText(problem).find(c.problem), std::string::npos) << HistoryProblemText(problem);
  }
}

TEST(ReadHistoryJson, NightsAndMonthsMustBeInOrder) {
  std::string text = HistoryJson(GrownHistory(400));
  const size_t first = text.find("{\"month\": \"2026-01\"");
  const size_t second = text.find("{\"month\": \"2026-02\"");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // The date starts 11 characters after the brace, behind {"month": " and is 7 long. February thus
  // becomes a second January, which shows that equal months are refused too.
  text.replace(second + 11, 7, "2026-01");
  History history;
  HistoryProblem problem;
  EXPECT_FALSE(ReadHistoryJson(text, history, problem));
  EXPECT_EQ(problem.Field, "months[1].month");
  EXPECT_EQ(problem.What, "not after the month before it");
}

}  // namespace
