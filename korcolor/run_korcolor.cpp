#include "korcolor/run_korcolor.h"

#include <memory>

#include "common/date_stamp.h"
#include "common/replacement_file.h"
#include "common/site_name.h"
#include "common/unfinished_marks.h"
#include "korcolor/colour_choice.h"
#include "korcolor/draw_preview.h"
#include "korcolor/select_colours.h"
#include "korcolor/start_colour_file.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"

namespace {

void RunKorcolor(Console& console, Keyboard& keyboard, FileSystem& files, Clock& clock, Environment& environment) {
  ColourChoice choice;
  // Held for the whole session, and released only after the colour file is settled.
  std::unique_ptr<DirectoryLock> lock;
  // Cleared after the colour file is settled and before the lock goes.
  UnfinishedMarks marks;
  // Destroyed before the run ends, so a stop leaves no temporary file behind.
  ReplacementFile colour_file;
  console.Clear();
  choice.SiteName = ReadSiteName(environment);
  LockColourDirectory(console, files, lock);
  StartColourFile(console, files, *lock, choice, marks, colour_file);
  BuildDateStamp(clock, '-', choice.Stamp);
  DrawPreview(console, choice);
  SelectColours(console, keyboard, choice, colour_file);
}

}  // namespace

int RunKorcolorProgram(Console& console, Keyboard& keyboard, FileSystem& files, Clock& clock,
                       Environment& environment) {
  int exit_code = 0;
  try {
    RunKorcolor(console, keyboard, files, clock, environment);
  } catch (const RunStop& stop) {
    exit_code = stop.ExitCode;
  } catch (...) {
    console.Finish();
    throw;
  }
  console.Finish();
  return exit_code;
}
