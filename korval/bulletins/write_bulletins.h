#pragma once

#include <vector>

class Console;
class FileSystem;
struct LockedDirectory;
struct RunState;
struct WrittenScreens;

// The whole bulletin output of a run: the removal of temporary files a killed run left, each
// bulletin's two files from `screens` in the order of the bulletin table, with its notices, then in
// an append run the combined bulletin, then the removal of placeholder files. `locks` holds the
// directories the bulletins go to (LockBulletinDirectories).
void WriteBulletins(Console& console, FileSystem& files, const RunState& state, const WrittenScreens& screens,
                    const std::vector<LockedDirectory>& locks);
