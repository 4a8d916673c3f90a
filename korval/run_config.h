#pragma once

#include <array>
#include <optional>
#include <string>

// What the command line and KORVAL.CFG decide for one run.
struct RunConfig {
  std::string LocalLogons;    // exactly "N": the local-logon count is set to zero after the scan
  std::string ModemBulletin;  // bulletin base names, without extension; "NONE" = not wanted
  std::string GeneralBulletin;
  std::string MessageBulletin;
  std::string DoorBulletin;
  bool AppendMode = false;       // "/A": the four bulletins are joined into one
  std::string CombinedBulletin;  // base name of the joined bulletin
  // "--web DIR": where the web page and the figures go, after the bulletins; none without it.
  std::optional<std::string> WebDirectory;
};

// The lines of KORVAL.CFG in the order the file holds them: the local-logon switch, then the
// names of the modem, general, message and door bulletins. Lines after them are never read.
constexpr std::array<std::string RunConfig::*, 5> kConfigLines = {
    &RunConfig::LocalLogons, &RunConfig::ModemBulletin, &RunConfig::GeneralBulletin, &RunConfig::MessageBulletin,
    &RunConfig::DoorBulletin};

// The line of KORVAL.CFG (1 for the first) that fills `field`, one of kConfigLines.
constexpr int ConfigLineOf(std::string RunConfig::*field) {
  for (size_t i = 0; i < kConfigLines.size(); ++i) {
    if (kConfigLines[i] == field) return static_cast<int>(i) + 1;
  }
  return 0;
}
