#include "korval/bulletins/remove_leftover_temporary_files.h"

#include <algorithm>
#include <vector>

#include "korval/bulletins/bulletin_file.h"
#include "korval/run_config.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/replacement_file.h"
#include "platform/run_stop.h"
#include "platform/unfinished_marks.h"

std::string DosDirectoryOf(std::string_view path) {
  size_t separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos) return std::string(path.substr(0, separator + 1));
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  return "";
}

std::vector<std::string> BulletinDirectories(const RunConfig& config, const NodeInfo& node) {
  std::vector<std::string> names;
  for (Bulletin bulletin : kAllBulletins) names.emplace_back(BulletinBaseName(config, bulletin));
  if (config.AppendMode) names.push_back(config.CombinedBulletin);
  std::vector<std::string> directories;
  for (const std::string& name : names) {
    std::string directory = DosDirectoryOf(BulletinPath(node, name, kPlainExtension));
    bool known = false;
    for (const std::string& seen : directories) known = known || EqualIgnoringAsciiCase(seen, directory);
    if (!known) directories.push_back(directory);
  }
  return directories;
}

void RemoveLeftoverTemporaryFiles(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node,
                                  UnfinishedMarks& marks) {
  for (const std::string& directory : BulletinDirectories(config, node)) {
    // Listing a directory of many files costs more than the rest of the run: only one where a run
    // was cut short (or whose mark cannot be read) is listed.
    bool may_hold_leftovers = true;
    files.MayHoldLeftovers(directory, may_hold_leftovers);
    if (!may_hold_leftovers) {
      MarkDirectoryUnfinished(marks, directory);
      continue;
    }
    std::vector<std::string> names;
    int error = files.ListDirectory(directory, names);
    if (error == kDosPathNotFound || error == kDosAccessDenied || error == kDosInvalidDrive) continue;
    if (error != kDosOk) StopOnIoError(console, error, "listing", directory.empty() ? "." : directory);
    // The listing comes in no order, and may be long: only the few leftovers are sorted, so that
    // they are erased (and any failure told) in the same order on every run.
    std::vector<std::string> leftovers;
    for (const std::string& name : names) {
      if (IsTemporaryName(name)) leftovers.push_back(name);
    }
    std::sort(leftovers.begin(), leftovers.end());
    bool all_erased = true;
    for (const std::string& name : leftovers) {
      const std::string path = directory + name;
      error = files.Erase(path);
      // Another user's file, a killed root run's in the BBS user's directory say, must not stop
      // every later run: it stays, and the sysop is told.
      if (error != kDosOk && error != kDosFileNotFound) {
        console.Note(IoErrorReport(error, "erasing the leftover", path) + "; left as it is");
        all_erased = false;
      }
    }
    if (all_erased) {
      MarkDirectoryUnfinished(marks, directory);
    } else {
      // Marked past this run, so that later runs try again.
      files.MarkUnfinished(directory, true);
    }
  }
}
