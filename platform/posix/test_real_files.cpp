/*
 * Writes, reads and lists files straight through the standard library, and runs one whole
 * replacement through FileSystem: begin, write, commit, ending at the first step that gives an
 * error.
 */
#include "platform/posix/test_real_files.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/dos_error.h"
#include "platform/file_system.h"

void WriteRealFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string ReadRealFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> RealNames(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives its entries in no set order; sorting lets a test compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

int Replace(FileSystem& files, std::string_view path, std::string_view content, std::string* remark,
            NewFileAccess access) {
  std::unique_ptr<Replacement> file;
  std::string ignored;
  // BeginReplacement needs a string to write its remark to, so without `remark` the text goes to
  // `ignored`.
  if (int error = files.BeginReplacement(path, access, file, remark != nullptr ? *remark : ignored); error != kDosOk) {
    return error;
  }
  if (int error = file->Write(content); error != kDosOk) return error;
  CommitStep failed{};
  return file->Commit(failed);
}
