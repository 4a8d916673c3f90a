#pragma once

#include "platform/environment.h"

// The process's environment, copied at construction, and its command-line arguments.
class PosixEnvironment : public Environment {
 public:
  PosixEnvironment(int argc, char** argv);
  std::optional<std::string> Variable(std::string_view name) override;
  std::vector<std::string> Parameters() override;
  std::vector<std::string> ShellArguments() override { return Arguments; }

 private:
  VariableList Variables;
  std::vector<std::string> Arguments;
};
