/*
 * Feeds small hand-built histories to ChartsOfHistory and HistorySection and checks the figures
 * and the HTML that come back. RunOn sets a run's activity directly, so neither logs nor folding
 * play a part. The chart tests put activity at and just beyond the edges of the windows. The
 * section tests search for exact pieces of text, so a change of wording or of attribute order in
 * the HTML can fail them.
 */
#include "korval/web/history_charts.h"

#include <gtest/gtest.h>

#include <string>

#include "korval/web/calendar_days.h"
#include "korval/web/history_section.h"

namespace {

// Gives the run a known activity that holds nothing but the calls, so a test can add other keyword
// counts to it or reset it to make the activity unknown.
HistoryRun RunOn(const CalendarDate& date, int64_t calls, bool new_log = false) {
  HistoryRun run;
  run.Time = LocalTime{date, 4, 15, 0, 60};
  run.NewLog = new_log;
  run.SinceLastRun = Activity{};
  run.SinceLastRun->Counts[kKeywordCaller] = calls;
  return run;
}

TEST(ChartsOfHistory, NightsAndMonthsFromRunsNightsAndMonths) {
  History history;
  history.Months.push_back(HistoryMonth{2026, 10, 31, {}});
  history.Months.back().Sum.Counts[kKeywordCaller] = 900;
  history.Nights.push_back(HistoryNight{{2026, 11, 30}, 2, {}});
  history.Nights.back().Sum.Counts[kKeywordCaller] = 40;
  history.Runs.push_back(RunOn({2026, 12, 1}, 5));
  history.Runs.push_back(RunOn({2026, 12, 1}, 2));   // a second run that night
  history.Runs.push_back(RunOn({2026, 11, 20}, 7));  // the clock set back: still the night of Dec 1
  history.Runs.push_back(RunOn({2026, 12, 3}, 11, /*new_log=*/true));
  // This takes the first run's 5 calls out of the charts, which is why December 1 comes to 2 + 7 =
  // 9, but the run itself still counts in charts.Runs.
  history.Runs.front().SinceLastRun.reset();  // as after a fold: the first run kept had none
  const HistoryCharts charts = ChartsOfHistory(history);
  EXPECT_EQ(charts.Runs, 31 + 2 + 4);
  ASSERT_EQ(charts.CallsPerNight.size(), static_cast<size_t>(kChartNights));
  EXPECT_EQ(charts.CallsPerNight.back().Label, "2026-12-03");
  EXPECT_EQ(charts.CallsPerNight.back().Value, 11);
  EXPECT_EQ(charts.CallsPerNight[kChartNights - 2].Value, 0);   // Dec 2, no run
  EXPECT_EQ(charts.CallsPerNight[kChartNights - 3].Value, 9);   // Dec 1: 2 + 7
  EXPECT_EQ(charts.CallsPerNight[kChartNights - 4].Value, 40);  // Nov 30, folded
  // The window has 31 nights with both ends counted, so it starts 30 days before December 3.
  EXPECT_EQ(charts.CallsPerNight.front().Label, "2026-11-03");
  EXPECT_EQ(charts.NewLogNights, std::vector<std::string>{"2026-12-03"});
  ASSERT_EQ(charts.CallsPerMonth.size(), static_cast<size_t>(kChartMonths));
  EXPECT_EQ(charts.CallsPerMonth.back().Label, "2026-12");
  // December sums its three runs of known activity: 2 + 7 + 11 = 20.
  EXPECT_EQ(charts.CallsPerMonth.back().Value, 20);
  EXPECT_EQ(charts.CallsPerMonth[kChartMonths - 2].Value, 40);
  // October comes from the folded month alone, which has no nights to show in CallsPerNight.
  EXPECT_EQ(charts.CallsPerMonth[kChartMonths - 3].Value, 900);
  // 24 months that end with December 2026 start with January 2025.
  EXPECT_EQ(charts.CallsPerMonth.front().Label, "2025-01");
  EXPECT_EQ(charts.SpeedsByMonth.size(), static_cast<size_t>(kSpeedMonths));
}

TEST(ChartsOfHistory, DoorsPlayedMostAndNodesOverTheLastThirtyNights) {
  History history;
  for (int night = 0; night < 40; ++night) {
    // Stepping by day number carries the dates over the end of the year: night 31 is January 1,
    // 2027.
    HistoryRun run = RunOn(DateOfDay(DayNumber({2026, 12, 1}) + night), 1);
    // Door A on every night, door Z only before the last thirty, doors B to M once each night.
    run.SinceLastRun->Counts[kKeywordFirstDoor] = 3;
    // Nights 0 to 9 lie just outside the last 30 of the 40. With 100 runs a night, door Z would
    // lead the list if the window reached even one night too far back.
    if (night < 10) run.SinceLastRun->Counts[kKeywordLastDoor] = 100;
    // The twelve doors get 2, 3 or 1 runs a night in turn. With door A that makes 13 doors played,
    // more than the list holds, so the cut is tested too.
    for (int door = 1; door <= 12; ++door)
      run.SinceLastRun->Counts[static_cast<size_t>(kKeywordFirstDoor + door)] = door % 3 + 1;
    run.SinceLastRun->Counts[kKeywordFirstNode + 2] = 4;  // node 3
    history.Runs.push_back(run);
  }
  const HistoryCharts charts = ChartsOfHistory(history);
  ASSERT_EQ(charts.DoorsPlayed.size(), kDoorsShown);
  // Over 30 nights door A reaches 3 * 30 = 90, as do four of the doors B to M. It comes first only
  // because the sort keeps equal doors in their keyword order.
  EXPECT_EQ(charts.DoorsPlayed[0].Label, "Door A");
  EXPECT_EQ(charts.DoorsPlayed[0].Value, 90);
  for (const ChartBar& door : charts.DoorsPlayed) EXPECT_NE(door.Label, "Door Z");
  for (size_t i = 1; i < charts.DoorsPlayed.size(); ++i)
    EXPECT_GE(charts.DoorsPlayed[i - 1].Value, charts.DoorsPlayed[i].Value);
  ASSERT_EQ(charts.NodeLines.size(), 8u);
  EXPECT_EQ(charts.NodeLines[2].Label, "Node 3");
  // 4 lines a night over 30 nights.
  EXPECT_EQ(charts.NodeLines[2].Value, 120);
  EXPECT_EQ(charts.NodeLines[0].Value, 0);
}

TEST(HistorySection, WithFewerThanTwoRunsSaysHowManyNightsItHasSeen) {
  const ColourScheme colours{{1, 14, 9, 15, 11, 13, 7, 12}, {}};
  History history;
  EXPECT_NE(HistorySection(history, colours).find("korval has seen 0 nights of this board so far"), std::string::npos);
  history.Runs.push_back(RunOn({2026, 12, 1}, 3));
  const std::string one = HistorySection(history, colours);
  EXPECT_NE(one.find("korval has seen 1 night of this board so far"), std::string::npos);
  EXPECT_EQ(one.find("<svg"), std::string::npos);
  history.Runs.push_back(RunOn({2026, 12, 2}, 3));
  // Without this DoorsPlayed would be empty, as doors with no runs are left out.
  history.Runs.back().SinceLastRun->Counts[kKeywordFirstDoor] = 1;
  const std::string two = HistorySection(history, colours);
  EXPECT_EQ(two.find("korval has seen"), std::string::npos);
  // Five charts, each hidden from assistive technology, each with its table.
  size_t charts = 0;
  // Moving on by one after each match lets find reach the next one instead of returning the same
  // place for ever.
  for (size_t at = 0; (at = two.find("<svg width=\"100%\"", at)) != std::string::npos; ++at) ++charts;
  size_t hidden = 0;
  for (size_t at = 0; (at = two.find("aria-hidden=\"true\" focusable=\"false\"", at)) != std::string::npos; ++at)
    ++hidden;
  size_t tables = 0;
  for (size_t at = 0; (at = two.find("<caption>", at)) != std::string::npos; ++at) ++tables;
  EXPECT_EQ(charts, 5u);
  EXPECT_EQ(hidden, 5u);
  EXPECT_EQ(tables, 5u);
  EXPECT_EQ(two.find("<th>"), std::string::npos) << "every header cell has its scope";
}

TEST(HistorySection, ChartsAreInTheSchemesColoursAndWordsStayReadable) {
  History history;
  // Two runs are needed, because a history with a single run gets no charts.
  history.Runs.push_back(RunOn({2026, 12, 1}, 3));
  history.Runs.push_back(RunOn({2026, 12, 2}, 3));
  struct Case {
    const char* name;
    ColourScheme colours;
    const char* bars;
    const char* lines;
    const char* words;
  };
  // In each row the third colour is expected in the lines, the seventh in the words and the eighth
  // in the bars. In the first row these are 9, 7 and 12, which give #5555FF, #AAAAAA and #FF5555.
  const Case cases[] = {
      {"the sample's colours", {{1, 14, 9, 15, 11, 13, 7, 12}, {}}, "#FF5555", "#5555FF", "#AAAAAA"},
      {"words in a dark blue read light grey", {{1, 14, 9, 15, 11, 13, 1, 10}, {}}, "#55FF55", "#5555FF", "#AAAAAA"},
      {"words in yellow stay yellow", {{1, 14, 3, 15, 11, 13, 14, 4}, {}}, "#AA0000", "#00AAAA", "#FFFF55"},
      {"a role without a colour is light grey", {{1, 14, 0, 15, 11, 13, 16, 0}, {}}, "#AAAAAA", "#AAAAAA", "#AAAAAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string html = HistorySection(history, c.colours);
    EXPECT_NE(html.find(std::string("<rect x=")), std::string::npos);
    EXPECT_NE(html.find(std::string("fill=\"") + c.bars + "\"/>"), std::string::npos);
    EXPECT_NE(html.find(std::string("stroke=\"") + c.lines + "\""), std::string::npos);
    EXPECT_NE(html.find(std::string("<text x=\"0\" y=\"16.0\" fill=\"") + c.words + "\""), std::string::npos);
  }
}

}  // namespace
