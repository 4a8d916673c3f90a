#pragma once

class Console;

// Six rows of 47 characters from the cursor: the program's name and its purpose in a frame.
void ShowStartBanner(Console& console);
