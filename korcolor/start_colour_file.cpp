#include "korcolor/start_colour_file.h"

#include <string>
#include <vector>

#include "common/leftover_sweep.h"
#include "common/replacement_file.h"
#include "common/unfinished_marks.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"

void LockColourDirectory(Console& console, FileSystem& files, std::unique_ptr<DirectoryLock>& lock) {
  const int error = files.LockDirectory("", 0, lock);
  if (error == kDosSharingViolation) {
    console.ReportFailure(IoErrorReport(error, "locking", ".") + ": another program has locked it");
    throw RunStop{error};
  }
  if (error != kDosOk) StopOnIoError(console, error, "locking", ".");
}

void StartColourFile(Console& console, FileSystem& files, DirectoryLock& lock, ColourChoice& choice,
                     UnfinishedMarks& marks, ReplacementFile& colour_file) {
  // A session or run that was killed could not remove its temporary file, nor its mark; under the
  // lock no live one is here.
  if (int error = SweepLeftovers(console, files, "", lock, marks); error != kDosOk)
    StopOnIoError(console, error, "listing", ".");
  std::vector<std::string> names;
  // DOS refuses to create a file over a directory of that name; the rename at the end would
  // find that out only after the sysop has chosen every colour.
  if (files.ListDirectory(kColourFileName, names) == kDosOk) {
    StopOnIoError(console, kDosAccessDenied, "creating", kColourFileName);
  }
  BeginReplacementOrStop(console, files, kColourFileName, colour_file);
  choice.SampleFigure = 0;
  choice.RoleColours.fill(15);
}
