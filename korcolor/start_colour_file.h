#pragma once

#include "korcolor/colour_choice.h"

class Console;
class FileSystem;
struct ReplacementFile;

// Erases the temporary file a killed session left, then makes sure STATCOL.CFG in the current
// directory can be written, by creating its temporary file in `colour_file`, without touching the
// present STATCOL.CFG; then sets the sample figure to 0 and every role to white (15). A failure
// reports the I/O error and throws RunStop with its number.
void StartColourFile(Console& console, FileSystem& files, ColourChoice& choice, ReplacementFile& colour_file);
