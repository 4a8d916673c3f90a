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

// Waits for `directory`, which another program holds, for what is left of the run's wait, and
// takes its lock into `lock`; the time waited counts against the rest. `say`: the wait is told on a
// row of its own (on standard error too, where the output is no terminal). Held past the wait, the
// run stops with error 32 naming the directory. Returns any other error of the lock.
int WaitForLock(Console& console, FileSystem& files, Clock& clock, const std::string& directory, bool say,
                OutputDirectories& output, std::unique_ptr<DirectoryLock>& lock) {
  const int64_t waited = std::min<int64_t>(output.WaitedMilliseconds / 1000, output.WaitSeconds);
  const int remaining = output.WaitSeconds - static_cast<int>(waited);
  if (say && remaining > 0) {
    console.ReportFailure("Waiting up to " + std::to_string(remaining) + " seconds for " + Shown(directory) +
                          ", which another program has locked");
  }
  console.PresentBeforeWait();
  const int64_t start = clock.MonotonicMilliseconds();
  const int error = remaining > 0 ? files.LockDirectory(directory, remaining, lock) : kDosSharingViolation;
  output.WaitedMilliseconds += clock.MonotonicMilliseconds() - start;
  if (error == kDosSharingViolation) {
    StopOnIoError(console, error, "locking",
                  Shown(directory) + ": another program held its lock for " + std::to_string(output.WaitSeconds) +
                      " seconds (KORVAL_LOCK_WAIT)");
  }
  return error;
}

// Makes the web directory when it is missing, and locks it, waiting for another run that holds it
// (one that made it meanwhile, or took it once this run made it) as for a bulletin directory, so
// that the runs add to the history one after the other. Returns this run's lock on it.
DirectoryLock& TakeWebDirectory(Console& console, FileSystem& files, Clock& clock, const std::string& directory,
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
  error = files.LockDirectory(directory, 0, lock);
  if (error == kDosSharingViolation) error = WaitForLock(console, files, clock, directory, true, output, lock);
  // No web file is written unlocked: one that cannot be locked (a directory this user may not read)
  // stops the run too.
  if (error != kDosOk) StopOnIoError(console, error, "locking", directory);
  output.Web = lock.get();
  output.Locks.push_back(LockedDirectory{directory, std::move(lock)});
  return *output.Web;
}

// Makes the renames of the stage's directories survive a power cut, but those of `later` (another
// stage writes more there), before their marks go; a failed sync leaves the marks of the stage,
// so that the next run looks for what a power cut may have left, and stops the run.
void SyncStage(Console& console, FileSystem& files, OutputDirectories& output, const DirectoryLock* later) {
  std::vector<DirectoryIdentity> kept;
  if (later != nullptr) kept.push_back(later->Identity());
  std::string directory;
  if (int error = files.SyncReplacedDirectories(kept, directory); error != kDosOk) {
    output.Marks.Locks.clear();
    StopOnIoError(console, error, "syncing", directory);
  }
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
  output.WaitedMilliseconds = 0;
  std::vector<LockedDirectory>& locks = output.Locks;
  std::vector<std::string> directories = BulletinDirectories(config, node);
  // The web page's directory is held with them, so that runs never wait for each other over it.
  std::optional<size_t> web;
  if (config.WebDirectory) {
    for (size_t i = 0; i < directories.size() && !web; ++i) {
      if (SameDirectoryText(directories[i], *config.WebDirectory)) web = i;
    }
    if (!web) {
      web = directories.size();
      directories.push_back(WithSeparator(*config.WebDirectory));
    }
  }
  std::set<std::string> announced;
  for (;;) {
    std::string busy;
    for (size_t i = 0; i < directories.size(); ++i) {
      const std::string& directory = directories[i];
      std::unique_ptr<DirectoryLock> lock;
      const int error = files.LockDirectory(directory, 0, lock);
      if (error == kDosSharingViolation) {
        busy = directory;
        break;
      }
      if (error == kDosPathNotFound || error == kDosAccessDenied || error == kDosInvalidDrive) continue;
      if (error != kDosOk) StopOnIoError(console, error, "locking", Shown(directory));
      // Another spelling of a directory locked already (".\\", a link): the lock shares that one.
      DirectoryLock* held = nullptr;
      for (const LockedDirectory& locked : locks) {
        if (locked.Lock->Identity() == lock->Identity()) held = locked.Lock.get();
      }
      if (held == nullptr) {
        held = lock.get();
        locks.push_back(LockedDirectory{directory, std::move(lock)});
      }
      if (web == i) output.Web = held;
    }
    if (busy.empty()) return;
    // Another program holds it: wait for it, holding nothing meanwhile, so that runs whose
    // directories come in other orders never wait for each other; then try them all again.
    output.Web = nullptr;
    locks.clear();
    std::unique_ptr<DirectoryLock> waited_for;
    const bool say = announced.insert(busy).second;
    if (int error = WaitForLock(console, files, clock, busy, say, output, waited_for); error != kDosOk) {
      StopOnIoError(console, error, "locking", Shown(busy));
    }
  }
}

DirectoryLock* LockOf(const OutputDirectories& output, std::string_view directory) {
  for (const LockedDirectory& locked : output.Locks) {
    if (SameDirectoryText(locked.Directory, directory)) return locked.Lock.get();
  }
  return nullptr;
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

std::string StartWebStage(Console& console, FileSystem& files, Clock& clock, const RunConfig& config,
                          OutputDirectories& output) {
  const std::string path = WebDirectoryPath(*config.WebDirectory);
  // A directory locked with the bulletin directories was swept and marked with them, before the
  // bulletins, and its mark kept for the web files.
  if (output.Web != nullptr) return path;
  DirectoryLock& lock = TakeWebDirectory(console, files, clock, path, output);
  if (int error = SweepLeftovers(console, files, WebFilePath(path, ""), lock, output.Marks);
      error != kDosOk && error != kDosAccessDenied) {
    StopOnIoError(console, error, "listing", path);
  }
  return path;
}

void FinishBulletinStage(Console& console, FileSystem& files, OutputDirectories& output) {
  SyncStage(console, files, output, output.Web);
  ClearMarks(output.Marks, output.Web);
}

void FinishWebStage(Console& console, FileSystem& files, OutputDirectories& output) {
  SyncStage(console, files, output, nullptr);
  ClearMarks(output.Marks);
}
