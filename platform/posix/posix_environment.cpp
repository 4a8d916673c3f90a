/*
 * Takes the environment and arguments once, at construction; both queries then work from those
 * copies.
 */
#include "platform/posix/posix_environment.h"

#include <unistd.h>

PosixEnvironment::PosixEnvironment(int argc, char** argv) {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    // Split at the first '=' only: "A=b=c" gives "A" and "b=c".
    Variables.emplace_back(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  // Starts at 1 to leave out argv[0], the program's own name.
  for (int i = 1; i < argc; ++i) Arguments.emplace_back(argv[i]);
}

std::optional<std::string> PosixEnvironment::Variable(std::string_view name) { return FindVariable(Variables, name); }

std::vector<std::string> PosixEnvironment::Parameters() { return SplitParameters(Arguments); }
