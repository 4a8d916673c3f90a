#pragma once

#include <string>
#include <string_view>

class Console;
class FileSystem;
struct NodeInfo;
struct RunConfig;

// The directory part of a DOS path: everything up to its last separator, or its "X:" drive, or
// "" (the current directory) for a bare name.
std::string DosDirectoryOf(std::string_view path);

// True for the name of a temporary bulletin file ("<name>.BBS" or "<name>.CLR" followed by the
// temporary suffix), matched ignoring case.
bool IsTemporaryBulletinName(std::string_view name);

// Erases the temporary bulletin files that a run which was killed left in the directories this
// run writes its bulletins to. A directory that is missing, cannot be read or lies on an unknown
// drive holds nothing to erase (the first bulletin reports it); a file gone in the meantime is no
// failure. Any other failing listing or erasure stops the run (StopOnIoError).
void RemoveLeftoverTemporaryFiles(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node);
