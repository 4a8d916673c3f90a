#pragma once

#include <string_view>

#include "platform/pc_colours.h"

class Console;

// The two notices on the console while the bulletins are written, 38 characters each.
constexpr std::string_view kAsciiBulletinNotice = "\xFE Creating ASCII Bulletin..... (DONE!)";
constexpr std::string_view kAnsiBulletinNotice = "\xFE Creating ANSI Bulletin...... (DONE!)";
constexpr int kAsciiNoticeColour = kLightGrey;
constexpr int kAnsiNoticeColour = kYellow;
constexpr int kAsciiNoticeRow = 9;
constexpr int kAnsiNoticeRow = 10;
constexpr int kNoticeColumn = 2;

// Shows one of the two notices at its place on the console.
void ShowBulletinNotice(Console& console, int colour, int row, std::string_view text);
