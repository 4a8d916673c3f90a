/*
 * Checks that a PosixEnvironment answers from a copy of the process environment taken when it is
 * built, and that it turns the program's arguments into blank-separated words.
 */
#include "platform/posix/posix_environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

TEST(PosixEnvironment, CopiesTheEnvironmentAtConstruction) {
  setenv("KORVAL_TEST_SFPATH", "C:\\SF=HOST", 1);
  char program[] = "korval";
  char* argv[] = {program, nullptr};
  PosixEnvironment environment(1, argv);
  unsetenv("KORVAL_TEST_SFPATH");
  setenv("KORVAL_TEST_LATER", "x", 1);

  // Found though asked for in lower case and unset since; the value keeps its own '=', as only the
  // first one ends the name.
  EXPECT_EQ(environment.Variable("korval_test_sfpath"), std::optional<std::string>("C:\\SF=HOST"));
  EXPECT_EQ(environment.Variable("KORVAL_TEST_LATER"), std::nullopt);
  EXPECT_EQ(environment.Variable("KORVAL_TEST_NEVER_SET"), std::nullopt);
  unsetenv("KORVAL_TEST_LATER");
}

TEST(PosixEnvironment, ParametersLeaveOutTheProgramAndSplitAtBlanks) {
  char program[] = "korval";
  char first[] = "/a  Combined";
  // An empty argument adds no parameter, just as the double blank in the first adds no empty one
  // between "/a" and "Combined".
  char second[] = "";
  char third[] = "extra";
  char* argv[] = {program, first, second, third, nullptr};
  PosixEnvironment environment(4, argv);
  EXPECT_EQ(environment.Parameters(), (std::vector<std::string>{"/a", "Combined", "extra"}));

  char* only_program[] = {program, nullptr};
  EXPECT_EQ(PosixEnvironment(1, only_program).Parameters(), std::vector<std::string>{});
}

}  // namespace
