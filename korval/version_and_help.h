#pragma once

#include <optional>
#include <string>

// The usage text of `korval --help`: the command line, the environment and the exit codes in
// short, for a Linux (or Windows) user; `/H` is the DOS program's own help screen.
std::string KorvalUsage();

// `korval --version` and `korval --help`, the conventions of command-line tools, answered on
// standard output before any console set-up: nothing is drawn, read or written. Returns the exit
// code when the command line was one of them.
std::optional<int> AnswerKorvalVersionOrHelp(int argc, char** argv);
