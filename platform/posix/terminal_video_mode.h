#pragma once

#include <string_view>

// The video mode a DOS program would find at start-up, read off the terminal: 3 (80x25 colour
// text) when the output is not a terminal, 7 (monochrome text) when TERM names a monochrome
// terminal (ending in "-m" or "-mono", or holding "mono"), else 3, the program drawing on an
// 80x25 region of a colour terminal whatever its size.
int TerminalVideoMode(bool is_terminal, std::string_view term);
