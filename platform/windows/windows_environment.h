#pragma once

#include "platform/environment.h"

// The process's environment, copied at construction, and its command line, both as Windows gives
// them (UTF-16) turned into UTF-8, as the POSIX environment gives them. Names are matched ignoring
// ASCII case, as Windows matches them.
class WindowsEnvironment : public Environment {
 public:
  WindowsEnvironment();
  std::optional<std::string> Variable(std::string_view name) override;
  std::vector<std::string> Parameters() override;
  std::vector<std::string> ShellArguments() override { return Arguments; }

 private:
  VariableList Variables;
  std::vector<std::string> Arguments;
};
