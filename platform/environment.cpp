/*
 * Looks up variables and splits arguments into words by plain scans that keep the order of their
 * input.
 */
#include "platform/environment.h"

#include "platform/ascii.h"

std::optional<std::string> FindVariable(const VariableList& variables, std::string_view name) {
  for (const auto& [key, value] : variables) {
    if (key == name) return value;
  }
  // A pass of its own, so that an exact match further back still wins over an earlier one in
  // another case.
  for (const auto& [key, value] : variables) {
    if (EqualIgnoringAsciiCase(key, name)) return value;
  }
  return std::nullopt;
}

std::vector<std::string> SplitParameters(const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  for (const std::string& argument : arguments) {
    size_t start = 0;
    while (start < argument.size()) {
      size_t blank = argument.find(' ', start);
      if (blank == std::string::npos) blank = argument.size();
      // Blanks at the start or in a row give an empty stretch, which is no word.
      if (blank > start) words.push_back(argument.substr(start, blank - start));
      start = blank + 1;
    }
  }
  return words;
}
