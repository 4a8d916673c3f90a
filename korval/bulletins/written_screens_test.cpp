#include "korval/bulletins/written_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korval/bulletins/bulletin_table.h"
#include "korval/testing/bulletin_fixture.h"

namespace {

// Each bulletin's pair as its rows builder makes it; what callers are shown is the pairs of the
// bulletins not switched off, or in an append run all of them joined into one.
TEST(BuildWrittenScreens, EveryBulletinsPairAndThoseLeftForCallers) {
  struct Case {
    const char* name;
    std::vector<std::string> configured;  // modem, general, message, door; empty: an append run
    std::vector<size_t> shown;            // the bulletins shown, by their place in the table
  };
  const Case cases[] = {
      {"every bulletin", {"MODEM", "GENERAL", "MESSAGE", "DOORS"}, {0, 1, 2, 3}},
      {"two named NONE", {"NONE", "GENERAL", "MESSAGE", "NONE"}, {1, 2}},
      {"none in lower case is a name", {"MODEM", "none", "MESSAGE", "DOORS"}, {0, 1, 2, 3}},
      {"all named NONE", {"NONE", "NONE", "NONE", "NONE"}, {}},
      {"append run", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunState state = FixtureAppendRunState("COMBINED");
    if (!c.configured.empty()) {
      state = FixtureRunState();
      for (size_t i = 0; i < kBulletinTable.size(); ++i)
        state.Config.*kBulletinTable[i].ConfiguredName = c.configured[i];
    }
    const WrittenScreens screens = BuildWrittenScreens(state);
    ASSERT_EQ(screens.Bulletins.size(), kBulletinTable.size());
    std::vector<ScreenFiles> expected;
    ScreenFiles joined;
    for (size_t i = 0; i < kBulletinTable.size(); ++i) {
      const std::vector<std::string> plain = kBulletinTable[i].Rows(state, PlainForm());
      const std::vector<std::string> ansi = kBulletinTable[i].Rows(state, AnsiForm(state.Colours));
      EXPECT_EQ(screens.Bulletins[i].Plain, plain) << i;
      EXPECT_EQ(screens.Bulletins[i].Ansi, ansi) << i;
      joined.Plain.insert(joined.Plain.end(), plain.begin(), plain.end());
      joined.Ansi.insert(joined.Ansi.end(), ansi.begin(), ansi.end());
    }
    for (size_t i : c.shown) expected.push_back(screens.Bulletins[i]);
    if (c.configured.empty()) expected.push_back(joined);
    ASSERT_EQ(screens.Shown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(screens.Shown[i].Plain, expected[i].Plain) << i;
      EXPECT_EQ(screens.Shown[i].Ansi, expected[i].Ansi) << i;
    }
  }
}

}  // namespace
