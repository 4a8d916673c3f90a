#pragma once

class Console;
class FileSystem;

// Erases what a KORCOLOR session or run cut short left in the current directory, where STATCOL.CFG
// is read (a killed session's temporary file), when that directory carries the mark of such a run
// (SweepLeftoversOnly). The directory's lock is taken without waiting: one a session holds, or any
// failure, leaves the directory as it is, and nothing is said.
void SweepColourDirectory(Console& console, FileSystem& files);
