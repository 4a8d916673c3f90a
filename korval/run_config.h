#pragma once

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
