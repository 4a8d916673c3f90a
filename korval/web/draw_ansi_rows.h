#pragma once

#include <string>
#include <vector>

#include "platform/screen.h"

// What a caller's ANSI terminal draws for the lines of an ANSI bulletin (.CLR), one row of cells
// per line: each byte in the colour then in force, which carries over from line to line. Select
// Graphic Rendition sequences (ESC [ ... m) set the colour: 0 resets to light grey, 1 brightens,
// 22 dims, 30 to 37 choose one of the eight colours, 39 the default. Every other escape sequence
// and the host's control bytes (kHostControls) draw nothing.
std::vector<std::vector<Cell>> DrawAnsiRows(const std::vector<std::string>& lines);
