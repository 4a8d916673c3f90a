#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korval/bulletins/bulletin_notice.h"
#include "korval/web/read_history_file.h"
#include "platform/pc_colours.h"

class Clock;
class Console;
class FileSystem;
struct LockedDirectory;
struct RunState;
struct WrittenScreens;

// The notice below the two bulletin notices while the web files are written.
constexpr Notice kWebNotice = {"\xFE Creating Web Page........... (DONE!)", kLightCyan, 11};
// In its place when history.json cannot be read; the report follows on the row below.
constexpr Notice kWebNoticeWithoutHistory = {"\xFE Creating Web Page...... (NO HISTORY)", kWebNotice.Colour,
                                             kWebNotice.Row};

// The directory of "--web DIR" as the file system is given it: without the separators it ends
// in (the root stays itself).
std::string WebDirectoryPath(std::string_view directory);
// A file in that directory, joined by the separator the directory text uses.
std::string WebFilePath(std::string_view directory, std::string_view name);

// Writes index.html (WebPage, the screens of `screens.Shown`), stats.json (StatsJson), history.json (HistoryJson) and
// history.csv (HistoryCsv) into the run's web directory, in that order, after the bulletins, each as a bulletin is
// written: under a temporary name of its own, renamed over the old file once complete, with the same link and
// permission rules. The history is the one read from history.json (ReadHistoryFile) with this run added (AddRun) at the
// clock's time. A missing directory is made (one level), then locked (waiting at most `wait_seconds` for a run that
// made it meanwhile) and added to `locks`; one that exists was locked with the bulletin directories
// (LockBulletinDirectories), or is locked now when no run holds it. Temporary files a killed run
// left there are erased first, and the directory is marked unfinished while the files are written.
// Shows kWebNotice first. A failure stops the run (StopOnIoError) with its DOS error number, a file
// in the directory's place with kDosAccessDenied; the bulletins stay as written. A history that
// cannot be read is left as it is: the page and stats.json are written without it, the notice
// becomes kWebNoticeWithoutHistory, and its failure is returned (13 for a file that is not a
// history) for the run to stop with once its files are synced; otherwise Error is kDosOk.
[[nodiscard]] HistoryFailure WriteWebFiles(Console& console, FileSystem& files, Clock& clock, const RunState& state,
                                           const WrittenScreens& screens, int wait_seconds,
                                           std::vector<LockedDirectory>& locks);
