#pragma once

class Console;
class FileSystem;
struct OutputDirectories;
struct RunState;
struct WrittenScreens;

// The whole bulletin output of a run, as the bulletins' stage of `output` (StartBulletinStage):
// the removal of what runs cut short left, each bulletin's two files from `screens` in the order
// of the bulletin table, with its notices, then in an append run the combined bulletin, then the
// removal of placeholder files.
void WriteBulletins(Console& console, FileSystem& files, const RunState& state, const WrittenScreens& screens,
                    OutputDirectories& output);
