#pragma once

#include <memory>

#include "korcolor/colour_choice.h"

class Console;
class DirectoryLock;
class FileSystem;
struct ReplacementFile;
struct UnfinishedMarks;

// Locks the current directory for this session, at once or not at all: a directory another
// session (or a KORVAL run writing its bulletins there) holds ends the run with a one-line report
// and exit code 32 (sharing violation), touching nothing. Any other failure reports the I/O error
// and throws RunStop with its number.
void LockColourDirectory(Console& console, FileSystem& files, std::unique_ptr<DirectoryLock>& lock);

// Erases the temporary files a killed session or run left in the current directory (looked
// through only when its unfinished mark is there or cannot be read; a leftover that cannot be
// erased is noted on standard error and left), marks the directory unfinished in `marks`, then
// makes sure STATCOL.CFG there can be
// written, by creating its temporary file in `colour_file`, without touching the present
// STATCOL.CFG; then sets the sample figure to 0 and every role to white (15). Call it under the
// directory's lock, `lock`. A failure reports the I/O error and throws RunStop with its number.
void StartColourFile(Console& console, FileSystem& files, DirectoryLock& lock, ColourChoice& choice,
                     UnfinishedMarks& marks, ReplacementFile& colour_file);
