#pragma once

#include <string>
#include <string_view>

#include "korval/web/history.h"

class FileSystem;

// Why history.json could not be read: a DOS error number (kDosInvalidData for a file that is not a
// history), the operation and the path with what is wrong, for the report.
struct HistoryFailure {
  int Error = 0;
  std::string Operation;
  std::string Target;
};

// The most bytes history.json may have: ten years of nightly runs take well under 1 MiB.
constexpr size_t kMostHistoryBytes = 16 * 1024 * 1024;

// Reads the history at `path` through the file system's OpenForReading, which refuses a device, a
// directory and a link another user could have changed. A missing file is an empty history (a
// first run). False with `failure` filled when it cannot be opened, read or closed, is larger than
// kMostHistoryBytes, or is not a history (ReadHistoryJson); the file is then left as it is.
bool ReadHistoryFile(FileSystem& files, const std::string& path, History& history, HistoryFailure& failure);
