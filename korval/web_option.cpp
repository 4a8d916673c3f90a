/*
 * Splits `--web` and its directory from the other arguments in one pass, keeping those in their
 * order.
 */
#include "korval/web_option.h"

WebOptionResult TakeWebOption(const std::vector<std::string>& arguments) {
  WebOptionResult result;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::optional<std::string> directory;
    if (argument == kWebOption) {
      // Steps over the directory too, so it never reaches `Rest`.
      if (i + 1 < arguments.size()) directory = arguments[++i];
    } else if (argument.starts_with(std::string(kWebOption) + "=")) {
      directory = argument.substr(kWebOption.size() + 1);
    } else {
      result.Rest.push_back(argument);
      continue;
    }
    if (!directory || directory->empty()) {
      // Stays set even if another `--web` names a directory.
      result.Missing = true;
      continue;
    }
    result.Directory = std::move(directory);
  }
  return result;
}
