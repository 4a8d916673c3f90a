#include "korcolor/start_colour_file.h"

#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/replacement_file.h"
#include "platform/run_stop.h"

void StartColourFile(Console& console, FileSystem& files, ColourChoice& choice, ReplacementFile& colour_file) {
  // A session that was killed could not remove its temporary file.
  const std::string leftover = TemporaryPathFor(kColourFileName);
  if (int error = files.Erase(leftover); error != kDosOk && error != kDosFileNotFound) {
    StopOnIoError(console, error, "erasing", leftover);
  }
  // DOS refuses to create a file over a directory of that name; the rename at the end would
  // find that out only after the sysop has chosen every colour.
  std::vector<std::string> names;
  if (files.ListDirectory(kColourFileName, names) == kDosOk) {
    StopOnIoError(console, kDosAccessDenied, "creating", kColourFileName);
  }
  if (int error = BeginReplacement(files, kColourFileName, colour_file); error != kDosOk) {
    StopOnIoError(console, error, "creating", kColourFileName);
  }
  choice.SampleFigure = 0;
  choice.RoleColours.fill(15);
}
