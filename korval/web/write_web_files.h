#pragma once

#include "korval/bulletins/bulletin_notice.h"
#include "korval/web/read_history_file.h"
#include "platform/pc_colours.h"

class Clock;
class Console;
class FileSystem;
struct OutputDirectories;
struct RunState;
struct WrittenScreens;

// The notice below the two bulletin notices while the web files are written.
constexpr Notice kWebNotice = {"\xFE Creating Web Page........... (DONE!)", kLightCyan, 11};
// In its place when history.json cannot be read; the report follows on the row below.
constexpr Notice kWebNoticeWithoutHistory = {"\xFE Creating Web Page...... (NO HISTORY)", kWebNotice.Colour,
                                             kWebNotice.Row};

// Writes index.html (WebPage, the screens of `screens.Shown`), stats.json (StatsJson), history.json
// (HistoryJson) and history.csv (HistoryCsv) into the run's web directory, in that order, after the
// bulletins, as the web files' stage of `output` (StartWebStage: the directory made when missing,
// locked, swept and marked). Each file is written as a bulletin is: under a temporary name of its
// own, renamed over the old file once complete, with the same link and permission rules. The
// history is the one read from history.json (ReadHistoryFile) with this run added (AddRun) at the
// clock's time; where another run took the directory meanwhile and held it past the wait, the
// history is left to it (noted). Shows kWebNotice first. A failure stops the run (StopOnIoError)
// with its DOS error number; the bulletins stay as written. A history that cannot be read is left
// as it is: the page and stats.json are written without it, the notice becomes
// kWebNoticeWithoutHistory, and its failure is returned (13 for a file that is not a history) for
// the run to stop with once its files are synced; otherwise, and without "--web DIR", Error is
// kDosOk.
[[nodiscard]] HistoryFailure WriteWebFiles(Console& console, FileSystem& files, Clock& clock, const RunState& state,
                                           const WrittenScreens& screens, OutputDirectories& output);
