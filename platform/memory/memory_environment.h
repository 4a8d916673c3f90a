#pragma once

#include "platform/environment.h"

// Variables and parameters set by the test.
class MemoryEnvironment : public Environment {
 public:
  std::optional<std::string> Variable(std::string_view name) override { return FindVariable(Variables, name); }
  std::vector<std::string> Parameters() override { return SplitParameters(Arguments); }
  std::vector<std::string> ShellArguments() override { return Arguments; }

  VariableList Variables;
  std::vector<std::string> Arguments;  // as the shell passed them
};
