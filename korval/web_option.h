#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr std::string_view kWebOption = "--web";

// What the shell's arguments say once "--web DIR" (or "--web=DIR") is taken out of them,
// wherever it stands: the directory for the web page, and the arguments left for the DOS
// parameters. `Missing` is set when --web comes last or with an empty directory.
struct WebOptionResult {
  std::optional<std::string> Directory;
  bool Missing = false;
  std::vector<std::string> Rest;
};

// Takes out every "--web" with its directory (the last one given counts). An argument after
// --web is its directory whatever it looks like, so a directory may be named "/A".
WebOptionResult TakeWebOption(const std::vector<std::string>& arguments);
