#pragma once

class Console;
class FileSystem;
struct RunState;

// The whole bulletin output of a run: the removal of temporary files a killed run left, the
// modem, general, message and door bulletins in that order, then in an append run the combined
// bulletin, then the removal of placeholder files.
void WriteBulletins(Console& console, FileSystem& files, const RunState& state);
