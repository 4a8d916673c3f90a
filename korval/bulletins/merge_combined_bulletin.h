#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class Console;
class DirectoryLock;
class FileSystem;
struct NodeInfo;
struct RunConfig;
struct UnfinishedMarks;

// The longest line the merge copies; the rest of a longer line is dropped.
constexpr size_t kMergeLineLength = 255;

// The work files of an append run that lie in the bulletin directory: those this run put in place
// and has not erased since. Destroyed with some left (a stop, a signal, an exception on the way), it
// erases those, and no other file of their names (a file there before this run wrote its work file,
// the combined bulletin of "/A Temp1" once the merge has made it); one that cannot be erased keeps
// its directory marked past the run (KeepMarked), so the next run of either program sweeps it.
struct PendingWorkFiles {
  // `lock`: this run's lock of the work files' directory, whose mark records them; nullptr where
  // the run holds none.
  PendingWorkFiles(FileSystem& files, UnfinishedMarks& marks, DirectoryLock* lock)
      : Files(files), Marks(marks), Lock(lock) {}
  PendingWorkFiles(const PendingWorkFiles&) = delete;
  PendingWorkFiles& operator=(const PendingWorkFiles&) = delete;
  ~PendingWorkFiles();

  FileSystem& Files;
  UnfinishedMarks& Marks;
  DirectoryLock* Lock;
  std::vector<std::string> Paths;  // the work files left, as the run spells them
};

// A work file put in place at `path`, `name` in its directory: kept in `work_files` and recorded
// in the directory's mark, so that a run killed from now on leaves word of it. A record that
// cannot be made leaves the file to this run alone: no later run takes it.
void NoteWorkFilePlaced(PendingWorkFiles& work_files, const std::string& path, std::string_view name);

// Joins the four work files "Temp1" to "Temp4" of an append run, in that order, into the
// combined bulletin CombinedBulletin, first the .BBS files and then the .CLR files, erasing each
// work file once it is copied (and taking it out of `work_files`). Lines are copied the DOS way,
// each followed by CR LF. The combined file takes its name only after all four work files are
// read, so a combined name equal to a work name works too. A failing operation stops the run
// (StopOnIoError); a combined file of that name from before keeps its content.
void MergeCombinedBulletin(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node,
                           PendingWorkFiles& work_files);
