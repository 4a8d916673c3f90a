#pragma once

#include <cstddef>
#include <string_view>

#include "korval/scan/keyword_matcher.h"

class Clock;
class Console;
class FileSystem;
struct NodeInfo;
struct RunConfig;
struct StatTable;

constexpr std::string_view kCallersLogName = "Callers.Log";

// Reads LogDirectory + "Callers.Log" once from its first line to its last and counts, for each
// keyword, the lines that hold it (the first 79 characters, upper-cased). Shows the line number on
// row 7 (and a mark after it that turns by `clock` while one line goes on) and the number of
// searches on row 8, and calls FinishStatTable once the log is closed.
// `table.Log` gets the log's size and beginning (NoteLogBytes on every read).
// A failing open, read or close ends the run through StopOnIoError. A log that waits for its bytes
// (a pipe, a device) says so on standard error the first time, and ends the run once it has sent
// nothing for `wait_seconds` (KORVAL_LOCK_WAIT). `path` and `lanes` (how many a plain file is read
// in, 0: by its size and the processors the run may use; see LogReader) only change the speed.
void ScanCallersLog(Console& console, FileSystem& files, Clock& clock, const RunConfig& config, const NodeInfo& node,
                    StatTable& table, int wait_seconds, MatchPath path = FastestMatchPath(), size_t lanes = 0);
