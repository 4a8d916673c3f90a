/*
 * Checks site names both ways: from an in-memory environment into the 30-character field, and from
 * that field back to the bare name.
 */
#include "common/site_name.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_environment.h"

namespace {

TEST(ReadSiteName, FromTheEnvironmentInCodePage437) {
  struct Case {
    const char* name;
    const char* value;  // nullptr = unset
    // Counted in code page 437 bytes after the conversion: the accents case turns 10 UTF-8 bytes
    // into 7 characters, so 23 blanks follow.
    std::string expected;
  };
  // clang-format off
  const Case cases[] = {
      {"unset", nullptr, std::string(30, ' ')},
      {"short", "Night Owl", "Night Owl" + std::string(21, ' ')},
      {"cut to thirty", "The Very Long Name Of A Bulletin Board", "The Very Long Name Of A Bullet"},
      {"accents and box lines", "\xc3\x84rger \xe2\x95\x90", "\x8erger \xcd" + std::string(23, ' ')},
      {"no glyph becomes a question mark", "\xe2\x82\xac", "?" + std::string(29, ' ')},
      {"control characters never pass", "A\x1b[31mB\x07", "A?[31mB?" + std::string(22, ' ')},
      {"malformed UTF-8", "\xff" "A", "?A" + std::string(28, ' ')},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryEnvironment environment;
    // A null value leaves the environment without the variable, which must read as thirty blanks.
    if (c.value) environment.Variables = {{"KORVAL_SITENAME", c.value}};
    EXPECT_EQ(ReadSiteName(environment), c.expected);
  }
}

TEST(TrimmedSiteName, DropsTheBlanksAtItsEndOnly) {
  struct Case {
    const char* name;
    std::string site_name;
    std::string trimmed;
  };
  // The full-width name carries no padding, so nothing may be taken off it.
  const Case cases[] = {
      {"padded", FitSiteName("Night Owl"), "Night Owl"},
      {"blanks inside and in front stay", FitSiteName("  Night  Owl"), "  Night  Owl"},
      {"all blanks", std::string(30, ' '), ""},
      {"full width", "The Very Long Name Of A Bullet", "The Very Long Name Of A Bullet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TrimmedSiteName(c.site_name), c.trimmed);
  }
}

}  // namespace
