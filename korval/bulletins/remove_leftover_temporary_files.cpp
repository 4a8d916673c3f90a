/*
 * Works out the directories a run's bulletins land in and sweeps leftovers from the ones it is
 * handed locks for. The list comes from BulletinPath, which also names the files when they are
 * written, so both agree on the place. The text helpers compare and complete spellings only and
 * never ask the disk.
 */
#include "korval/bulletins/remove_leftover_temporary_files.h"

#include <vector>

#include "common/leftover_sweep.h"
#include "common/unfinished_marks.h"
#include "korval/bulletins/bulletin_file.h"
#include "korval/bulletins/bulletin_table.h"
#include "korval/bulletins/lock_bulletin_directories.h"
#include "korval/run_config.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"

std::string DosDirectoryOf(std::string_view path) {
  size_t separator = path.find_last_of("\\/");
  // The separator stays, so a file name can follow directly: "C:\BBS\MODEM.BBS" gives "C:\BBS\".
  if (separator != std::string_view::npos) return std::string(path.substr(0, separator + 1));
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  return "";
}

bool SameDirectoryText(std::string_view a, std::string_view b) {
  auto bare = [](std::string_view directory) {
    while (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\')) directory.remove_suffix(1);
    return directory;
  };
  return EqualIgnoringAsciiCase(bare(a), bare(b));
}

std::string WithSeparator(std::string_view directory) {
  std::string text(directory);
  // A slash added to "C:" or "" would turn a current directory into a root.
  if (text.empty() || text.back() == '/' || text.back() == '\\' || text.back() == ':') return text;
  // "C:\BBS" gets a backslash; "BULL" and the mixed "C:\BBS/BULL" get a slash.
  text += text.find('\\') != std::string::npos && text.find('/') == std::string::npos ? '\\' : '/';
  return text;
}

std::vector<std::string> BulletinDirectories(const RunConfig& config, const NodeInfo& node) {
  std::vector<std::string> names;
  for (const Bulletin& bulletin : kBulletinTable) names.emplace_back(BulletinBaseName(config, bulletin));
  // The combined name may hold a directory other than that of the work files.
  if (config.AppendMode) names.push_back(config.CombinedBulletin);
  std::vector<std::string> directories;
  for (const std::string& name : names) {
    std::string directory = DosDirectoryOf(BulletinPath(node, name, kPlainExtension));
    bool known = false;
    // The first spelling met is kept; later ones differing only in case are dropped.
    for (const std::string& seen : directories) known = known || EqualIgnoringAsciiCase(seen, directory);
    if (!known) directories.push_back(directory);
  }
  return directories;
}

void RemoveLeftoverTemporaryFiles(Console& console, FileSystem& files, const std::vector<LockedDirectory>& locks,
                                  UnfinishedMarks& marks) {
  for (const LockedDirectory& locked : locks) {
    const std::string& directory = locked.Directory;
    const int error = SweepLeftovers(console, files, directory, *locked.Lock, marks);
    if (error == kDosOk || error == kDosPathNotFound || error == kDosAccessDenied || error == kDosInvalidDrive)
      continue;
    // The current directory's text is empty, so "." stands for it in the report.
    StopOnIoError(console, error, "listing", directory.empty() ? "." : directory);
  }
}
