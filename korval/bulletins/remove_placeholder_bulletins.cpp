/*
 * A switched-off bulletin is still written, under the placeholder name, so its files are erased
 * here once WriteBulletins has written them all.
 */
#include "korval/bulletins/remove_placeholder_bulletins.h"

#include <string>

#include "korval/bulletins/bulletin_file.h"
#include "korval/bulletins/bulletin_table.h"
#include "korval/node_info.h"
#include "korval/run_config.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"

bool IsSwitchedOff(const RunConfig& config, const Bulletin& bulletin) {
  return !config.AppendMode && config.*bulletin.ConfiguredName == kPlaceholderName;
}

void RemovePlaceholderBulletins(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node) {
  bool placeholder_written = false;
  for (const Bulletin& bulletin : kBulletinTable)
    placeholder_written = placeholder_written || IsSwitchedOff(config, bulletin);
  // Without a switched-off bulletin, files of that name are not this run's and stay.
  if (!placeholder_written) return;
  // Switched-off bulletins share one name, so a single pair of files covers them all.
  for (std::string_view extension : {kPlainExtension, kAnsiExtension}) {
    const std::string path = BulletinPath(node, kPlaceholderName, extension);
    std::string remark;
    // A failure on the plain file stops the run before the ANSI one is tried.
    if (int error = files.Erase(path, remark); error != kDosOk) {
      StopOnIoError(console, error, "erasing", PathWithRemark(path, remark));
    }
  }
}
