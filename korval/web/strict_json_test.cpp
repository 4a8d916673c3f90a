/*
 * Feeds texts to the strict reader and checks both outcomes: the tree with its values and places
 * for a text it accepts, and the exact message, line and column for each text it refuses. The
 * refused texts stand in one table, so a new fault needs only a new entry. The nesting limit is
 * tested from both sides, with the deepest text that is read and one that is a level deeper.
 */
#include "korval/web/strict_json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReadStrictJson, ReadsWhatKorvalWritesWithPlaces) {
  // Puts into one text both ends of the 64-bit range, escapes of several kinds, a surrogate pair,
  // and a character given as raw UTF-8 bytes.
  const std::string text =
      "{\n  \"a\": [1, -2, 9223372036854775807, -9223372036854775808],\n"
      "  \"b\": {\"c\": \"x\\\"\\\\\\/\\n\\u00fc\\ud83d\\ude00\xc3\xa9\"},\n"
      "  \"d\": true, \"e\": false, \"f\": null\n}\n";
  JsonNode root;
  JsonProblem problem;
  ASSERT_TRUE(ReadStrictJson(text, root, problem))
      << problem.Place.Line << ":" << problem.Place.Column << " " << problem.What;
  ASSERT_EQ(root.Type, JsonNode::Kind::kObject);
  ASSERT_EQ(root.Members.size(), 5u);
  const JsonNode* a = root.Find("a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Items.size(), 4u);
  EXPECT_EQ(a->Items[1].Integer, -2);
  EXPECT_EQ(a->Items[2].Integer, INT64_MAX);
  EXPECT_EQ(a->Items[3].Integer, INT64_MIN);
  EXPECT_EQ(a->Place.Line, 2);
  // The two blanks, the name in quotes, the colon and a blank take columns 1 to 7, so the bracket
  // stands in column 8.
  EXPECT_EQ(a->Place.Column, 8);
  EXPECT_EQ(a->Items[1].Place.Column, 12);
  EXPECT_EQ(root.Find("b")->Find("c")->Text, "x\"\\/\n\xc3\xbc\xf0\x9f\x98\x80\xc3\xa9");
  EXPECT_EQ(root.Find("b")->Find("c")->Place.Line, 3);
  EXPECT_TRUE(root.Find("d")->Bool);
  EXPECT_EQ(root.Find("e")->Type, JsonNode::Kind::kBool);
  EXPECT_EQ(root.Find("f")->Type, JsonNode::Kind::kNull);
  EXPECT_EQ(root.Find("g"), nullptr);
}

TEST(ReadStrictJson, SaysWhatIsWrongAndWhere) {
  struct Case {
    const char* name;
    std::string text;
    int line;
    int column;
    const char* what;
  };
  // The column is where the reader stood when it gave up, which is not always where the faulty
  // value starts. A fraction is reported at its point, so 1.5 starting in column 7 gives 8. A lone
  // surrogate is reported after its four digits, in column 9, but a broken UTF-8 character at its
  // first byte. A text cut short is reported one past its last byte.
  const Case cases[] = {
      {"empty", "", 1, 1, "the text ends where a value should stand"},
      {"only blanks", " \n ", 2, 2, "the text ends where a value should stand"},
      {"cut short in an object", "{\"a\": 1,\n \"b\": [1, 2", 2, 12, "expected ',' or ']'"},
      {"cut short in a string", "{\"a\": \"abc", 1, 11, "a string that does not end"},
      {"a missing comma", "{\"a\": 1\n \"b\": 2}", 2, 2, "expected ',' or '}'"},
      {"a trailing comma", "[1, 2, ]", 1, 8, "expected a value"},
      {"a fraction", "{\"a\": 1.5}", 1, 8, "a number that is not whole"},
      {"an exponent", "[1e3]", 1, 3, "a number that is not whole"},
      {"beyond 64 bits", "[9223372036854775808]", 1, 21, "a number beyond 64 bits"},
      {"below 64 bits", "[-9223372036854775809]", 1, 21, "a number beyond 64 bits"},
      {"a leading zero", "[012]", 1, 2, "a number with a leading zero"},
      {"a lone minus", "[-]", 1, 3, "expected a digit"},
      {"a member twice", "{\"a\": 1,\n\"a\": 2}", 2, 1, "the member \"a\" a second time"},
      {"a word misspelt", "[nul]", 1, 2, "expected a value"},
      {"text after the value", "{} {}", 1, 4, "more text after the value"},
      {"a control character", "[\"a\tb\"]", 1, 4, "a control character in a string"},
      {"an unknown escape", "[\"a\\xb\"]", 1, 5, "an unknown escape in a string"},
      {"a short \\u", "[\"\\u12\"]", 1, 7, "expected four hexadecimal digits after \\u"},
      {"a lone high surrogate", "[\"\\ud83d\"]", 1, 9, "a lone high surrogate"},
      {"a lone low surrogate", "[\"\\ude00\"]", 1, 9, "a lone low surrogate"},
      {"a byte that is not UTF-8", "[\"a\xff\"]", 1, 4, "a byte that is not UTF-8"},
      {"an overlong form", "[\"\xc0\xaf\"]", 1, 3, "a byte that is not UTF-8"},
      {"an encoded surrogate", "[\"\xed\xa0\x80\"]", 1, 3, "a byte that is not UTF-8"},
      {"UTF-8 cut off at the end", "[\"\xe2\x82", 1, 3, "a byte that is not UTF-8"},
      {"a name that is no string", "{a: 1}", 1, 2, "expected a string"},
      {"a missing colon", "{\"a\" 1}", 1, 6, "expected ':'"},
      {"a byte order mark", "\xef\xbb\xbf{}", 1, 1, "expected a value"},
      {"nested too deep", std::string(kDeepestJson + 1, '[') + std::string(kDeepestJson + 1, ']'), 1, kDeepestJson + 1,
       "values nested too deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonNode root;
    JsonProblem problem;
    // The two objects are made anew for each case, so no problem is left over from the one before.
    EXPECT_FALSE(ReadStrictJson(c.text, root, problem));
    EXPECT_EQ(problem.What, c.what);
    EXPECT_EQ(problem.Place.Line, c.line);
    EXPECT_EQ(problem.Place.Column, c.column);
  }
}

TEST(ReadStrictJson, NestingUpToTheDeepestIsRead) {
  JsonNode root;
  JsonProblem problem;
  // The innermost array has depth kDeepestJson - 1, the last one allowed.
  EXPECT_TRUE(ReadStrictJson(std::string(kDeepestJson, '[') + std::string(kDeepestJson, ']'), root, problem))
      << problem.What;
}

}  // namespace
