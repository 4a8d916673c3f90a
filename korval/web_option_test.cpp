/*
 * Runs TakeWebOption over a table of argument lists and compares all three parts of its result, so
 * each case also shows which arguments must come through untouched.
 */
#include "korval/web_option.h"

#include <gtest/gtest.h>

namespace {

TEST(TakeWebOption, TakesTheOptionOutWhereverItStands) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> directory;
    // Needed beside `directory`, which is empty both when the option is absent and when it lacks
    // its directory.
    bool missing;
    // Compared element by element, so the order of the remaining arguments counts too.
    std::vector<std::string> rest;
  };
  // The last two cases pin the exact match: "--website" begins with "--web", but no equals sign
  // follows, so it is passed on.
  const Case cases[] = {
      {"nothing", {}, std::nullopt, false, {}},
      {"DOS parameters alone", {"/A", "Bullet1"}, std::nullopt, false, {"/A", "Bullet1"}},
      {"alone", {"--web", "/srv/www"}, "/srv/www", false, {}},
      {"after the DOS parameters", {"/A", "ALL", "--web", "/srv/www"}, "/srv/www", false, {"/A", "ALL"}},
      {"before them", {"--web", "/srv/www", "/A", "ALL"}, "/srv/www", false, {"/A", "ALL"}},
      {"between them", {"/A", "--web", "/srv/www", "ALL"}, "/srv/www", false, {"/A", "ALL"}},
      {"with an equals sign", {"--web=/srv/www", "/h"}, "/srv/www", false, {"/h"}},
      {"a directory with blanks stays whole", {"--web", "/srv/my board"}, "/srv/my board", false, {}},
      {"a directory that looks like a switch", {"--web", "/A"}, "/A", false, {}},
      {"the last one counts", {"--web", "one", "--web", "two"}, "two", false, {}},
      {"without a directory", {"/A", "ALL", "--web"}, std::nullopt, true, {"/A", "ALL"}},
      {"with an empty directory", {"--web", ""}, std::nullopt, true, {}},
      {"with an empty directory after the sign", {"--web="}, std::nullopt, true, {}},
      {"another spelling is a DOS parameter", {"--WEB", "x"}, std::nullopt, false, {"--WEB", "x"}},
      {"a longer option is a DOS parameter", {"--website", "x"}, std::nullopt, false, {"--website", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WebOptionResult result = TakeWebOption(c.arguments);
    EXPECT_EQ(result.Directory, c.directory);
    EXPECT_EQ(result.Missing, c.missing);
    EXPECT_EQ(result.Rest, c.rest);
  }
}

}  // namespace
