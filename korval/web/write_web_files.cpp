#include "korval/web/write_web_files.h"

#include "common/leftover_sweep.h"
#include "common/replacement_file.h"
#include "common/unfinished_marks.h"
#include "korval/bulletins/bulletin_notice.h"
#include "korval/bulletins/lock_bulletin_directories.h"
#include "korval/bulletins/remove_leftover_temporary_files.h"
#include "korval/run_state.h"
#include "korval/web/history.h"
#include "korval/web/history_csv.h"
#include "korval/web/history_json.h"
#include "korval/web/page_screens.h"
#include "korval/web/read_history_file.h"
#include "korval/web/stats_json.h"
#include "korval/web/web_page.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Makes the directory when it is missing, and locks it unless a lock is held on it already.
// Returns this run's lock on it, or nullptr where another run that took it between the lock step
// and now held it past `wait_seconds` (the files are still replaced whole, without the unfinished
// mark, and the history is left to the runs that hold the lock).
DirectoryLock* PrepareWebDirectory(Console& console, FileSystem& files, const std::string& directory, int wait_seconds,
                                   std::vector<LockedDirectory>& locks) {
  for (LockedDirectory& locked : locks) {
    if (SameDirectoryText(locked.Directory, directory)) return locked.Lock.get();
  }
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
  // directory, at most `wait_seconds`, so that the runs add to the history one after the other.
  error = files.LockDirectory(directory, wait_seconds, lock);
  if (error == kDosSharingViolation || error == kDosAccessDenied) return nullptr;
  if (error != kDosOk) StopOnIoError(console, error, "locking", directory);
  locks.push_back(LockedDirectory{directory, std::move(lock)});
  return locks.back().Lock.get();
}

}  // namespace

std::string WebDirectoryPath(std::string_view directory) {
  while (directory.size() > 1 && IsSeparator(directory.back()) && directory[directory.size() - 2] != ':') {
    directory.remove_suffix(1);
  }
  return std::string(directory);
}

std::string WebFilePath(std::string_view directory, std::string_view name) {
  return WithSeparator(directory) + std::string(name);
}

HistoryFailure WriteWebFiles(Console& console, FileSystem& files, Clock& clock, const RunState& state,
                             const WrittenScreens& screens, int wait_seconds, std::vector<LockedDirectory>& locks) {
  if (!state.Config.WebDirectory) return HistoryFailure{};
  ShowNotice(console, kWebNotice);
  const std::string directory = WebDirectoryPath(*state.Config.WebDirectory);
  // A directory locked with the bulletin directories was swept with them, before the bulletins; a
  // leftover that sweep kept stays for later runs.
  bool swept = false;
  for (const LockedDirectory& locked : locks) swept = swept || SameDirectoryText(locked.Directory, directory);
  DirectoryLock* lock = PrepareWebDirectory(console, files, directory, wait_seconds, locks);
  // Cleared once the files are in place or the stop has removed their temporary files.
  UnfinishedMarks marks;
  if (lock != nullptr) {
    if (swept) {
      // Still marked where that sweep kept a leftover: the mark stays past this run for it.
      bool marked = false;
      if (lock->MayHoldLeftovers(marked) != kDosOk || !marked) MarkDirectoryUnfinished(marks, *lock);
    } else if (int error = SweepLeftovers(console, files, WebFilePath(directory, ""), *lock, marks);
               error != kDosOk && error != kDosAccessDenied) {
      StopOnIoError(console, error, "listing", directory);
    }
  }
  const LocalTime now = clock.Now();
  // The history is read under the directory's lock, so no other run adds to it meanwhile.
  History history;
  HistoryFailure failure;
  const bool readable = ReadHistoryFile(files, WebFilePath(directory, kHistoryFileName), history, failure);
  const Activity* since_last_run = nullptr;
  if (readable) {
    AddRun(history, RunOfLog(state.Stats, now, state.Config.AppendMode), state.Stats.Log.Start);
    if (history.Runs.back().SinceLastRun) since_last_run = &*history.Runs.back().SinceLastRun;
  } else {
    ShowNotice(console, kWebNoticeWithoutHistory);
  }
  ReplaceFileOrStop(console, files, WebFilePath(directory, kWebPageName),
                    {WebPage(WebPageParts{ScreensOfFilePairs(screens.Shown), state.SiteName, now, &state.Colours,
                                          readable ? &history : nullptr})});
  ReplaceFileOrStop(console, files, WebFilePath(directory, kStatsFileName), {StatsJson(state, now, since_last_run)});
  if (!readable) return failure;
  if (lock == nullptr) {
    // Another run may be adding to the history now: this run's figures stay in the log for the
    // next run to count.
    console.Note(WebFilePath(directory, kHistoryFileName) + ": left as it is, another run holds " + directory);
    return HistoryFailure{};
  }
  ReplaceFileOrStop(console, files, WebFilePath(directory, kHistoryFileName), {HistoryJson(history)});
  ReplaceFileOrStop(console, files, WebFilePath(directory, kHistoryCsvName), {HistoryCsv(history)});
  return HistoryFailure{};
}
