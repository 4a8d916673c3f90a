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
// cut short before it may leave them, recorded in its mark (DirectoryLock::RecordWorkFile).
constexpr std::array<std::string_view, 4> kWorkFileNames = {"Temp1", "Temp2", "Temp3", "Temp4"};
constexpr std::array<std::string_view, 2> kWorkFileExtensions = {kPlainExtension, kAnsiExtension};

// Erases the files that runs cut short left in `directory` (a DOS directory ending in its
// separator, "" for the current one), which `lock` holds, and marks it unfinished for this run: the
// files of a temporary name (IsTemporaryName), and the work files the mark records as they stand
// (any other file of a work file's name, matched ignoring case, is the sysop's, or the combined
// bulletin of "/A Temp1"). The directory is listed only where such a run left its mark, or the
// mark cannot be read. A leftover that cannot be erased (another user's) is noted on the console
// and keeps the directory marked past this run, with what the mark records, so later runs try
// again. Returns the listing's DOS error (kDosOk when it was not listed); after a failed listing
// nothing is erased or marked.
[[nodiscard]] int SweepLeftovers(Console& console, FileSystem& files, std::string_view directory, DirectoryLock& lock,
                                 UnfinishedMarks& marks);

// The same for a directory this run only reads: nothing is marked, and the mark of the run cut
// short is cleared once every leftover is gone.
[[nodiscard]] int SweepLeftoversOnly(Console& console, FileSystem& files, std::string_view directory,
                                     DirectoryLock& lock);
