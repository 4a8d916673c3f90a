#pragma once

#include <string_view>

#include "common/unfinished_marks.h"

class Console;
class DirectoryLock;
class FileSystem;

// Erases the temporary files that runs cut short left in `directory` (a DOS directory ending in
// its separator, "" for the current one), which `lock` holds, and marks it unfinished for this run. The directory is
// listed only where such a run left its mark, or the mark cannot be read. A leftover that cannot be
// erased (another user's) is noted on the console and keeps the directory marked past this run, so
// later runs try again. Returns the listing's DOS error (0 when it was not listed); after a failed
// listing nothing is erased or marked.
[[nodiscard]] int SweepLeftovers(Console& console, FileSystem& files, std::string_view directory, DirectoryLock& lock,
                                 UnfinishedMarks& marks);
