#pragma once

#include <filesystem>
#include <string>

// A fresh directory for one test, made with mkdtemp below `parent` and removed with all it holds
// when the test ends, whatever the test changed in its permissions (ninja's ScopedTempDir). Its
// path is canonical, so it compares with what getcwd and realpath say. Throws when it cannot be
// made, which fails the test.
struct ScopedTempDir {
  explicit ScopedTempDir(const std::string& prefix,
                         const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir();

  std::filesystem::path Path;
};
