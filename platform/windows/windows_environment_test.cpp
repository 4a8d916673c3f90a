/*
 * Runs WindowsEnvironment against the real process: one test plants variables and reads them back,
 * the other compares its parameters with the command line as Windows splits it.
 */
#include "platform/windows/windows_environment.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(WindowsEnvironment, ValuesAreUtf8AndNamesMatchIgnoringCase) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"KORVAL_TEST_SITE", L"B\u00FCrgers \u0141\u00F3d\u017A \u20AC"));
  ASSERT_TRUE(SetEnvironmentVariableW(L"KORVAL_TEST_EMPTY", L""));
  // The copy is taken here, between setting and removing the variables, so the lookups below still
  // find them.
  WindowsEnvironment environment;
  SetEnvironmentVariableW(L"KORVAL_TEST_SITE", nullptr);
  SetEnvironmentVariableW(L"KORVAL_TEST_EMPTY", nullptr);
  // The literal is split because a \x escape takes in every hex digit after it, and "d" is one.
  EXPECT_EQ(environment.Variable("korval_test_site"),
            "B\xC3\xBCrgers \xC5\x81\xC3\xB3"
            "d\xC5\xBA \xE2\x82\xAC");
  EXPECT_EQ(environment.Variable("KORVAL_TEST_EMPTY"), "");
  EXPECT_EQ(environment.Variable("KORVAL_TEST_UNSET"), std::nullopt);
  // The hidden per-drive entries ("=C:=C:\...") are no variables of their own.
  EXPECT_EQ(environment.Variable(""), std::nullopt);
}

TEST(WindowsEnvironment, ParametersLeaveOutTheProgramName) {
  WindowsEnvironment environment;
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  ASSERT_NE(arguments, nullptr);
  LocalFree(arguments);
  // The test runner starts each test with its filter.
  const std::vector<std::string> parameters = environment.Parameters();
  // Element 0 is the program name, so a count of 3 means two parameters are expected.
  ASSERT_EQ(parameters.size(), static_cast<size_t>(count - 1));
  for (const std::string& parameter : parameters) EXPECT_EQ(parameter.find(".exe"), std::string::npos) << parameter;
}

}  // namespace
