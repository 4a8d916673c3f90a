#pragma once

#include <string>

#include "korcolor/colour_choice.h"

class Console;

// The top row's notice in a window smaller than the 80x25 screen, for example
// "Window Is 40x10, KORCOLOR Needs 80x25"; it fits a 40-column window.
std::string WindowSizeNotice(int columns, int rows);

// Before each key wait: in a window of fewer than 80 columns or 25 rows, writes the notice on the
// top row (the prompt on row 22 may lie outside the window); once the window fits again, draws
// the preview again over it. Returns whether the notice stands now; `shown` is what the last call
// returned.
bool FollowWindowSize(Console& console, const ColourChoice& choice, bool shown);
