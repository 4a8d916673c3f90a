#pragma once

#include <cstddef>

class Console;
class FileSystem;
struct NodeInfo;
struct RunConfig;

// The longest line the merge copies; the rest of a longer line is dropped.
constexpr size_t kMergeLineLength = 255;

// Joins the four work files "Temp1" to "Temp4" of an append run, in that order, into the
// combined bulletin CombinedBulletin, first the .BBS files and then the .CLR files, erasing each
// work file once it is copied. Lines are copied the DOS way, each followed by CR LF. The combined
// file takes its name only after all four work files are read, so a combined name equal to a
// work name works too. A failing operation stops the run (StopOnIoError); a combined file of
// that name from before keeps its content.
void MergeCombinedBulletin(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node);
