#include "korval/bulletins/lock_bulletin_directories.h"

#include <string>

#include "korval/bulletins/remove_leftover_temporary_files.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"

void LockBulletinDirectories(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node,
                             std::vector<std::unique_ptr<DirectoryHold>>& locks) {
  for (const std::string& directory : BulletinDirectories(config, node)) {
    std::unique_ptr<DirectoryHold> lock;
    int error = files.LockDirectory(directory, false, lock);
    // Another run holds it: wait for that run to end, with the screen shown as it stands.
    if (error == kDosSharingViolation) {
      console.PresentBeforeWait();
      error = files.LockDirectory(directory, true, lock);
    }
    if (error == kDosPathNotFound || error == kDosAccessDenied || error == kDosInvalidDrive) continue;
    if (error != kDosOk) StopOnIoError(console, error, "locking", directory.empty() ? "." : directory);
    locks.push_back(std::move(lock));
  }
}
