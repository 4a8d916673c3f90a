#include "korval/run_korval.h"

#include <new>

#include "common/date_stamp.h"
#include "korval/bulletins/output_directories.h"
#include "korval/bulletins/write_bulletins.h"
#include "korval/bulletins/written_screens.h"
#include "korval/cursor.h"
#include "korval/end_run.h"
#include "korval/load_colour_scheme.h"
#include "korval/read_node_info.h"
#include "korval/read_run_config.h"
#include "korval/scan/log_reader.h"
#include "korval/scan/scan_callers_log.h"
#include "korval/start_banner.h"
#include "korval/sweep_colour_directory.h"
#include "korval/web/write_web_files.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"

void RunKorval(KorvalSeams& seams, RunState& state) {
  seams.Console.Clear();
  ReadRunConfig(seams, state);
  BuildDateStamp(seams.Clock, '-', state.Date);
  HideCursor(seams.Console, state);
  LoadColourScheme(seams, state);
  SweepColourDirectory(seams.Console, seams.Files);
  VisitHostDirectory(seams, state);
  ShowStartBanner(seams.Console);
  // Held to the end of the run: a second run on these directories waits here, before it reads the
  // log, and then does its whole work. A log that sends nothing is waited for as long.
  const int wait_seconds = LockWaitSeconds(seams.Console, seams.Environment);
  OutputDirectories output;
  LockOutputDirectories(seams.Console, seams.Files, seams.Clock, state.Config, state.Node, wait_seconds, output);
  ScanCallersLog(seams.Console, seams.Files, seams.Clock, state.Config, state.Node, state.Stats, wait_seconds,
                 ChosenMatchPath(seams.Environment), ChosenScanLanes(seams.Environment));
  PickBusiestDoor(state.Stats);
  const WrittenScreens screens = BuildWrittenScreens(state);
  WriteBulletins(seams.Console, seams.Files, state, screens, output);
  // Each stage syncs the directories it renamed into before it clears their marks: before the run
  // can say 0, every file it put in place survives a power cut.
  const HistoryFailure history = WriteWebFiles(seams.Console, seams.Files, seams.Clock, state, screens, output);
  // A history that could not be read is told once the files written are safe.
  if (history.Error != kDosOk) StopOnIoError(seams.Console, history.Error, history.Operation, history.Target);
  RestoreCursor(seams.Console, state);
  EndRun(seams.Console);
}

namespace {

// The cursor back and the console finished, on every way out.
void LeaveConsole(KorvalSeams& seams, RunState& state) {
  if (state.CursorHidden) {
    try {
      RestoreCursor(seams.Console, state);
    } catch (const RunStop&) {
      // A second Ctrl-Break while the cursor comes back changes nothing: the run has ended.
    }
  }
  seams.Console.Finish();
}

}  // namespace

int RunKorvalProgram(KorvalSeams& seams) {
  RunState state;
  int exit_code = 0;
  try {
    RunKorval(seams, state);
  } catch (const RunStop& stop) {
    exit_code = stop.ExitCode;
  } catch (const std::bad_alloc&) {
    seams.Console.ReportFailure(IoErrorReport(kDosNotEnoughMemory, "running", ""));
    exit_code = kDosNotEnoughMemory;
  } catch (...) {
    // Caught here so that the files being written are removed on the way and the terminal is
    // usable when the process ends on it.
    LeaveConsole(seams, state);
    throw;
  }
  LeaveConsole(seams, state);
  return exit_code;
}
