/*
 * Holds the usage text to the program's own source: one test gathers the environment variables the
 * code asks for and looks for each in the text, the other checks options, exit codes and row
 * width. The source tree must therefore be present under KORVAL_SOURCE_DIR when the tests run.
 */
#include "korval/version_and_help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Every environment variable the program's code reads, by the name it asks the environment for.
std::set<std::string> VariablesTheCodeReads() {
  std::set<std::string> names;
  // Only names written as a literal in the call are found. The raw string needs its own delimiter
  // because the pattern itself contains a parenthesis followed by a quote.
  const std::regex asked(R"re(Variable\("([A-Z_]+)"\))re");
  const std::filesystem::path source(KORVAL_SOURCE_DIR);
  for (const char* folder : {"korval", "common", "platform"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder)) {
      // The generic form has forward slashes on Windows too, so the folder tests below match
      // there.
      const std::string path = entry.path().generic_string();
      if (!entry.is_regular_file() || entry.path().extension() != ".cpp" || path.ends_with("_test.cpp") ||
          path.find("/memory/") != std::string::npos || path.find("/testing/") != std::string::npos) {
        continue;
      }
      std::ifstream file(entry.path());
      std::stringstream text;
      text << file.rdbuf();
      const std::string code = text.str();
      for (std::sregex_iterator it(code.begin(), code.end(), asked), end; it != end; ++it) names.insert((*it)[1]);
      // The drive variables are named by their letter at run time.
      if (code.find("\"KORVAL_DRIVE_\"") != std::string::npos) names.insert("KORVAL_DRIVE_C");
    }
  }
  return names;
}

TEST(KorvalUsage, NamesEveryVariableTheProgramReads) {
  const std::string usage = KorvalUsage();
  const std::set<std::string> names = VariablesTheCodeReads();
  // Without this floor, an empty scan would leave the loop nothing to check and the test would
  // pass.
  EXPECT_GE(names.size(), 5u) << "the source was not found under " << KORVAL_SOURCE_DIR;
  for (const std::string& name : names) {
#ifdef _WIN32
    if (name == "TERM" || name == "NO_COLOR") continue;  // read by the POSIX console only
#endif
    // The blanks on both sides demand the whole name, so a longer name containing it does not
    // count.
    EXPECT_NE(usage.find("  " + name + " "), std::string::npos) << name;
  }
}

TEST(KorvalUsage, OptionsExitCodesAndTheManualInRowsOfAnyTerminal) {
  const std::string usage = KorvalUsage();
  for (const char* option : {"/A NAME", "/H, /h", "--web DIR", "--help", "--version"}) {
    // The newline ties the option to the start of its own row; --help in the usage line at the top
    // is not enough.
    EXPECT_NE(usage.find("\n  " + std::string(option) + " "), std::string::npos) << option;
  }
  for (const char* code : {"0 a complete run", "1 bad parameters", "2 file not found", "255 Ctrl-C"}) {
    EXPECT_NE(usage.find(code), std::string::npos) << code;
  }
#ifndef _WIN32
  EXPECT_TRUE(usage.ends_with("see korval(1).\n"));
#endif
  std::istringstream lines(usage);
  // getline drops the newline, so a row may hold 79 characters at most.
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
}

}  // namespace
