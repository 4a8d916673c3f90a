#pragma once

// Run state for the bulletin tests: every figure distinct (one to four digits), a 30-character
// site name, the date 03-05-96, eight distinct colour roles, and bulletins configured as MODEM,
// GENERAL, MESSAGE and DOORS in C:\BBS\BULL\ on a memory disk whose drive C is /c.

#include <string>

#include "common/colour_scheme.h"
#include "common/site_name.h"
#include "korval/run_state.h"
#include "korval/scan/stat_table.h"
#include "platform/dos_path.h"

constexpr const char* kFixtureBulletinDirectory = "C:\\BBS\\BULL\\";
constexpr const char* kFixtureBulletinFolder = "/c/BBS/BULL";  // where it lies on the memory disk

// Colour numbers chosen so that no role shares its sequence with another role or with the
// fixed sequences of the title, footer and trailer (bright blue, dark grey, reset).
constexpr int kFixtureColourNumbers[kColourRoleCount] = {1, 14, 3, 15, 11, 13, 2, 12};

inline ColourScheme FixtureColourScheme() {
  ColourScheme scheme;
  for (int role = 0; role < kColourRoleCount; ++role) {
    scheme.Numbers[static_cast<size_t>(role)] = static_cast<uint8_t>(kFixtureColourNumbers[role]);
    scheme.Sequences[static_cast<size_t>(role)] = std::string(AnsiColourSequence(kFixtureColourNumbers[role]));
  }
  return scheme;
}

// Keyword k counts k * k lines (1 to 7056); the door counters 4k + 2 (242 to 334, no square), so
// no two figures are equal and the door total stays at four digits.
inline StatTable FixtureStatTable() {
  StatTable table;
  for (int k = 1; k <= kKeywordCount; ++k) table.Counts[static_cast<size_t>(k)] = static_cast<int64_t>(k) * k;
  for (int k = 60; k <= 83; ++k) table.Counts[static_cast<size_t>(k)] = 4 * k + 2;
  RunConfig keep_local;
  FinishStatTable(keep_local, table);
  PickBusiestDoor(table);
  table.LineCount = 9999;
  return table;
}

inline RunState FixtureRunState() {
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

// An append run of the fixture: no configured names (KORVAL.CFG is not read), a combined name.
inline RunState FixtureAppendRunState(std::string combined_name) {
  RunState state = FixtureRunState();
  state.Config.ModemBulletin.clear();
  state.Config.GeneralBulletin.clear();
  state.Config.MessageBulletin.clear();
  state.Config.DoorBulletin.clear();
  state.Config.AppendMode = true;
  state.Config.CombinedBulletin = std::move(combined_name);
  return state;
}

inline DriveMap FixtureDrives() {
  DriveMap drives;
  drives.Roots['C' - 'A'] = "/c";
  return drives;
}
