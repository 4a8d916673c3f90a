/*
 * Loads the history in blocks into one string and parses it only after the file has been read to
 * its end and closed. Each failure returns at once with the DOS error, the operation and the
 * target.
 */
#include "korval/web/read_history_file.h"

#include <memory>

#include "korval/web/history_json.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"

bool ReadHistoryFile(FileSystem& files, const std::string& path, History& history, HistoryFailure& failure) {
  // Emptied first, so runs the caller already had do not survive a missing file or a failure.
  history = History{};
  std::unique_ptr<InputFile> file;
  std::string remark;
  if (int error = files.OpenForReading(path, file, remark); error != kDosOk) {
    // A remark means there is more to tell than a missing file, so that case is reported.
    if (error == kDosFileNotFound && remark.empty()) return true;
    failure = HistoryFailure{error, "opening", PathWithRemark(path, remark)};
    return false;
  }
  std::string text;
  char block[65536];
  for (;;) {
    size_t got = 0;
    if (int error = file->Read(block, sizeof block, got); error != kDosOk) {
      failure = HistoryFailure{error, "reading", path};
      return false;
    }
    if (got == 0) break;
    // Checked before appending, so the text never passes the limit; exactly 16 MiB is still
    // accepted.
    if (text.size() + got > kMostHistoryBytes) {
      failure = HistoryFailure{kDosInvalidData, "reading",
                               path + ": larger than " + std::to_string(kMostHistoryBytes >> 20) +
                                   " MiB, which no history grows to; kept as it is"};
      return false;
    }
    text.append(block, got);
  }
  if (int error = file->Close(); error != kDosOk) {
    failure = HistoryFailure{error, "closing", path};
    return false;
  }
  HistoryProblem problem;
  if (!ReadHistoryJson(text, history, problem)) {
    failure = HistoryFailure{kDosInvalidData, "reading", path + ": " + HistoryProblemText(problem) + "; kept as it is"};
    // Drops whatever the parser had filled in before it failed.
    history = History{};
    return false;
  }
  return true;
}
