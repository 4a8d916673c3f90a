#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/colour_scheme.h"
#include "korval/web/history.h"
#include "korval/web/page_screens.h"
#include "platform/clock.h"

constexpr std::string_view kWebPageName = "index.html";

// The site name as a reader sees it: code page 437 turned into UTF-8, the blanks that pad it to
// 30 characters removed.
std::string DisplayedSiteName(std::string_view site_name);

// What the page is made of.
struct WebPageParts {
  std::vector<PageScreen> Screens;
  std::string_view SiteName;  // code page 437, padded
  LocalTime Made;
  const ColourScheme* Colours = nullptr;
  const History* BoardHistory = nullptr;  // none: no section on the board over time
};

// The whole web page, UTF-8 HTML5 with its style inline and no script, nothing fetched: a heading
// that names the board and when the page was made ("2027-01-03 04:15 +0100", also in the title),
// the board over time (HistorySection), then every screen as a block of monospace cells on black,
// each cell the Unicode glyph of its byte in its colour, rows as lines of real text. The block is
// as wide as 80 columns (or its widest row), full size in a wide window and scaled down to fit a
// narrow one; it is hidden from assistive technology, and its title and figures follow it as a
// table (TextOfScreen) in the page's own text size.
std::string WebPage(const WebPageParts& parts);
