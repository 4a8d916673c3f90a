#pragma once

#include <cstdint>
#include <string>

#include "korcolor/colour_choice.h"

class Console;
class Keyboard;
struct ReplacementFile;

// The prompt of a role on row 22: its label, then how to change and accept the colour.
std::string RolePrompt(ColourRole role);

// The working number after one key: "+" adds 1 and "-" takes 1 away (0 becomes 255), Enter keeps
// it; then a number above 15 becomes 1 and one below 1 becomes 15.
uint8_t StepColourNumber(uint8_t working, int key);

// Lets the sysop take the eight roles in order: "+" and "-" step the role's colour and redraw the
// preview, Enter redraws and accepts it, every other key only writes the prompt again. Before each
// key a window too small for the screen is told so on the top row (FollowWindowSize). After the
// eighth role the colour numbers go to `colour_file`, one decimal line each, and it replaces
// STATCOL.CFG. Ctrl-Break writes "^C" on a line of its own and throws RunStop{255}; a failed write
// or replacement reports the I/O error and throws RunStop with its number.
void SelectColours(Console& console, Keyboard& keyboard, ColourChoice& choice, ReplacementFile& colour_file);
