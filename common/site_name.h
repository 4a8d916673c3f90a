#pragma once

#include <string>
#include <string_view>

class Environment;

constexpr int kSiteNameWidth = 30;

// The BBS name from KORVAL_SITENAME (unset is empty), turned from UTF-8 into code page 437
// ("?" for what has no glyph there), then padded with blanks or cut to exactly 30 characters.
std::string ReadSiteName(Environment& environment);

// Blank-pads or cuts a name to exactly 30 characters.
std::string FitSiteName(std::string name);

// The name without the blanks that pad it (and any it ended in), as a reader outside the bulletins
// sees it; a name of blanks only is empty.
std::string_view TrimmedSiteName(std::string_view site_name);
