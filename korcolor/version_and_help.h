#pragma once

#include <optional>

// `korcolor --version` and `korcolor --help`, the conventions of command-line tools, answered on
// standard output before any console set-up: nothing is drawn, read or written. Returns the exit
// code when the command line was one of them.
std::optional<int> AnswerKorcolorVersionOrHelp(int argc, char** argv);
