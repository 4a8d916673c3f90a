#pragma once

#include <string>
#include <string_view>

// How the run spells the directories it writes to. A DOS directory text ends with its separator,
// is "X:" for a drive's current directory, or "" for the current directory.

// The directory part of a DOS path: everything up to its last separator, or its "X:" drive, or
// "" (the current directory) for a bare name.
std::string DosDirectoryOf(std::string_view path);

// Whether two DOS directory texts name the same directory by their spelling: ignoring case and
// the separators they end in.
bool SameDirectoryText(std::string_view a, std::string_view b);

// A directory text as the bulletin directories are spelled: ending in its separator (a backslash
// where the text uses backslashes only, else a slash), "X:" and "" as they are.
std::string WithSeparator(std::string_view directory);

// The directory of "--web DIR" as the file system is given it: without the separators it ends
// in (the root stays itself).
std::string WebDirectoryPath(std::string_view directory);
// A file in that directory, joined by the separator the directory text uses.
std::string WebFilePath(std::string_view directory, std::string_view name);
