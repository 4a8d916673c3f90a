#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/colour_scheme.h"
#include "common/date_stamp.h"

// Everything the colour set-up shows and chooses; `{}` is the zeroed start of a run.
struct ColourChoice {
  // One PC colour number per role, in role order; white (15) until the sysop accepts another.
  std::array<int8_t, kColourRoleCount> RoleColours{};
  // The number every figure of the sample bulletin shows.
  int8_t SampleFigure = 0;
  // The BBS name, always 30 characters.
  std::string SiteName;
  DateStamp Stamp;

  int Colour(ColourRole role) const { return RoleColours[RoleIndex(role)]; }
};
