/*
 * Works on the spelling of directory texts alone and never asks the file system. WebFilePath
 * expects a directory that WebDirectoryPath has already stripped.
 */
#include "korval/bulletins/directory_text.h"

#include "platform/ascii.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string DosDirectoryOf(std::string_view path) {
  size_t separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos) return std::string(path.substr(0, separator + 1));
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  return "";
}

bool SameDirectoryText(std::string_view a, std::string_view b) {
  // Stopping at one character keeps "/" from becoming "", the current directory.
  auto bare = [](std::string_view directory) {
    while (directory.size() > 1 && IsSeparator(directory.back())) directory.remove_suffix(1);
    return directory;
  };
  return EqualIgnoringAsciiCase(bare(a), bare(b));
}

std::string WithSeparator(std::string_view directory) {
  std::string text(directory);
  // A separator after "" or "C:" would turn a current directory into a root.
  if (text.empty() || IsSeparator(text.back()) || text.back() == ':') return text;
  text += text.find('\\') != std::string::npos && text.find('/') == std::string::npos ? '\\' : '/';
  return text;
}

std::string WebDirectoryPath(std::string_view directory) {
  // A separator after a colon stays: "C:\" is the drive's root, "C:" its current directory.
  while (directory.size() > 1 && IsSeparator(directory.back()) && directory[directory.size() - 2] != ':') {
    directory.remove_suffix(1);
  }
  return std::string(directory);
}

std::string WebFilePath(std::string_view directory, std::string_view name) {
  return WithSeparator(directory) + std::string(name);
}
