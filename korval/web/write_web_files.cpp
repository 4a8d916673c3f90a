#include "korval/web/write_web_files.h"

#include <string>

#include "common/replacement_file.h"
#include "korval/bulletins/directory_text.h"
#include "korval/bulletins/output_directories.h"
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

namespace {

// A web file lies under a web server's document root: made new, others may not write it, whatever
// the umask.
void ReplaceWebFile(Console& console, FileSystem& files, const std::string& path, std::string content) {
  ReplaceFileOrStop(console, files, path, {std::move(content)}, {}, NewFileAccess::kNotWritableByOthers);
}

// The page, the figures and the history with their table into the stage's directory, in that
// order; what WriteWebFiles returns.
HistoryFailure WriteIntoWebDirectory(Console& console, FileSystem& files, Clock& clock, const RunState& state,
                                     const WrittenScreens& screens, const std::string& path) {
  const LocalTime now = clock.Now();
  // The history is read under the directory's lock, so no other run adds to it meanwhile.
  History history;
  HistoryFailure failure;
  const bool readable = ReadHistoryFile(files, WebFilePath(path, kHistoryFileName), history, failure);
  const Activity* since_last_run = nullptr;
  if (readable) {
    AddRun(history, RunOfLog(state.Stats, now, state.Config.AppendMode), state.Stats.Log.Start);
    if (history.Runs.back().SinceLastRun) since_last_run = &*history.Runs.back().SinceLastRun;
  } else {
    ShowNotice(console, kWebNoticeWithoutHistory);
  }
  ReplaceWebFile(console, files, WebFilePath(path, kWebPageName),
                 WebPage(WebPageParts{ScreensOfFilePairs(screens.Shown), state.SiteName, now, &state.Colours,
                                      readable ? &history : nullptr}));
  ReplaceWebFile(console, files, WebFilePath(path, kStatsFileName), StatsJson(state, now, since_last_run));
  if (!readable) return failure;
  ReplaceWebFile(console, files, WebFilePath(path, kHistoryFileName), HistoryJson(history));
  ReplaceWebFile(console, files, WebFilePath(path, kHistoryCsvName), HistoryCsv(history));
  return HistoryFailure{};
}

}  // namespace

HistoryFailure WriteWebFiles(Console& console, FileSystem& files, Clock& clock, const RunState& state,
                             const WrittenScreens& screens, OutputDirectories& output) {
  if (!state.Config.WebDirectory) return HistoryFailure{};
  ShowNotice(console, kWebNotice);
  const std::string directory = StartWebStage(console, files, clock, state.Config, output);
  const HistoryFailure failure = WriteIntoWebDirectory(console, files, clock, state, screens, directory);
  FinishWebStage(console, files, output);
  return failure;
}
