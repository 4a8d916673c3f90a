#include "common/leftover_sweep.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"
#include "platform/temporary_name.h"

int SweepLeftovers(Console& console, FileSystem& files, std::string_view directory, DirectoryLock& lock,
                   UnfinishedMarks& marks) {
  // Listing a directory of many files costs more than the rest of the run: only one where a run
  // was cut short (or whose mark cannot be read) is listed.
  bool may_hold_leftovers = true;
  if (lock.MayHoldLeftovers(may_hold_leftovers) != kDosOk) may_hold_leftovers = true;
  if (!may_hold_leftovers) {
    MarkDirectoryUnfinished(marks, lock);
    return kDosOk;
  }
  std::vector<std::string> names;
  if (int error = files.ListDirectory(directory, names); error != kDosOk) return error;
  // The listing comes in no order, and may be long: only the few leftovers are sorted, so that
  // they are erased (and any failure told) in the same order on every run.
  std::vector<std::string> leftovers;
  for (const std::string& name : names) {
    if (IsTemporaryName(name)) leftovers.push_back(name);
  }
  std::sort(leftovers.begin(), leftovers.end());
  bool all_erased = true;
  for (const std::string& name : leftovers) {
    const std::string path = std::string(directory) + name;
    // Another user's file, a killed root run's in the BBS user's directory say, must not stop
    // every later run: it stays, and the sysop is told.
    if (int error = files.Erase(path); error != kDosOk && error != kDosFileNotFound) {
      console.Note(IoErrorReport(error, "erasing the leftover", path) + "; left as it is");
      all_erased = false;
    }
  }
  if (all_erased) {
    MarkDirectoryUnfinished(marks, lock);
  } else if (lock.MarkUnfinished(true) != kDosOk) {
    // Unmarked, the leftover is found only where marks cannot be read; the sysop has been told.
  }
  return kDosOk;
}
