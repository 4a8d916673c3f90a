/*
 * Erases the placeholder pair of files after a normal run in which some bulletin was configured
 * under the placeholder name.
 */
#include "korval/bulletins/remove_placeholder_bulletins.h"

#include <string>

#include "korval/bulletins/bulletin_file.h"
#include "korval/node_info.h"
#include "korval/run_config.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"

void RemovePlaceholderBulletins(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node) {
  if (config.AppendMode) return;
  // The erasing waits until all names are looked at: two bulletins called NONE share one pair of
  // files, and a second erase would find them gone and stop the run.
  bool placeholder_written = false;
  for (Bulletin bulletin : kAllBulletins) {
    if (ConfiguredName(config, bulletin) == kPlaceholderName) placeholder_written = true;
  }
  if (!placeholder_written) return;
  for (std::string_view extension : {kPlainExtension, kAnsiExtension}) {
    const std::string path = BulletinPath(node, kPlaceholderName, extension);
    if (int error = files.Erase(path); error != kDosOk) {
      StopOnIoError(console, error, "erasing", path);
    }
  }
}
