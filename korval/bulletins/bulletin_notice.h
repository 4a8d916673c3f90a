#pragma once

#include <string_view>

#include "platform/pc_colours.h"

class Console;

// A notice on the console while the run's output is written: its text (38 characters), shown from
// column 2 of its row in its colour.
struct Notice {
  std::string_view Text;
  int Colour = kLightGrey;
  int Row = 0;
};

// The two notices while the bulletins are written, below the scan's two rows.
constexpr Notice kAsciiBulletinNotice = {"\xFE Creating ASCII Bulletin..... (DONE!)", kLightGrey, 9};
constexpr Notice kAnsiBulletinNotice = {"\xFE Creating ANSI Bulletin...... (DONE!)", kYellow, 10};

// Shows the notice at its place on the console.
void ShowNotice(Console& console, const Notice& notice);
