/*
 * Answers --version or --help when it is the sole argument; otherwise nullopt lets the program go
 * on.
 */
#include "common/version_and_help.h"

#include <cstdio>
#include <cstring>

namespace {

// Written by length, since a string_view need not end in a null.
void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

std::optional<int> AnswerVersionOrHelp(int argc, char** argv, std::string_view version, std::string_view usage) {
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--version") == 0) {
    Print(version);
    Print("\n");
    return 0;
  }
  if (std::strcmp(argv[1], "--help") == 0) {
    Print(usage);
    return 0;
  }
  return std::nullopt;
}
