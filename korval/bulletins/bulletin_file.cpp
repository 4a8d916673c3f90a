#include "korval/bulletins/bulletin_file.h"

#include <array>

#include "common/leftover_sweep.h"
#include "common/replacement_file.h"
#include "korval/node_info.h"
#include "korval/run_config.h"
#include "platform/ascii.h"

const std::string& ConfiguredName(const RunConfig& config, Bulletin bulletin) {
  switch (bulletin) {
    case Bulletin::kModem: return config.ModemBulletin;
    case Bulletin::kGeneral: return config.GeneralBulletin;
    case Bulletin::kMessage: return config.MessageBulletin;
    case Bulletin::kDoor: break;
  }
  return config.DoorBulletin;
}

std::string_view WorkName(Bulletin bulletin) {
  static_assert(kWorkFileNames.size() == kBulletinCount);
  return kWorkFileNames[static_cast<size_t>(bulletin)];
}

std::string_view BulletinBaseName(const RunConfig& config, Bulletin bulletin) {
  if (config.AppendMode) return WorkName(bulletin);
  return ConfiguredName(config, bulletin);
}

std::string BulletinPath(const NodeInfo& node, std::string_view base_name, std::string_view extension) {
  std::string path = node.BulletinDirectory;
  path += base_name;
  path += extension;
  return path;
}

void WriteBulletinFile(Console& console, FileSystem& files, const std::string& path,
                       const std::vector<std::string>& rows) {
  std::vector<std::string> lines;
  lines.reserve(rows.size());
  for (const std::string& row : rows) lines.push_back(row + std::string(kDosLineEnd));
  ReplaceFileOrStop(console, files, path, lines);
}
