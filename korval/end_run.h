#pragma once

class Console;

// White text, cursor to column 1 of row 12, below the progress rows, for the command prompt.
void EndRun(Console& console);
