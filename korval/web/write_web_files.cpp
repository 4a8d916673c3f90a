#include "korval/web/write_web_files.h"

#include "korval/bulletins/bulletin_notice.h"
#include "korval/bulletins/remove_leftover_temporary_files.h"
#include "korval/run_state.h"
#include "korval/web/page_screens.h"
#include "korval/web/stats_json.h"
#include "korval/web/web_page.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/leftover_sweep.h"
#include "platform/replacement_file.h"
#include "platform/run_stop.h"
#include "platform/unfinished_marks.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Replaces the file at `path` with `bytes`, as a bulletin file is replaced.
void WriteWebFile(Console& console, FileSystem& files, const std::string& path, std::string_view bytes) {
  ReplacementFile replacement;
  if (int error = BeginReplacement(files, path, replacement); error != kDosOk) {
    StopOnIoError(console, error, "creating", ReportedTarget(replacement));
  }
  if (!replacement.Remark.empty()) console.Note(ReportedTarget(replacement));
  if (int error = WriteReplacement(replacement, bytes); error != kDosOk) {
    // The replacement's destructor removes the temporary file as the stop unwinds.
    StopOnIoError(console, error, "writing", path);
  }
  std::string operation;
  if (int error = CommitReplacement(replacement, operation); error != kDosOk) {
    StopOnIoError(console, error, operation, path);
  }
}

// Makes the directory when it is missing, and locks it unless a lock is held on it already.
void PrepareWebDirectory(Console& console, FileSystem& files, const std::string& directory,
                         std::vector<std::unique_ptr<DirectoryHold>>& locks) {
  std::vector<std::string> names;
  int error = files.ListDirectory(directory, names);
  if (error == kDosPathNotFound) {
    error = files.MakeDirectory(directory);
    // Made meanwhile by another run: it is there.
    if (error == kDosAccessDenied && files.ListDirectory(directory, names) == kDosOk) error = kDosOk;
    if (error != kDosOk) StopOnIoError(console, error, "making", directory);
    std::unique_ptr<DirectoryHold> lock;
    if (error = files.LockDirectory(directory, true, lock); error != kDosOk) {
      StopOnIoError(console, error, "locking", directory);
    }
    locks.push_back(std::move(lock));
    return;
  }
  // A directory that cannot be listed may still take files; its first file reports what fails.
  if (error != kDosOk && error != kDosAccessDenied) StopOnIoError(console, error, "listing", directory);
  // Held already, by this run's lock step in the usual case: nothing more to take.
  std::unique_ptr<DirectoryHold> lock;
  error = files.LockDirectory(directory, false, lock);
  if (error == kDosOk) {
    locks.push_back(std::move(lock));
  } else if (error != kDosSharingViolation && error != kDosAccessDenied) {
    StopOnIoError(console, error, "locking", directory);
  }
}

}  // namespace

std::string WebDirectoryPath(std::string_view directory) {
  while (directory.size() > 1 && IsSeparator(directory.back()) && directory[directory.size() - 2] != ':') {
    directory.remove_suffix(1);
  }
  return std::string(directory);
}

std::string WebFilePath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // The separator the directory text itself uses.
  if (!path.empty() && !IsSeparator(path.back()) && path.back() != ':') {
    path += path.find('\\') != std::string::npos && path.find('/') == std::string::npos ? '\\' : '/';
  }
  path += name;
  return path;
}

void WriteWebFiles(Console& console, FileSystem& files, const RunState& state,
                   std::vector<std::unique_ptr<DirectoryHold>>& locks) {
  if (!state.Config.WebDirectory) return;
  ShowBulletinNotice(console, kWebNoticeColour, kWebNoticeRow, kWebNotice);
  const std::string directory = WebDirectoryPath(*state.Config.WebDirectory);
  PrepareWebDirectory(console, files, directory, locks);
  // Cleared once both files are in place or the stop has removed their temporary files.
  UnfinishedMarks marks(files);
  // A bulletin directory was swept already, before its bulletins.
  bool swept = false;
  for (const std::string& bulletins : BulletinDirectories(state.Config, state.Node)) {
    swept = swept || SameDirectoryText(bulletins, directory);
  }
  if (!swept) {
    const int error = SweepLeftovers(console, files, WebFilePath(directory, ""), marks);
    if (error != kDosOk && error != kDosAccessDenied) StopOnIoError(console, error, "listing", directory);
  }
  WriteWebFile(console, files, WebFilePath(directory, kWebPageName),
               WebPage(RunScreens(state), state.SiteName, state.Date.DateText));
  WriteWebFile(console, files, WebFilePath(directory, kStatsFileName), StatsJson(state));
}
