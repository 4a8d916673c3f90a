#pragma once

#include "korval/run_state.h"

// Sets the invisible cursor shape.
void HideCursor(Console& console, RunState& state);
// Sets the visible shape of the start-up video mode: scan lines 6-7 for 80x25 colour text,
// 12-13 for every other mode. It does not remember the shape before HideCursor.
void RestoreCursor(Console& console, RunState& state);
