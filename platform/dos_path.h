#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Environment;

// The absolute POSIX directory that stands for each DOS drive letter A to Z; empty when unmapped.
struct DriveMap {
  std::array<std::string, 26> Roots;
};

// Reads KORVAL_DRIVE_A to KORVAL_DRIVE_Z; an unset or empty variable leaves its drive unmapped.
DriveMap DriveMapFromEnvironment(Environment& environment);

// Lists the entry names of a POSIX directory; false when it does not exist or is no directory.
using DirectoryLister = std::function<bool(const std::string& directory, std::vector<std::string>& names)>;

struct ResolvedPath {
  int Error = 0;     // DOS error number: 15 unmapped drive, 3 a directory on the way is missing
  std::string Path;  // absolute POSIX path, the last name as found on disk or as spelled
};

// Turns a DOS path into the POSIX path it names, relative to the POSIX directory `current`:
// "\" and "/" separate names; "X:" names the mapped root of drive X (its current directory when
// `current` lies inside that root and the path goes on without a separator); a leading "\" is the
// root of the drive `current` lies in (POSIX "/" outside every drive), a leading "/" is POSIX "/";
// "." and ".." work as usual, but ".." never climbs above the root of the drive the path lies on.
// Each existing name is matched ignoring ASCII case, an exact match first; a name that matches
// nothing is kept as spelled. Error 3 when a directory on the way cannot be listed, and for a path
// holding a NUL byte (which both systems would cut short there).
ResolvedPath ResolveDosPath(std::string_view dos_path, const std::string& current, const DriveMap& drives,
                            const DirectoryLister& list);

// The path a new entry named by `dos_path` gets: `resolved` (its ResolveDosPath result) with the
// last name as `dos_path` spells it, where an existing entry differs from it only in case.
std::string SpelledPath(std::string_view dos_path, const std::string& resolved);
