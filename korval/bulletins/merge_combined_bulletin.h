#pragma once

#include <cstddef>

class Console;
class FileSystem;
struct NodeInfo;
struct RunConfig;
struct UnfinishedMarks;

// The longest line the merge copies; the rest of a longer line is dropped.
constexpr size_t kMergeLineLength = 255;

// Joins the four work files "Temp1" to "Temp4" of an append run, in that order, into the
// combined bulletin CombinedBulletin, first the .BBS files and then the .CLR files, erasing each
// work file once it is copied. Lines are copied the DOS way, each followed by CR LF. The combined
// file takes its name only after all four work files are read, so a combined name equal to a
// work name works too. A failing operation stops the run (StopOnIoError); a combined file of
// that name from before keeps its content.
void MergeCombinedBulletin(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node);

// The work files of an append run while they lie in the bulletin directory. Destroyed before
// Merged is set (a stop, a signal, an exception on the way), it erases those still there; one that
// cannot be erased keeps its directory marked past the run (KeepMarked), so the next run of either
// program sweeps it. In a run that is no append run it does nothing.
struct PendingWorkFiles {
  PendingWorkFiles(FileSystem& files, const RunConfig& config, const NodeInfo& node, UnfinishedMarks& marks)
      : Files(files), Config(config), Node(node), Marks(marks) {}
  PendingWorkFiles(const PendingWorkFiles&) = delete;
  PendingWorkFiles& operator=(const PendingWorkFiles&) = delete;
  ~PendingWorkFiles();

  FileSystem& Files;
  const RunConfig& Config;
  const NodeInfo& Node;
  UnfinishedMarks& Marks;
  bool Merged = false;
};
