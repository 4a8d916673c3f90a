#pragma once

#include <string>
#include <string_view>
#include <vector>

class Console;
class FileSystem;
struct LockedDirectory;
struct NodeInfo;
struct RunConfig;
struct UnfinishedMarks;

// The directory part of a DOS path: everything up to its last separator, or its "X:" drive, or
// "" (the current directory) for a bare name.
std::string DosDirectoryOf(std::string_view path);

// Whether two DOS directory texts name the same directory by their spelling: ignoring case and
// the separators they end in.
bool SameDirectoryText(std::string_view a, std::string_view b);

// A directory text as the bulletin directories are spelled: ending in its separator (a backslash
// where the text uses backslashes only, else a slash), "X:" and "" as they are.
std::string WithSeparator(std::string_view directory);

// Every directory a bulletin of this run lands in, each once (matched ignoring case), in the order
// of the bulletins. A configured name may itself hold a directory, and the bulletin directory text
// need not end in a separator.
std::vector<std::string> BulletinDirectories(const RunConfig& config, const NodeInfo& node);

// Erases the temporary files (IsTemporaryName) that a run which was killed left in the directories
// this run writes its bulletins to, held by `locks` (LockBulletinDirectories), so that no live run's
// file is taken; then marks each unfinished in `marks`. A directory is looked through only when it
// carries the unfinished mark of a run cut short, or the mark cannot be read. A directory that is
// missing, cannot be read or lies on an unknown drive holds nothing to erase (the first bulletin
// reports it); a file gone in the meantime is no failure; a file that cannot be erased is noted on
// standard error and left. Any other failing listing stops the run (StopOnIoError).
void RemoveLeftoverTemporaryFiles(Console& console, FileSystem& files, const std::vector<LockedDirectory>& locks,
                                  UnfinishedMarks& marks);
