#include "korval/bulletins/output_directories.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <string>

#include "common/leftover_sweep.h"
#include "korval/bulletins/bulletin_file.h"
#include "korval/bulletins/bulletin_table.h"
#include "korval/bulletins/directory_text.h"
#include "korval/run_config.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/environment.h"
#include "platform/run_stop.h"

namespace {

std::string Shown(const std::string& directory) { return directory.empty() ? "." : directory; }

// Every directory a bulletin of this run lands in, each once (matched ignoring case), in the order
// of the bulletins. A configured name may itself hold a directory, and the bulletin directory text
// need not end in a separator.
std::vector<std::string> BulletinDirectories(const RunConfig& config, const NodeInfo& node) {
  std::vector<std::string> names;
  for (const Bulletin& bulletin : kBulletinTable) names.emplace_back(BulletinBaseName(config, bulletin));
  if (config.AppendMode) names.push_back(config.CombinedBulletin);
  std::vector<std::string> directories;
  for (const std::string& name : names) {
    std::string directory = DosDirectoryOf(BulletinPath(node, name, kPlainExtension));
    bool known = false;
    for (const std::string& seen : directories) known = known || EqualIgnoringAsciiCase(seen, directory);
    if (!known) directories.push_back(directory);
  }
  return directories;
}

// Makes the web directory when it is missing, and locks it. Returns this run's lock on it, or
// nullptr where another run that took it between the lock step and now held it past WaitSeconds
// (the files are still replaced whole, without the unfinished mark, and the history is left to
// the runs that hold the lock).
DirectoryLock* TakeWebDirectory(Console& console, FileSystem& files, const std::string& directory,
                                OutputDirectories& output) {
  std::vector<std::string> names;
  int error = files.ListDirectory(directory, names);
  if (error == kDosPathNotFound) {
    error = files.MakeDirectory(directory);
    // Made meanwhile by another run: it is there.
    if (error == kDosAccessDenied && files.ListDirectory(directory, names) == kDosOk) error = kDosOk;
    if (error != kDosOk) StopOnIoError(console, error, "making", directory);
  } else if (error != kDosOk && error != kDosAccessDenied) {
    // A directory that cannot be listed may still take files; its first file reports what fails.
    StopOnIoError(console, error, "listing", directory);
  }
  std::unique_ptr<DirectoryLock> lock;
  // Another run that made it meanwhile holds it for its whole run: waited for as for a bulletin
  // directory, at most WaitSeconds, so that the runs add to the history one after the other.
  error = files.LockDirectory(directory, output.WaitSeconds, lock);
  if (error == kDosSharingViolation || error == kDosAccessDenied) return nullptr;
  if (error != kDosOk) StopOnIoError(console, error, "locking", directory);
  output.Locks.push_back(LockedDirectory{directory, std::move(lock)});
  return output.Locks.back().Lock.get();
}

}  // namespace

int LockWaitSeconds(Console& console, Environment& environment) {
  const std::optional<std::string> text = environment.Variable("KORVAL_LOCK_WAIT");
  if (!text || text->empty()) return kDefaultLockWaitSeconds;
  int seconds = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, seconds);
  if (error != std::errc() || stop != end || seconds < 0 || seconds > kMostLockWaitSeconds) {
    // A scheduler's job that waits other than its author meant should not do so silently.
    console.Note("KORVAL_LOCK_WAIT=\"" + *text + "\" is no whole number of seconds from 0 to " +
                 std::to_string(kMostLockWaitSeconds) + " (a week): the wait is " +
                 std::to_string(kDefaultLockWaitSeconds) + " seconds");
    return kDefaultLockWaitSeconds;
  }
  return seconds;
}

void LockOutputDirectories(Console& console, FileSystem& files, Clock& clock, const RunConfig& config,
                           const NodeInfo& node, int wait_seconds, OutputDirectories& output) {
  output.WaitSeconds = wait_seconds;
  std::vector<LockedDirectory>& locks = output.Locks;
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

void StartBulletinStage(Console& console, FileSystem& files, OutputDirectories& output) {
  for (const LockedDirectory& locked : output.Locks) {
    const std::string& directory = locked.Directory;
    const int error = SweepLeftovers(console, files, directory, *locked.Lock, output.Marks);
    if (error == kDosOk || error == kDosPathNotFound || error == kDosAccessDenied || error == kDosInvalidDrive)
      continue;
    StopOnIoError(console, error, "listing", Shown(directory));
  }
}

WebStageDirectory StartWebStage(Console& console, FileSystem& files, const RunConfig& config,
                                OutputDirectories& output) {
  WebStageDirectory stage{WebDirectoryPath(*config.WebDirectory), true};
  // A directory locked with the bulletin directories was swept with them, before the bulletins.
  for (LockedDirectory& locked : output.Locks) {
    if (!SameDirectoryText(locked.Directory, stage.Path)) continue;
    // Still marked where that sweep kept a leftover: the mark stays past this run for it.
    bool marked = false;
    if (locked.Lock->MayHoldLeftovers(marked) != kDosOk || !marked) MarkDirectoryUnfinished(output.Marks, *locked.Lock);
    return stage;
  }
  DirectoryLock* lock = TakeWebDirectory(console, files, stage.Path, output);
  stage.Held = lock != nullptr;
  if (!stage.Held) return stage;
  if (int error = SweepLeftovers(console, files, WebFilePath(stage.Path, ""), *lock, output.Marks);
      error != kDosOk && error != kDosAccessDenied) {
    StopOnIoError(console, error, "listing", stage.Path);
  }
  return stage;
}

void FinishStage(OutputDirectories& output) { ClearMarks(output.Marks); }
