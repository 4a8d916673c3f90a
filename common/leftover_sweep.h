#pragma once

#include <array>
#include <string_view>

#include "common/unfinished_marks.h"

class Console;
class DirectoryLock;
class FileSystem;

// The two files of every bulletin: its plain screen and its ANSI one.
constexpr std::string_view kPlainExtension = ".BBS";
constexpr std::string_view kAnsiExtension = ".CLR";

// The work files of an append run, one name for each bulletin in the order KORVAL writes them
// (its bulletin table takes them from here), with either extension. The merge erases them; a run
// cut short before it may leave them.
constexpr std::array<std::string_view, 4> kWorkFileNames = {"Temp1", "Temp2", "Temp3", "Temp4"};
constexpr std::array<std::string_view, 2> kWorkFileExtensions = {kPlainExtension, kAnsiExtension};

// True for a name that a run cut short may leave behind: a temporary name (IsTemporaryName) or a
// work file's, matched ignoring case.
bool IsLeftoverName(std::string_view name);

// Erases the files that runs cut short left (IsLeftoverName) in `directory` (a DOS directory
// ending in its separator, "" for the current one), which `lock` holds, and marks it unfinished for
// this run. The directory is listed only where such a run left its mark, or the mark cannot be
// read. A leftover that cannot be erased (another user's) is noted on the console and keeps the
// directory marked past this run, so later runs try again. Returns the listing's DOS error (kDosOk
// when it was not listed); after a failed listing nothing is erased or marked.
[[nodiscard]] int SweepLeftovers(Console& console, FileSystem& files, std::string_view directory, DirectoryLock& lock,
                                 UnfinishedMarks& marks);

// The same for a directory this run only reads: nothing is marked, and the mark of the run cut
// short is cleared once every leftover is gone.
[[nodiscard]] int SweepLeftoversOnly(Console& console, FileSystem& files, std::string_view directory,
                                     DirectoryLock& lock);
