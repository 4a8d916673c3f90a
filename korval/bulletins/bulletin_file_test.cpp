/*
 * Pins BulletinPath as plain concatenation of directory, base name and extension, with nothing
 * added, checked or corrected.
 */
#include "korval/bulletins/bulletin_file.h"

#include <gtest/gtest.h>

#include <string>

#include "korval/node_info.h"

namespace {

TEST(BulletinPath, JoinsDirectoryNameAndExtensionAsTheyAre) {
  struct Case {
    const char* name;
    std::string directory;
    std::string base;
    std::string extension;
    std::string path;
  };
  const Case cases[] = {
      {"directory with its separator", "C:\\BBS\\BULL\\", "MODEM", ".BBS", "C:\\BBS\\BULL\\MODEM.BBS"},
      {"the starting directory", "", "Temp1", ".CLR", "Temp1.CLR"},
      {"an empty name", "C:\\BULL\\", "", ".BBS", "C:\\BULL\\.BBS"},
      {"a directory without separator is not mended", "C:\\BULL", "DOORS", ".CLR", "C:\\BULLDOORS.CLR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeInfo node;
    node.BulletinDirectory = c.directory;
    EXPECT_EQ(BulletinPath(node, c.base, c.extension), c.path);
  }
}

}  // namespace
