#pragma once

#include <vector>

class Console;
class FileSystem;
struct LockedDirectory;
struct RunState;

// The whole bulletin output of a run: the removal of temporary files a killed run left, the
// modem, general, message and door bulletins in that order, then in an append run the combined
// bulletin, then the removal of placeholder files. `locks` holds the directories the bulletins go
// to (LockBulletinDirectories).
void WriteBulletins(Console& console, FileSystem& files, const RunState& state,
                    const std::vector<LockedDirectory>& locks);
