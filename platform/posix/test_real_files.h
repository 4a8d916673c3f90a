#pragma once

// For the tests of the POSIX file system: files on the real disk made, read and listed without
// the seam, and a replacement made through it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

void WriteRealFile(const std::filesystem::path& path, const std::string& content);
std::string ReadRealFile(const std::filesystem::path& path);
// The names in a directory, sorted.
std::vector<std::string> RealNames(const std::filesystem::path& directory);

// Replaces `path` with `content` through the seam, made new with `access`; the DOS error number of
// the first failing step. The replacement's remark goes to `remark` when given.
int Replace(FileSystem& files, std::string_view path, std::string_view content, std::string* remark = nullptr,
            NewFileAccess access = NewFileAccess::kUmask);
