#pragma once

#include <optional>
#include <string_view>

// `PROGRAM --version` and `PROGRAM --help`, the conventions of command-line tools, answered on
// standard output before any console set-up: nothing is drawn, read or written. `version` is the
// line --version prints, `usage` the text --help prints. Returns the exit code when the command
// line was one of them.
std::optional<int> AnswerVersionOrHelp(int argc, char** argv, std::string_view version, std::string_view usage);
