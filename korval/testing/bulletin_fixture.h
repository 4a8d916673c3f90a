#pragma once

// Run state for the bulletin tests: every figure distinct (one to four digits), a 30-character
// site name, the date 03-05-96, eight distinct colour roles, and bulletins configured as MODEM,
// GENERAL, MESSAGE and DOORS in C:\BBS\BULL\ on a memory disk whose drive C is /c.

#include <string>

#include "common/colour_scheme.h"
#include "korval/run_state.h"
#include "korval/scan/stat_table.h"
#include "platform/dos_path.h"

constexpr const char* kFixtureBulletinDirectory = "C:\\BBS\\BULL\\";
constexpr const char* kFixtureBulletinFolder = "/c/BBS/BULL";  // where it lies on the memory disk

// Colour numbers chosen so that no role shares its sequence with another role or with the
// fixed sequences of the title, footer and trailer (bright blue, dark grey, reset).
ColourScheme FixtureColourScheme();

// Keyword k counts k * k lines (1 to 7056); the door counters 4k + 2 (242 to 334, no square), so
// no two figures are equal and the door total stays at four digits.
StatTable FixtureStatTable();

RunState FixtureRunState();

// An append run of the fixture: no configured names (KORVAL.CFG is not read), a combined name.
RunState FixtureAppendRunState(std::string combined_name);

// Drive C is /c.
DriveMap FixtureDrives();
