#include "korval/bulletins/lock_bulletin_directories.h"

#include <string>

#include "korval/bulletins/remove_leftover_temporary_files.h"
#include "korval/run_config.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"

void LockBulletinDirectories(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node,
                             std::vector<LockedDirectory>& locks) {
  std::vector<std::string> directories = BulletinDirectories(config, node);
  // The web page's directory is held with them, so that runs never wait for each other over it;
  // once only, whatever separators it ends in, as a directory held twice would wait for itself.
  if (config.WebDirectory) {
    bool known = false;
    for (const std::string& directory : directories) {
      known = known || SameDirectoryText(directory, *config.WebDirectory);
    }
    if (!known) directories.push_back(WithSeparator(*config.WebDirectory));
  }
  for (;;) {
    std::string busy;
    for (const std::string& directory : directories) {
      std::unique_ptr<DirectoryLock> lock;
      const int error = files.LockDirectory(directory, false, lock);
      if (error == kDosSharingViolation) {
        busy = directory;
        break;
      }
      if (error == kDosPathNotFound || error == kDosAccessDenied || error == kDosInvalidDrive) continue;
      if (error != kDosOk) StopOnIoError(console, error, "locking", directory.empty() ? "." : directory);
      locks.push_back(LockedDirectory{directory, std::move(lock)});
    }
    if (busy.empty()) return;
    // Another run holds it: wait for that run to end, holding nothing meanwhile, so that runs whose
    // directories come in other orders never wait for each other; then try them all again.
    locks.clear();
    console.PresentBeforeWait();
    std::unique_ptr<DirectoryLock> waited;
    if (int error = files.LockDirectory(busy, true, waited); error != kDosOk) {
      StopOnIoError(console, error, "locking", busy.empty() ? "." : busy);
    }
  }
}
