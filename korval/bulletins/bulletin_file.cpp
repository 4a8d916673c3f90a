/*
 * Joins the path of a bulletin and replaces the file there with the given rows, each closed by a
 * DOS line end.
 */
#include "korval/bulletins/bulletin_file.h"

#include "common/replacement_file.h"
#include "korval/node_info.h"
#include "platform/ascii.h"

std::string BulletinPath(const NodeInfo& node, std::string_view base_name, std::string_view extension) {
  std::string path = node.BulletinDirectory;
  path += base_name;
  path += extension;
  return path;
}

void WriteBulletinFile(Console& console, FileSystem& files, const std::string& path,
                       const std::vector<std::string>& rows, std::string_view why) {
  std::vector<std::string> lines;
  lines.reserve(rows.size());
  // Rows must come without a line end: one that brought its own would leave an empty line after
  // it.
  for (const std::string& row : rows) lines.push_back(row + std::string(kDosLineEnd));
  ReplaceFileOrStop(console, files, path, lines, why);
}
