#include "korval/bulletins/lock_bulletin_directories.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <string>

#include "korval/bulletins/remove_leftover_temporary_files.h"
#include "korval/run_config.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/environment.h"
#include "platform/run_stop.h"

namespace {

std::string Shown(const std::string& directory) { return directory.empty() ? "." : directory; }

}  // namespace

int LockWaitSeconds(Environment& environment) {
  const std::optional<std::string> text = environment.Variable("KORVAL_LOCK_WAIT");
  if (!text || text->empty()) return kDefaultLockWaitSeconds;
  int seconds = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, seconds);
  if (error != std::errc() || stop != end || seconds < 0 || seconds > kMostLockWaitSeconds) {
    return kDefaultLockWaitSeconds;
  }
  return seconds;
}

void LockBulletinDirectories(Console& console, FileSystem& files, Clock& clock, const RunConfig& config,
                             const NodeInfo& node, int wait_seconds, std::vector<LockedDirectory>& locks) {
  std::vector<std::string> directories = BulletinDirectories(config, node);
  // The web page's directory is held with them, so that runs never wait for each other over it.
  if (config.WebDirectory) {
    bool known = false;
    for (const std::string& directory : directories) {
      known = known || SameDirectoryText(directory, *config.WebDirectory);
    }
    if (!known) directories.push_back(WithSeparator(*config.WebDirectory));
  }
  const int64_t start = clock.MonotonicMilliseconds();
  std::set<std::string> announced;
  for (;;) {
    std::string busy;
    for (const std::string& directory : directories) {
      std::unique_ptr<DirectoryLock> lock;
      const int error = files.LockDirectory(directory, 0, lock);
      if (error == kDosSharingViolation) {
        busy = directory;
        break;
      }
      if (error == kDosPathNotFound || error == kDosAccessDenied || error == kDosInvalidDrive) continue;
      if (error != kDosOk) StopOnIoError(console, error, "locking", Shown(directory));
      // Another spelling of a directory locked already (".\", a link): the lock shares that one.
      bool known = false;
      for (const LockedDirectory& locked : locks) known = known || locked.Lock->Identity() == lock->Identity();
      if (!known) locks.push_back(LockedDirectory{directory, std::move(lock)});
    }
    if (busy.empty()) return;
    // Another program holds it: wait for it, holding nothing meanwhile, so that runs whose
    // directories come in other orders never wait for each other; then try them all again.
    locks.clear();
    const int64_t waited = (clock.MonotonicMilliseconds() - start) / 1000;
    const int remaining = wait_seconds - static_cast<int>(std::min<int64_t>(waited, wait_seconds));
    if (announced.insert(busy).second && remaining > 0) {
      // On the screen as a row of its own; where no one watches the screen, on standard error too.
      console.ReportFailure("Waiting up to " + std::to_string(remaining) + " seconds for " + Shown(busy) +
                            ", which another program has locked");
    }
    console.PresentBeforeWait();
    std::unique_ptr<DirectoryLock> waited_for;
    const int error = remaining > 0 ? files.LockDirectory(busy, remaining, waited_for) : kDosSharingViolation;
    if (error == kDosSharingViolation) {
      StopOnIoError(console, error, "locking",
                    Shown(busy) + ": another program held its lock for " + std::to_string(wait_seconds) +
                        " seconds (KORVAL_LOCK_WAIT)");
    }
    if (error != kDosOk) StopOnIoError(console, error, "locking", Shown(busy));
  }
}
