/*
 * Builds the bulletins of a fixture run, turns them into screens and reads the figures back, so
 * the writers, the screens and TextOfScreen are tested together. FiguresOf collects the values by
 * title and label and appends one title for each screen, in order.
 */
#include "korval/web/screen_figures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "korval/bulletins/written_screens.h"
#include "korval/testing/bulletin_fixture.h"
#include "korval/web/page_screens.h"

namespace {

// Every figure of the run's screens by label, with the screen's title in front.
std::map<std::string, std::string> FiguresOf(const RunState& state, std::vector<std::string>& titles) {
  std::map<std::string, std::string> figures;
  for (const PageScreen& screen : ScreensOfFilePairs(BuildWrittenScreens(state).Shown)) {
    const ScreenText text = TextOfScreen(screen);
    titles.push_back(text.Title);
    // The title in the key keeps equal labels on different screens apart; a label repeated under
    // the same title would overwrite the earlier value.
    for (const ScreenFigure& figure : text.Figures) figures[text.Title + "/" + figure.Label] = figure.Value;
  }
  return figures;
}

TEST(TextOfScreen, GivesEveryFigureOfEveryBulletinByItsLabel) {
  RunState state = FixtureRunState();
  std::vector<std::string> titles;
  const std::map<std::string, std::string> figures = FiguresOf(state, titles);
  // The order matters here: it is the one in which the screens are shown.
  EXPECT_EQ(titles, (std::vector<std::string>{"Modem Connection Information", "General Information",
                                              "Message Information", "Door Usage Information"}));
  // The fixture's counters are k * k for keyword k.
  EXPECT_EQ(figures.at("Modem Connection Information/Total Calls"), "144");
  // 576 is 24 * 24, the square of this counter's keyword number; likewise 121 is 11 * 11 and 256
  // is 16 * 16.
  EXPECT_EQ(figures.at("Modem Connection Information/Node8"), "576");
  EXPECT_EQ(figures.at("Modem Connection Information/28800"), "121");
  EXPECT_EQ(figures.at("Modem Connection Information/Dropped Carriers"), "256");
  EXPECT_EQ(figures.at("General Information/CD-Rom Requests"), std::to_string(state.Stats.CdRomRequests));
  EXPECT_EQ(figures.at("Door Usage Information/Most Used Door"), std::string(1, state.Stats.BusiestDoor));
  EXPECT_EQ(figures.at("Door Usage Information/Door Z"), "334");  // 4 * 83 + 2
  size_t doors = 0;
  // The blank after "Door" in the prefix limits the count to the single doors, so "Most Used Door"
  // and "Improper Returns" stay out.
  for (const auto& [label, value] : figures) doors += label.starts_with("Door Usage Information/Door ") ? 1 : 0;
  EXPECT_EQ(doors, 24u);
  // No figure is the site row's.
  for (const auto& [label, value] : figures) EXPECT_EQ(label.find("STATISTICS"), std::string::npos) << label;
}

TEST(TextOfScreen, WideFiguresAndNoBusiestDoor) {
  RunState state = FixtureRunState();
  state.Stats.Counts[12] = 1234567;  // "CALLER": wider than its field
  // With no door chosen the label has no value after it. The reader must give "none" and not take
  // the next word for the door.
  state.Stats.BusiestDoor = '\0';
  std::vector<std::string> titles;
  const std::map<std::string, std::string> figures = FiguresOf(state, titles);
  EXPECT_EQ(figures.at("Modem Connection Information/Total Calls"), "1234567");
  // Still 14 * 14, so the wide number above has not disturbed another figure of the same screen.
  EXPECT_EQ(figures.at("Modem Connection Information/ANSI Logons"), "196");
  EXPECT_EQ(figures.at("Door Usage Information/Most Used Door"), "none");
  EXPECT_EQ(figures.at("Door Usage Information/Improper Returns"), "7056");
}

TEST(TextOfScreen, ACombinedBulletinIsFourScreens) {
  std::vector<std::string> titles;
  // Only the titles are wanted here; with one for each screen, their number is the number of
  // screens.
  FiguresOf(FixtureAppendRunState("COMBINED"), titles);
  EXPECT_EQ(titles.size(), 4u);
  EXPECT_EQ(titles.back(), "Door Usage Information");
}

}  // namespace
