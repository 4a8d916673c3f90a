#include "platform/unfinished_marks.h"

#include "platform/dos_error.h"
#include "platform/file_system.h"

UnfinishedMarks::~UnfinishedMarks() {
  // A mark that cannot be cleared stays: the next run only looks for leftovers that are not there.
  for (const std::string& directory : Directories) Files.MarkUnfinished(directory, false);
}

void MarkDirectoryUnfinished(UnfinishedMarks& marks, std::string_view directory) {
  if (marks.Files.MarkUnfinished(directory, true) == kDosOk) marks.Directories.emplace_back(directory);
}
