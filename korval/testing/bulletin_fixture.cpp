/*
 * Builds the fixed run state that the bulletin tests start from, returned by value so that a test
 * can change its own copy. FixtureRunState joins colours, counters, names and directories, and
 * FixtureAppendRunState takes that state and replaces the separate bulletin names with a combined
 * one. The counters go through the same FinishStatTable and PickBusiestDoor as a real scan, so the
 * sums and the busiest door agree with them.
 */
#include "korval/testing/bulletin_fixture.h"

#include "common/site_name.h"

namespace {

// Indexed by role number. The values must stay distinct, because ReadLines recognises a role by
// its sequence alone.
constexpr int kFixtureColourNumbers[kColourRoleCount] = {1, 14, 3, 15, 11, 13, 2, 12};

}  // namespace

ColourScheme FixtureColourScheme() {
  ColourScheme scheme;
  for (int role = 0; role < kColourRoleCount; ++role) {
    scheme.Numbers[static_cast<size_t>(role)] = static_cast<uint8_t>(kFixtureColourNumbers[role]);
    scheme.Sequences[static_cast<size_t>(role)] = std::string(AnsiColourSequence(kFixtureColourNumbers[role]));
  }
  return scheme;
}

StatTable FixtureStatTable() {
  StatTable table;
  for (int k = 1; k <= kKeywordCount; ++k) table.Counts[static_cast<size_t>(k)] = static_cast<int64_t>(k) * k;
  // Replaces the squares set above. The counts rise from door to door, so each pair picks its
  // right door and Z ends as the busiest with 334; the sum is 6912.
  for (int k = 60; k <= 83; ++k) table.Counts[static_cast<size_t>(k)] = 4 * k + 2;
  RunConfig keep_local;
  FinishStatTable(keep_local, table);
  PickBusiestDoor(table);
  table.LineCount = 9999;
  return table;
}

RunState FixtureRunState() {
  RunState state;
  state.Config.LocalLogons = "Y";
  state.Config.ModemBulletin = "MODEM";
  state.Config.GeneralBulletin = "GENERAL";
  state.Config.MessageBulletin = "MESSAGE";
  state.Config.DoorBulletin = "DOORS";
  state.Date.DateText = "03-05-96";
  state.Colours = FixtureColourScheme();
  state.Node.LogDirectory = "C:\\SF\\LOGS\\";
  state.Node.BulletinDirectory = kFixtureBulletinDirectory;
  state.SiteName = FitSiteName("THE KORVAL TEST BOARD");
  state.Stats = FixtureStatTable();
  return state;
}

RunState FixtureAppendRunState(std::string combined_name) {
  RunState state = FixtureRunState();
  state.Config.ModemBulletin.clear();
  state.Config.GeneralBulletin.clear();
  state.Config.MessageBulletin.clear();
  state.Config.DoorBulletin.clear();
  state.Config.AppendMode = true;
  state.Config.CombinedBulletin = std::move(combined_name);
  return state;
}

DriveMap FixtureDrives() {
  DriveMap drives;
  drives.Roots['C' - 'A'] = "/c";
  return drives;
}
