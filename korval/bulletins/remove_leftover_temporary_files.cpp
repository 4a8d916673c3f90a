#include "korval/bulletins/remove_leftover_temporary_files.h"

#include <vector>

#include "korval/bulletins/bulletin_file.h"
#include "korval/run_config.h"
#include "platform/ascii.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/replacement_file.h"
#include "platform/run_stop.h"

namespace {

bool EndsIgnoringCase(std::string_view name, std::string_view ending) {
  return name.size() >= ending.size() && EqualIgnoringAsciiCase(name.substr(name.size() - ending.size()), ending);
}

// Every directory a bulletin of this run lands in, each once. A configured name may itself hold a
// directory, and the bulletin directory text need not end in a separator.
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

}  // namespace

std::string DosDirectoryOf(std::string_view path) {
  size_t separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos) return std::string(path.substr(0, separator + 1));
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  return "";
}

bool IsTemporaryBulletinName(std::string_view name) {
  for (std::string_view extension : {kPlainExtension, kAnsiExtension}) {
    std::string ending(extension);
    ending += kTemporarySuffix;
    if (EndsIgnoringCase(name, ending)) return true;
  }
  return false;
}

void RemoveLeftoverTemporaryFiles(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node) {
  for (const std::string& directory : BulletinDirectories(config, node)) {
    std::vector<std::string> names;
    int error = files.ListDirectory(directory, names);
    if (error == kDosPathNotFound || error == kDosAccessDenied || error == kDosInvalidDrive) continue;
    if (error != kDosOk) StopOnIoError(console, error, "listing", directory.empty() ? "." : directory);
    for (const std::string& name : names) {
      if (!IsTemporaryBulletinName(name)) continue;
      const std::string path = directory + name;
      error = files.Erase(path);
      // Another run may have finished with its file between the listing and now.
      if (error != kDosOk && error != kDosFileNotFound) StopOnIoError(console, error, "erasing", path);
    }
  }
}
