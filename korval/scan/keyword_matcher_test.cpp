/*
 * Checks that the match paths this processor supports find the same keywords as a slow, plain
 * search, stop at the right line end, and are picked as the environment asks. ReferenceKeywords is
 * the yardstick: the table of hand-written lines checks it along with the paths, and the column
 * and random tests then compare whole sets with it. The tests of the line end and of the choice of
 * path work out what they expect without it.
 */
#include "korval/scan/keyword_matcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "korval/scan/keyword_table.h"
#include "korval/scan/scan_callers_log.h"
#include "platform/memory/memory_environment.h"

namespace {

// The plain rule: upper-case a to z of the first 79 characters, then look for each keyword.
KeywordSet ReferenceKeywords(std::string_view line) {
  std::string window(line.substr(0, kSearchedColumns));
  for (char& c : window) {
    // A range test rather than toupper, so that bytes above 127 stay as they are in any locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  KeywordSet found{};
  for (size_t k = 0; k < kKeywordTable.size(); ++k) {
    // Keyword number k + 1 is bit k % 64 of word k / 64: number 84 has k = 83, so it is bit 19 of
    // word 1. Each keyword is looked for on its own, so one that overlaps or repeats another hides
    // nothing.
    if (std::string_view(window).find(kKeywordTable[k]) != std::string_view::npos)
      found[k / 64] |= uint64_t{1} << (k % 64);
  }
  return found;
}

// Gives the numbers in ascending order. Bits past the last keyword are not looked at here; only
// the tests that compare whole sets would notice them.
std::vector<int> Numbers(const KeywordSet& found) {
  std::vector<int> numbers;
  for (int k = 1; k <= kKeywordCount; ++k) {
    if ((found[static_cast<size_t>(k - 1) / 64] >> ((k - 1) % 64)) & 1) numbers.push_back(k);
  }
  return numbers;
}

std::vector<MatchPath> SupportedPaths() {
  std::vector<MatchPath> paths;
  for (MatchPath path : kMatchPaths) {
    if (MatchPathSupported(path)) paths.push_back(path);
  }
  return paths;
}

std::string Spaces(size_t count) { return std::string(count, ' '); }

TEST(FindKeywords, LinesWithKnownKeywords) {
  struct Case {
    const char* name;
    std::string line;
    // Ascending, as Numbers returns them; another order would fail the comparison.
    std::vector<int> numbers;
  };
  // EXECUTED DOOR B has 15 characters: after 64 blanks it ends at character 79 and counts, after
  // 65 it ends at 80 and does not. Strings that hold a NUL are given with their length, as they
  // would otherwise stop at it.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"shorter than every keyword", "ANS", {}},
      {"shortest keyword fills the line", "ANSI", {14}},
      {"lower case", "node 1 executed door a", {17, 60}},
      {"mixed case", "Caller: Tom at 2400 bps", {2, 12}},
      {"door B ends at character 79", Spaces(64) + "EXECUTED DOOR B", {61}},
      {"door B would end at character 80", Spaces(65) + "EXECUTED DOOR B", {}},
      {"keyword crosses column 79", Spaces(72) + "IMPROPER", {}},
      {"keyword ends at column 78", Spaces(70) + "IMPROPER", {84}},
      {"rip at the end of the line", "Graphics: RIP", {}},
      {"rip with its blank", "RIP graphics", {15}},
      {"stripped", "STRIPPED", {}},
      {"node 12 holds node 1", "NODE 12 logged on", {17}},
      {"door AB holds door A", "EXECUTED DOOR AB", {60}},
      {"24000 is not 2400", "24000 BPS", {9}},
      {"2400 with its blank", "2400 BPS", {2}},
      {"non-public is not public", "NON-PUBLIC", {59}},
      {"public with its blank", "a PUBLIC message", {53}},
      {"cd-rom drive with backslash", "Requested d:\\FILES\\A.ZIP", {30}},
      {"cd-rom drive without backslash", "REQUESTED G: drive", {}},
      {"requested chat", "requested chat with sysop", {42}},
      {"three kinds of entered", "ENTERED SF-ROM ENTERED SF-QUICK", {38, 51}},
      {"entered node chat", "ENTERED NODE CHAT", {56}},
      {"door letters G and Q are no doors", "EXECUTED DOOR G EXECUTED DOOR Q", {}},
      {"NUL inside a keyword", std::string("NODE\0 1", 7), {}},
      {"NUL before a keyword", std::string("\0NODE 1", 7), {17}},
      {"byte above 127 is not a letter",
       "\xc3\xc1LLER \xe3"
       "aller",
       {}},
      {"letter above 127 beside a keyword",
       "\x82"
       "CALLER\x8a",
       {12}},
      {"LF is an ordinary character", "NODE\n1 ANSI\n", {14}},
      {"keyword twice", "2400 BPS and 2400 BPS", {2}},
      {"last byte of the window", Spaces(75) + "ANSI" + "RIP ", {14}},
      // Bytes that differ from a keyword's only in bit 5 where the keyword has no letter: the
      // blank and NUL, a digit and a control byte, the backslash and |.
      {"NUL for the blank of NODE 1", std::string("node") + '\0' + "1", {}},
      {"control bytes for the digits of 2400 BPS", "\x12\x14\x10\x10 BPS", {}},
      {"| for the backslash of a drive", "requested d:|", {}},
      {"@ and ` are no letters", "`NSI @NSI", {}},
      {"lower case beside bytes above 127", "\xe3 executed door z\xfa", {83}},
      {"every letter in lower case", "incorrect password", {48}},
  };
  for (MatchPath path : SupportedPaths()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(MatchPathName(path)) + ": " + c.name);
      EXPECT_EQ(Numbers(FindKeywords(path, c.line)), c.numbers);
      // The reference has to meet the hand-written numbers too, since the tests below take its
      // answer as the right one.
      EXPECT_EQ(Numbers(ReferenceKeywords(c.line)), c.numbers);
    }
  }
}

TEST(FindKeywords, EveryKeywordAloneAndAtEveryColumn) {
  for (MatchPath path : SupportedPaths()) {
    for (size_t k = 0; k < kKeywordTable.size(); ++k) {
      std::string_view keyword = kKeywordTable[k];
      // Goes two columns past the last place that fits, so each keyword is also tried cut off by
      // one and by two characters. IMPROPER, 8 long, runs from column 0 to 73 and counts up to
      // column 71, where it ends at 79.
      for (size_t column = 0; column + keyword.size() <= kSearchedColumns + 2; ++column) {
        std::string line = std::string(column, '.') + std::string(keyword) + "..";
        SCOPED_TRACE(std::string(MatchPathName(path)) + ": " + line);
        KeywordSet found = FindKeywords(path, line);
        bool inside = column + keyword.size() <= kSearchedColumns;
        EXPECT_EQ((found[k / 64] >> (k % 64)) & 1, inside ? 1u : 0u);
        // The whole set, because a shorter keyword inside this one may still count when this one
        // crosses the window's end.
        EXPECT_EQ(found, ReferenceKeywords(line));
      }
    }
  }
}

// Lines made of keywords, broken keywords, case changes and noise, so that every path meets
// near misses at every position of the window.
std::string RandomLine(std::mt19937_64& random) {
  // The explicit lengths keep the NUL that begins the second part. There is no CR or Ctrl-Z among
  // these bytes, so the line holds no line end.
  static const std::string kNoise =
      std::string("abcdeiknoprstuwxyzABCDENOPRS0123456789 :-\\/.,\x80\xc1\xe5\xfe", 50) + std::string("\0\n\t\x1b", 4);
  std::string line;
  size_t length = random() % 100;
  // Whole pieces are added until the length is reached, so a line may run past it, and keywords
  // fall across the window's end as well as inside it. An empty piece only means another draw.
  while (line.size() < length) {
    std::string piece;
    switch (random() % 6) {
      case 0:
      case 1: piece = kKeywordTable[random() % kKeywordTable.size()]; break;
      case 2: {
        std::string_view keyword = kKeywordTable[random() % kKeywordTable.size()];
        // From one character up to the whole keyword.
        piece = keyword.substr(0, 1 + random() % keyword.size());
        break;
      }
      case 3: {
        piece = kKeywordTable[random() % kKeywordTable.size()];
        piece[random() % piece.size()] = kNoise[random() % kNoise.size()];
        break;
      }
      default:
        for (size_t n = random() % 6; n > 0; --n) piece += kNoise[random() % kNoise.size()];
    }
    for (char& c : piece) {
      // Lowers about one capital in three, so most longer keywords come out in mixed case.
      if (c >= 'A' && c <= 'Z' && random() % 3 == 0) c = static_cast<char>(c + 32);
    }
    line += piece;
  }
  return line;
}

// One case per path, so that a path this processor lacks is told as skipped, not passed over.
class EveryPath : public testing::TestWithParam<MatchPath> {};

TEST_P(EveryPath, AgreesWithThePlainSearch) {
  const MatchPath path = GetParam();
  if (!MatchPathSupported(path)) GTEST_SKIP() << "this processor has no " << MatchPathName(path) << " path";
  // The fixed seed gives each path the same lines, and a failure comes back on the next run.
  std::mt19937_64 random(1996);
  for (int i = 0; i < 40000; ++i) {
    std::string line = RandomLine(random);
    if (FindKeywords(path, line) != ReferenceKeywords(line)) {
      ADD_FAILURE() << MatchPathName(path) << " on line " << i << ": \"" << line << "\"";
      // Stops at the first line that differs, so that a broken path does not report thousands.
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FindKeywords, EveryPath, testing::ValuesIn(kMatchPaths),
                         [](const testing::TestParamInfo<MatchPath>& param) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so a path's name must keep to them.
                           return std::string(MatchPathName(param.param));
                         });

TEST(FindLineEnd, FirstCrOrCtrlZBeforeTheEnd) {
  for (MatchPath path : SupportedPaths()) {
    for (size_t length = 0; length <= 200; ++length) {
      for (char end : {'\r', '\x1a'}) {
        // With `at` equal to `length` the text holds no end, and the answer must be `length`
        // although a CR follows at once in the padding.
        for (size_t at = 0; at <= length; ++at) {
          SCOPED_TRACE(std::string(MatchPathName(path)) + " length " + std::to_string(length) + " at " +
                       std::to_string(at));
          // Ends of both kinds after the bytes given, and the other kind after `at`.
          std::string text = std::string(length, '-') + std::string(kTextPadding, '\r') + '\x1a';
          if (at < length) {
            text[at] = end;
            // The other kind of end right behind catches a search that prefers one kind: for
            // length 5, a CR at 2 and a Ctrl-Z at 3 must give 2.
            if (at + 1 < length) text[at + 1] = end == '\r' ? '\x1a' : '\r';
          }
          ASSERT_EQ(FindLineEnd(path, text.data(), length), at);
        }
      }
    }
  }
}

TEST(ChosenMatchPath, VariableNamesASupportedPath) {
  EXPECT_TRUE(MatchPathSupported(MatchPath::kPortable));
  EXPECT_TRUE(MatchPathSupported(FastestMatchPath()));
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) {
    EXPECT_NE(FastestMatchPath(), MatchPath::kPortable);
  }
  EXPECT_FALSE(MatchPathSupported(MatchPath::kNeon));
#elif defined(__aarch64__)
  EXPECT_EQ(FastestMatchPath(), MatchPath::kNeon);
#endif
  struct Case {
    const char* name;
    // Optional, to tell a variable that is not set from one set to an empty string.
    std::optional<std::string> value;
    MatchPath expected;
  };
  std::vector<Case> cases = {
      {"unset", std::nullopt, FastestMatchPath()},
      {"unknown name", "avx3", FastestMatchPath()},
      {"names are lower case", "PORTABLE", FastestMatchPath()},
      {"empty", "", FastestMatchPath()},
  };
  for (MatchPath path : kMatchPaths) {
    // Naming a path the processor lacks, such as kNeon on x86-64, must fall back to the fastest
    // one.
    cases.push_back(
        {"named path", std::string(MatchPathName(path)), MatchPathSupported(path) ? path : FastestMatchPath()});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value.value_or("(unset)"));
    // A new environment for each case, so that no variable is left over from the one before.
    MemoryEnvironment environment;
    if (c.value) environment.Variables.emplace_back("KORVAL_MATCH_PATH", *c.value);
    EXPECT_EQ(ChosenMatchPath(environment), c.expected);
  }
}

}  // namespace
