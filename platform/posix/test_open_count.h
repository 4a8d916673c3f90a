#pragma once

// For the tests of the POSIX file system: how often a file was opened, by anyone and through any
// of its names (inotify watches the file itself). An O_PATH descriptor, which is what the guarded
// walk holds, is no open here, and neither starts a device's driver.

#include <filesystem>

class OpenCount {
 public:
  explicit OpenCount(const std::filesystem::path& file);
  ~OpenCount();
  OpenCount(const OpenCount&) = delete;
  OpenCount& operator=(const OpenCount&) = delete;

  // The opens since the count began (or since the last call); -1 when the file cannot be watched.
  int Opens();

 private:
  int Watcher = -1;
};
