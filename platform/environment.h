#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The process environment: variables and command-line parameters.
class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value; the name is matched ignoring ASCII case, an exact match first.
  virtual std::optional<std::string> Variable(std::string_view name) = 0;
  // The command-line parameters, split at blanks, without the program name.
  virtual std::vector<std::string> Parameters() = 0;
  // The arguments as the shell passed them, without the program name: not split, so that a
  // directory named after an option keeps its blanks.
  virtual std::vector<std::string> ShellArguments() = 0;
};

using VariableList = std::vector<std::pair<std::string, std::string>>;

// The lookup both forms use: an exact match of the name, else the first match ignoring case.
std::optional<std::string> FindVariable(const VariableList& variables, std::string_view name);

// Splits every argument further at blanks, as a DOS command line is split; drops empty words.
std::vector<std::string> SplitParameters(const std::vector<std::string>& arguments);
