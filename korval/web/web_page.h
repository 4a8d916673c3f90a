#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korval/web/page_screens.h"

constexpr std::string_view kWebPageName = "index.html";

// The colour a PC text screen shows for colour number 0 to 15, as CSS writes it ("#AA5500").
std::string_view CssColour(int colour);

// The site name as a reader sees it: code page 437 turned into UTF-8, the blanks that pad it to
// 30 characters removed.
std::string DisplayedSiteName(std::string_view site_name);

// The whole web page, UTF-8 HTML5 with its style inline and no script: every screen as a block
// of monospace cells on black, each cell the Unicode glyph of its byte in its colour, rows as
// lines of real text. The block is as wide as 80 columns (or its widest row) and shrinks with a
// narrow window. The title names the board and the date.
std::string WebPage(const std::vector<PageScreen>& screens, std::string_view site_name, std::string_view date_text);
