/*
 * Checks the variable lookup and the splitting of arguments on lists written out in the tests,
 * without touching the real process environment.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

namespace {

TEST(FindVariable, MatchesIgnoringCaseExactMatchFirst) {
  // "sfpath" stands before "SFPATH" on purpose: looking up "SFPATH" must pass over it and give
  // "upper", while "SfPath" matches neither exactly and takes the first, "lower".
  const VariableList variables = {{"Path", "/usr/bin"}, {"sfpath", "lower"}, {"SFPATH", "upper"}, {"TERM", "xterm"}};
  struct Case {
    const char* name;
    const char* looked_up;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"exact match", "TERM", "xterm"},
      {"other case", "term", "xterm"},
      {"exact match before an earlier case-blind one", "SFPATH", "upper"},
      {"exact lower-case match", "sfpath", "lower"},
      {"case-blind takes the first", "SfPath", "lower"},
      {"mixed case stored", "PATH", "/usr/bin"},
      {"missing", "COMSPEC", std::nullopt},
      {"prefix is no match", "SF", std::nullopt},
      {"longer is no match", "TERMS", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindVariable(variables, c.looked_up), c.expected);
  }
}

TEST(FindVariable, EmptyValueIsFound) {
  // A variable set to nothing differs from a missing one, which gives std::nullopt.
  EXPECT_EQ(FindVariable({{"SFPATH", ""}}, "sfpath"), std::optional<std::string>(""));
}

TEST(SplitParameters, SplitsAtBlanksAsDosDoes) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> words;
  };
  // "/a  combined " is cut at its three blanks; the empty stretch between the first two is
  // dropped, which leaves two words.
  const Case cases[] = {
      {"none", {}, {}},
      {"one word each", {"/A", "ALL"}, {"/A", "ALL"}},
      {"one argument with blanks", {"/a  combined "}, {"/a", "combined"}},
      {"empty argument", {"", "/H"}, {"/H"}},
      {"only blanks", {"   "}, {}},
      {"tab is no blank", {"a\tb"}, {"a\tb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitParameters(c.arguments), c.words);
  }
}

}  // namespace
