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

// True when the POSIX `path` names an existing entry spelled exactly so.
using EntryProbe = std::function<bool(const std::string& path)>;

// Looks in a POSIX directory for the entry `name` names ignoring ASCII case (see MatchDirectoryEntry)
// and sets `entry` to it, or to "" when there is none. False when the directory does not exist or
// is no directory; an empty `name` only asks that.
using EntryFinder = std::function<bool(const std::string& directory, std::string_view name, std::string& entry)>;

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

// The same result, looking each name up as spelled first: `find` is asked only when that misses
// (or for "." and ".."), so a directory of many files is searched only for names not spelled as
// on disk.
ResolvedPath ResolveDosPath(std::string_view dos_path, const std::string& current, const DriveMap& drives,
                            const EntryProbe& exists, const EntryFinder& find);

// The entry of `names` spelled exactly like `name`, else the lowest in byte order that matches it
// ignoring ASCII case; nullptr when none does.
const std::string* MatchDirectoryEntry(const std::vector<std::string>& names, std::string_view name);

// The path a new entry named by `dos_path` gets: `resolved` (its ResolveDosPath result) with the
// last name as `dos_path` spells it, where an existing entry differs from it only in case.
std::string SpelledPath(std::string_view dos_path, const std::string& resolved);

// The directory of a DOS path as a report names it: the path up to and with its last separator,
// its "X:" drive, or "." (the current directory) for a bare name.
std::string SpelledDirectory(std::string_view dos_path);

// True when DOS makes no file of the last name of `dos_path`: one with nothing before its
// extension (".BBS", which an empty bulletin name gives). DOS's name parse refuses a name that
// begins with a dot, "." and ".." aside, with error 3 (path not found) before it looks at the disk.
bool IsNameDosCannotMake(std::string_view dos_path);
