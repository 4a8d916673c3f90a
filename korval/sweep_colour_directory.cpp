#include "korval/sweep_colour_directory.h"

#include <memory>

#include "common/leftover_sweep.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"

void SweepColourDirectory(Console& console, FileSystem& files) {
  std::unique_ptr<DirectoryLock> lock;
  if (files.LockDirectory("", 0, lock) != kDosOk) return;
  if (SweepLeftoversOnly(console, files, "", *lock) != kDosOk) {
    // Unlisted, the leftovers wait for the next session or run; STATCOL.CFG is read all the same.
  }
}
