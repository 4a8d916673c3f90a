#include "korcolor/run_korcolor.h"

#include <memory>
#include <new>

#include "common/date_stamp.h"
#include "common/replacement_file.h"
#include "common/site_name.h"
#include "common/unfinished_marks.h"
#include "korcolor/colour_choice.h"
#include "korcolor/draw_preview.h"
#include "korcolor/select_colours.h"
#include "korcolor/start_colour_file.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"

namespace {

void RunKorcolor(KorcolorSeams& seams) {
  ColourChoice choice;
  // Held for the whole session, and released only after the colour file is settled.
  std::unique_ptr<DirectoryLock> lock;
  // Cleared after the colour file is settled and before the lock goes.
  UnfinishedMarks marks;
  // Destroyed before the run ends, so a stop leaves no temporary file behind.
  ReplacementFile colour_file;
  seams.Console.Clear();
  choice.SiteName = ReadSiteName(seams.Environment);
  LockColourDirectory(seams.Console, seams.Files, lock);
  StartColourFile(seams.Console, seams.Files, *lock, choice, marks, colour_file);
  BuildDateStamp(seams.Clock, '-', choice.Stamp);
  DrawPreview(seams.Console, choice);
  SelectColours(seams.Console, seams.Keyboard, choice, colour_file);
  // Before the session can say 0: the saved file survives a power cut.
  SyncReplacements(seams.Console, seams.Files);
}

}  // namespace

int RunKorcolorProgram(KorcolorSeams& seams) {
  int exit_code = 0;
  try {
    RunKorcolor(seams);
  } catch (const RunStop& stop) {
    exit_code = stop.ExitCode;
  } catch (const std::bad_alloc&) {
    seams.Console.ReportFailure(IoErrorReport(kDosNotEnoughMemory, "running", ""));
    exit_code = kDosNotEnoughMemory;
  } catch (...) {
    seams.Console.Finish();
    throw;
  }
  seams.Console.Finish();
  return exit_code;
}
