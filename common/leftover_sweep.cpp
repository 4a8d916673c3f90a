#include "common/leftover_sweep.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"
#include "platform/temporary_name.h"

namespace {

bool IsWorkFileName(std::string_view name) {
  for (std::string_view base : kWorkFileNames) {
    for (std::string_view extension : kWorkFileExtensions) {
      if (name.size() == base.size() + extension.size() && EqualIgnoringAsciiCase(name.substr(0, base.size()), base) &&
          EqualIgnoringAsciiCase(name.substr(base.size()), extension)) {
        return true;
      }
    }
  }
  return false;
}

// Whether `name` is a leftover of a run cut short: a temporary name is a run's own; a work file's
// name may be the sysop's too (a bulletin named so, the combined bulletin of "/A Temp1"), so such a
// file is one only where the mark records it as it stands. A record that cannot be read keeps it.
bool IsLeftover(DirectoryLock& lock, const std::string& name) {
  if (IsTemporaryName(name)) return true;
  if (!IsWorkFileName(name)) return false;
  bool recorded = false;
  return lock.IsRecordedWorkFile(name, recorded) == kDosOk && recorded;
}

// Erases the leftovers of a directory that may hold them; `all_erased` false when one stays.
// Returns the listing's DOS error.
int EraseLeftovers(Console& console, FileSystem& files, std::string_view directory, DirectoryLock& lock,
                   bool& all_erased) {
  all_erased = true;
  std::vector<std::string> names;
  if (int error = files.ListDirectory(directory, names); error != kDosOk) return error;
  // The listing comes in no order, and may be long: only the few leftovers are sorted, so that
  // they are erased (and any failure told) in the same order on every run.
  std::vector<std::string> leftovers;
  for (const std::string& name : names) {
    if (IsLeftover(lock, name)) leftovers.push_back(name);
  }
  std::sort(leftovers.begin(), leftovers.end());
  for (const std::string& name : leftovers) {
    const std::string path = std::string(directory) + name;
    // Another user's file, a killed root run's in the BBS user's directory say, must not stop
    // every later run: it stays, and the sysop is told.
    std::string remark;
    if (int error = files.Erase(path, remark); error != kDosOk && error != kDosFileNotFound) {
      console.Note(IoErrorReport(error, "erasing the leftover", PathWithRemark(path, remark)) + "; left as it is");
      all_erased = false;
    }
  }
  return kDosOk;
}

// Listing a directory of many files costs more than the rest of the run: only one where a run
// was cut short (or whose mark cannot be read) is listed. `known` false for a mark that cannot be
// read.
bool MayHoldLeftovers(DirectoryLock& lock, bool& known) {
  bool may = true;
  known = lock.MayHoldLeftovers(may) == kDosOk;
  return may || !known;
}

}  // namespace

int SweepLeftovers(Console& console, FileSystem& files, std::string_view directory, DirectoryLock& lock,
                   UnfinishedMarks& marks) {
  bool all_erased = true;
  bool known = true;
  if (MayHoldLeftovers(lock, known)) {
    if (int error = EraseLeftovers(console, files, directory, lock, all_erased); error != kDosOk) return error;
  }
  if (all_erased) {
    MarkDirectoryUnfinished(marks, lock);
  } else if (!known && lock.MarkUnfinished(true) != kDosOk) {
    // Unmarked, the leftover is found only where marks cannot be read; the sysop has been told. A
    // mark that is there stays as it is, with what it records of the leftover.
  }
  return kDosOk;
}

int SweepLeftoversOnly(Console& console, FileSystem& files, std::string_view directory, DirectoryLock& lock) {
  bool known = true;
  if (!MayHoldLeftovers(lock, known)) return kDosOk;
  bool all_erased = true;
  if (int error = EraseLeftovers(console, files, directory, lock, all_erased); error != kDosOk) return error;
  if (all_erased && lock.MarkUnfinished(false) != kDosOk) {
    // The mark stays: the next run looks for leftovers that are not there.
  }
  return kDosOk;
}
