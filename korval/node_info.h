#pragma once

#include <string>

// The two directories named by the host's SFNODE.DAT. Both are plain prefixes: a file name is
// appended directly, so each ends with its own backslash or is empty for the start directory.
struct NodeInfo {
  std::string LogDirectory;
  std::string BulletinDirectory;
};
