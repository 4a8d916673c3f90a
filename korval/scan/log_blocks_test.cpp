#include "korval/scan/log_blocks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "korval/scan/keyword_table.h"
#include "korval/scan/log_reader.h"
#include "korval/scan/scan_callers_log.h"

namespace {

// The DOS reading rule byte by byte, and each line's first 79 characters searched keyword by
// keyword.
KeywordTally ReferenceScan(std::string_view log) {
  KeywordTally tally;
  size_t at = 0;
  while (at < log.size() && log[at] != '\x1a') {
    size_t start = at;
    while (at < log.size() && log[at] != '\r' && log[at] != '\x1a') ++at;
    std::string window(log.substr(start, std::min<size_t>(at - start, kSearchedColumns)));
    for (char& c : window) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    ++tally.Lines;
    for (size_t k = 0; k < kKeywordTable.size(); ++k) {
      if (window.find(kKeywordTable[k]) != std::string::npos) ++tally.Counts[k + 1];
    }
    if (at == log.size() || log[at] != '\r') break;
    ++at;
    if (at < log.size() && log[at] == '\n') ++at;
  }
  return tally;
}

std::string Lines(const std::string& line, int count) {
  std::string log;
  for (int i = 0; i < count; ++i) log += line + "\r\n";
  return log;
}

std::vector<MatchPath> SupportedPaths() {
  std::vector<MatchPath> paths;
  for (MatchPath path : kMatchPaths) {
    if (MatchPathSupported(path)) paths.push_back(path);
  }
  return paths;
}

// The first keyword number whose count differs, 0 when all agree.
int FirstDifference(const KeywordTally& a, const KeywordTally& b) {
  for (int k = 1; k <= kKeywordCount; ++k) {
    if (a.Counts[static_cast<size_t>(k)] != b.Counts[static_cast<size_t>(k)]) return k;
  }
  return 0;
}

void ExpectSameTally(const KeywordTally& found, const KeywordTally& expected) {
  EXPECT_EQ(found.Lines, expected.Lines);
  int k = FirstDifference(found, expected);
  EXPECT_EQ(k, 0) << "keyword " << k << " \"" << (k > 0 ? kKeywordTable[static_cast<size_t>(k - 1)] : "")
                  << "\": " << (k > 0 ? found.Counts[static_cast<size_t>(k)] : 0) << " instead of "
                  << (k > 0 ? expected.Counts[static_cast<size_t>(k)] : 0);
}

TEST(TallyLogText, LinesAndCountsAtEveryBlockSize) {
  struct Case {
    const char* name;
    std::string log;
    int64_t lines;
    std::vector<std::pair<int, int64_t>> counts;  // keyword number, lines holding it
  };
  const std::string long_line = "NODE 2 " + std::string(100, 'x') + "ANSI";
  // clang-format off
  const std::vector<Case> cases = {
      {"empty log", "", 0, {}},
      {"Ctrl-Z first", "\x1a" "CALLER\r\n", 0, {{12, 0}}},
      {"one line with CR LF", "CALLER\r\n", 1, {{12, 1}}},
      {"then an empty line", "CALLER\r\n\r\n", 2, {{12, 1}}},
      {"last line without CR", "ANSI\r\nCALLER", 2, {{12, 1}, {14, 1}}},
      {"a CR alone", "\r", 1, {}},
      {"CR CR", "ANSI\r\r", 2, {{14, 1}}},
      {"LF after CR LF starts a line", "ANSI\r\n\nRIP x", 2, {{14, 1}, {15, 1}}},
      {"LF alone is a character", "NODE 1\nNODE 2\nNODE 3\n", 1, {{17, 1}, {18, 1}, {19, 1}}},
      {"Ctrl-Z ends the log mid-way", "CALLER\r\n\x1a" "CALLER\r\nCALLER\r\n", 1, {{12, 1}}},
      {"Ctrl-Z inside a line", "ANSI CAL\x1aLER\r\n", 1, {{12, 0}, {14, 1}}},
      {"Ctrl-Z right after a CR", "ANSI\r\x1a\nANSI", 1, {{14, 1}}},
      {"keyword twice on a line", "2400 BPS 2400 BPS\r\n2400 BPS\r\n", 2, {{2, 2}}},
      {"lower case", "node 1 executed door a\r\n", 1, {{17, 1}, {60, 1}}},
      {"three lines", "a\r\nb\r\nc\r\n", 3, {}},
      {"keyword past column 79 of a long line", long_line + "\r\n" + long_line + "\r\nANSI\r\n", 3,
       {{14, 1}, {18, 2}}},
      {"door B at character 65 and 66",
       std::string(64, ' ') + "EXECUTED DOOR B\r\n" + std::string(65, ' ') + "EXECUTED DOOR B\r\n", 2, {{61, 1}}},
      {"NUL bytes", std::string("\0NODE 3\0\r\n\0\0\r\n", 13), 2, {{19, 1}}},
      {"window of exactly 79 then CR", std::string(75, '-') + "ANSI\rRIP \r", 2, {{14, 1}, {15, 1}}},
  };
  // clang-format on
  for (MatchPath path : SupportedPaths()) {
    for (const Case& c : cases) {
      KeywordTally expected = ReferenceScan(c.log);
      ASSERT_EQ(expected.Lines, c.lines) << c.name;
      for (auto [k, count] : c.counts) ASSERT_EQ(expected.Counts[static_cast<size_t>(k)], count) << c.name;
      for (size_t block = 1; block <= c.log.size() + 1; ++block) {
        for (size_t lanes = 1; lanes <= kMostLanes; ++lanes) {
          SCOPED_TRACE(std::string(MatchPathName(path)) + ", " + c.name + ", block " + std::to_string(block) + ", " +
                       std::to_string(lanes) + " lanes");
          ExpectSameTally(TallyLogText(c.log, path, block, {lanes, LaneRun::kInline}), expected);
        }
      }
    }
  }
}

// A log of lines of every shape: keywords anywhere, in any case, broken or whole, short and long
// lines, empty lines, CR LF and CR endings, LF inside lines.
std::string RandomLog(std::mt19937_64& random, size_t lines) {
  static const std::string kNoise = std::string("abcdeiknoprstuwxyzABCDENOPRS0123456789 :-\\/.\x80\xe5\xfe\0\t\n", 49);
  std::string log;
  for (size_t n = 0; n < lines; ++n) {
    size_t length = random() % 8 == 0 ? random() % 400 : random() % 90;
    size_t end = log.size() + length;
    while (log.size() < end) {
      std::string piece;
      if (random() % 2 == 0) {
        std::string_view keyword = kKeywordTable[random() % kKeywordTable.size()];
        piece = random() % 4 == 0 ? keyword.substr(0, 1 + random() % keyword.size()) : keyword;
        for (char& c : piece) {
          if (c >= 'A' && c <= 'Z' && random() % 3 == 0) c = static_cast<char>(c + 32);
        }
      } else {
        for (size_t i = random() % 5; i > 0; --i) piece += kNoise[random() % kNoise.size()];
      }
      log += piece;
    }
    log += random() % 5 == 0 ? "\r" : "\r\n";
  }
  return log;
}

TEST(TallyLogText, EveryPathAgreesWithThePlainRuleOnRandomLogs) {
  std::mt19937_64 random(26);
  for (int round = 0; round < 9; ++round) {
    std::string log = RandomLog(random, 3000);
    if (round == 8) {
      // Lines that begin with an LF, a character of the line when it follows a CR LF: a keyword at
      // the window's end counts or not by that one byte, wherever a block begins or ends.
      log.clear();
      for (int n = 0; n < 3000; ++n) {
        if (random() % 2 == 0) log += '\n';
        log += std::string(70 + random() % 8, random() % 2 == 0 ? '.' : 'n') + "ANSI";
        log += random() % 3 == 0 ? "\r" : "\r\n";
      }
    }
    if (round == 6) {
      // Runs of short and blank lines, several to 64 bytes, the same few keywords in many of them,
      // whole and broken; now and then a line of 50 to 109 bytes with a keyword about the window's
      // end, which may start right where a run of short lines reached the end of its 64 bytes.
      static constexpr std::string_view kShortKeywords[] = {"ANSI", "rip ", "Node 1", "CALLER", "Export", "import"};
      log.clear();
      for (int n = 0; n < 6000; ++n) {
        std::string_view keyword = kShortKeywords[random() % std::size(kShortKeywords)];
        if (random() % 40 == 0)
          log += std::string(50 + random() % 30, 'x') + "Deleted" + std::string(random() % 23, 'y');
        if (random() % 2 == 0) log += random() % 4 == 0 ? keyword.substr(0, random() % keyword.size()) : keyword;
        if (random() % 4 == 0) log += std::string(random() % 8, random() % 2 == 0 ? '.' : 'N');
        log += random() % 3 == 0 ? "\r" : "\r\n";
      }
    }
    if (round == 5) {
      // Keywords that end about the window's edge, where a match needs its line's start.
      log.clear();
      for (int n = 0; n < 3000; ++n) {
        log += std::string(50 + random() % 30, random() % 2 == 0 ? '.' : 'n');
        log += kKeywordTable[random() % kKeywordTable.size()];
        log += random() % 3 == 0 ? "\r" : "\r\n";
      }
    }
    if (round == 1) log.pop_back();                            // last line without its LF
    if (round == 2) log.resize(log.size() - 2);                // nor its CR
    if (round == 3) log.insert(log.size() / 2, 1, '\x1a');     // Ctrl-Z half-way
    if (round == 4) log += std::string(100000, 'x') + "ANSI";  // a long last line without CR
    KeywordTally expected = ReferenceScan(log);
    for (MatchPath path : SupportedPaths()) {
      for (size_t block : {size_t{1}, size_t{3}, size_t{63}, size_t{64}, size_t{65}, size_t{78}, size_t{79}, size_t{80},
                           size_t{127}, size_t{128}, size_t{129}, size_t{1000}, size_t{65536}, log.size()}) {
        SCOPED_TRACE(std::string(MatchPathName(path)) + ", round " + std::to_string(round) + ", block " +
                     std::to_string(block));
        for (size_t lanes = 1; lanes <= kMostLanes; ++lanes) {
          SCOPED_TRACE(std::to_string(lanes) + " lanes");
          ExpectSameTally(TallyLogText(log, path, block, {lanes, LaneRun::kInline}), expected);
          // The lanes on threads of their own, as the scan of a file runs them (for blocks that
          // take a test no longer than a moment: a hand-off a block).
          if (lanes > 1 && block >= (lanes == 2 ? 63 : 127)) {
            ExpectSameTally(TallyLogText(log, path, block, {lanes, LaneRun::kOnThread}), expected);
          }
        }
      }
    }
  }
}

// A Ctrl-Z at every kind of place the walk meets it: in the masks of a step, in a run of blank
// lines, past a long line's window (where the walk searches for the line's end), right after a
// CR and in the place of its LF, in the line that runs into the next block.
TEST(TallyLogText, CtrlZWhereverItStands) {
  std::mt19937_64 random(1996);
  const std::string long_line = "NODE 2 " + std::string(300, 'x') + "ANSI";
  const std::string log_without = RandomLog(random, 30) + long_line + "\r\n" + std::string(40, '\r') +
                                  std::string(100, 'y') + "\r\n" + RandomLog(random, 30) + long_line;
  for (size_t at = 0; at < log_without.size(); at += 7) {
    std::string log = log_without;
    log.insert(at, 1, '\x1a');
    KeywordTally expected = ReferenceScan(log);
    for (MatchPath path : SupportedPaths()) {
      for (size_t block : {size_t{63}, size_t{64}, size_t{1000}, log.size()}) {
        SCOPED_TRACE(std::string(MatchPathName(path)) + ", Ctrl-Z at " + std::to_string(at) + ", block " +
                     std::to_string(block));
        ExpectSameTally(TallyLogText(log, path, block), expected);
      }
    }
  }
}

TEST(TallyLogText, LogWithoutCrIsOneLine) {
  struct Case {
    const char* name;
    std::string start;  // before the LF-ended lines
    std::string end;    // after them
    int64_t lines;
    int64_t callers;  // lines counted with CALLER
  };
  const std::string short_line = "ANSI CALLER\r";
  // clang-format off
  const Case cases[] = {
      {"LF alone all through", "", "", 1, 1},
      {"a CR in the first block only", short_line, "", 2, 2},
      {"the first block a short line, the rest one line", "x" + short_line + std::string(100, 'y'), "", 2, 1},
      {"a CR at the very end", "", "\r", 1, 1},
      {"then CR LF and a last line", "", "\r\nCALLER", 2, 2},
      {"a Ctrl-Z far on", "", "\x1a" "\rCALLER\r", 1, 1},
  };
  // clang-format on
  std::string lines;
  while (lines.size() < 300000) lines += "Executed door a, NODE 1 caller\n";
  for (const Case& c : cases) {
    const std::string log = c.start + lines + c.end;
    for (MatchPath path : SupportedPaths()) {
      for (size_t lanes = 1; lanes <= kMostLanes; ++lanes) {
        for (size_t block : {size_t{100}, size_t{4096}}) {
          SCOPED_TRACE(std::string(c.name) + ", " + std::string(MatchPathName(path)) + ", " + std::to_string(lanes) +
                       " lanes, block " + std::to_string(block));
          KeywordTally tally = TallyLogText(log, path, block, {lanes, LaneRun::kInline});
          EXPECT_EQ(tally.Lines, c.lines);
          EXPECT_EQ(tally.Counts[12], c.callers);
          ExpectSameTally(tally, ReferenceScan(log));
        }
      }
    }
  }
}

TEST(TakeBlock, KeepsNoMoreThanTheSearchedPartOfALine) {
  const std::string log = "CALLER" + std::string(500, 'y') + "\r\nANSI\r\n";
  for (size_t block_size = 1; block_size <= 100; ++block_size) {
    SCOPED_TRACE(block_size);
    LogBlocks blocks = StartLogBlocks(FastestMatchPath(), block_size);
    size_t buffer_size = blocks.Buffers[0].Size;
    for (size_t at = 0; at < log.size(); at += block_size) {
      std::string block = log.substr(at, block_size);
      const int buffer = static_cast<int>(at / block_size % 2);
      std::copy(block.begin(), block.end(), BlockSpace(blocks, buffer));
      TakeBlock(blocks, block.size(), buffer);
      ASSERT_LT(blocks.Kept, static_cast<size_t>(kSearchedColumns));
    }
    EndLogBlocks(blocks);
    EXPECT_EQ(blocks.Buffers[0].Size, buffer_size);
    EXPECT_EQ(blocks.Tally.Lines, 2);
    EXPECT_EQ(blocks.Tally.Counts[12], 1);
    EXPECT_EQ(blocks.Tally.Counts[14], 1);
  }
}

// A Ctrl-Z ends the text: the lines before it are taken (a CR right before it is settled by it),
// and from the offset returned the next CR or Ctrl-Z is the Ctrl-Z. One in the padding after the
// text is no part of it.
TEST(TallyCompleteLines, EndsAtTheFirstCtrlZ) {
  struct Case {
    const char* name;
    std::string text;
    size_t next;
    int64_t lines;
    std::vector<std::pair<int, int64_t>> counts;  // keyword number, lines holding it
  };
  const std::string long_line = "NODE 1 " + std::string(300, 'x');
  // clang-format off
  const std::vector<Case> cases = {
      {"in the second line", "CALLER\r\nAN\x1aSI\r\nANSI\r\n", 8, 1, {{12, 1}, {14, 0}}},
      {"first byte", "\x1a" "CALLER\r\nANSI\r\n", 0, 0, {{12, 0}}},
      {"right after a CR", "ANSI\r\x1a" "CALLER\r\n", 5, 1, {{14, 1}, {12, 0}}},
      {"in the place of an LF", "ANSI\r\x1a\nCALLER\r\n", 5, 1, {{14, 1}, {12, 0}}},
      {"past a long line's window", "ANSI\r\n" + long_line + "\x1a" "CALLER\r\nANSI\r\n", 6, 1, {{14, 1}, {17, 0}}},
      {"in the line after a long one", long_line + "\r\nRIP \x1a\r\nANSI\r\n", 309, 1, {{17, 1}, {15, 0}}},
      {"after a hundred lines", Lines("CALLER", 100) + "\x1a" + Lines("ANSI", 5), 800, 100, {{12, 100}, {14, 0}}},
      {"none in the text", "CALLER\r\nANSI\r\n", 14, 2, {{12, 1}, {14, 1}}},
  };
  // clang-format on
  for (MatchPath path : SupportedPaths()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(MatchPathName(path)) + ": " + c.name);
      const std::string text = c.text + std::string(kTextPadding, '\x1a');
      KeywordTally tally;
      const size_t next = TallyCompleteLines(path, text.data(), c.text.size(), tally);
      EXPECT_EQ(next, c.next);
      EXPECT_EQ(tally.Lines, c.lines);
      for (auto [k, count] : c.counts) EXPECT_EQ(tally.Counts[static_cast<size_t>(k)], count) << "keyword " << k;
      const size_t end = next + FindLineEnd(path, text.data() + next, c.text.size() - next);
      EXPECT_EQ(end, std::min(c.text.find('\x1a'), c.text.size()));
    }
  }
}

// Text after the end may hold anything: the block buffer keeps old bytes there.
TEST(TallyCompleteLines, NeverLooksPastTheEnd) {
  for (MatchPath path : SupportedPaths()) {
    for (size_t length = 0; length <= 200; ++length) {
      // A CR or a Ctrl-Z, which ends the text, in every byte after it.
      for (char after : {'\r', '\x1a'}) {
        SCOPED_TRACE(std::string(MatchPathName(path)) + " length " + std::to_string(length) +
                     (after == '\r' ? " CR" : " Ctrl-Z"));
        std::string text = std::string(length, '-') + "\r\r\nANSI\r\n" + std::string(kTextPadding, after);
        if (length > 6) text.replace(length - 6, 6, "CALLER");
        KeywordTally tally;
        EXPECT_EQ(TallyCompleteLines(path, text.data(), length, tally), 0u);
        EXPECT_EQ(tally.Lines, 0);
        text.insert(length, "\r");
        EXPECT_EQ(TallyCompleteLines(path, text.data(), length + 1, tally), 0u);
        EXPECT_EQ(TallyCompleteLines(path, text.data(), length + 2, tally), length + 1);
        EXPECT_EQ(tally.Lines, 1);
        EXPECT_EQ(tally.Counts[12], length > 6 && length <= kSearchedColumns ? 1 : 0);
        EXPECT_EQ(tally.Counts[14], 0);
      }
    }
  }
}

}  // namespace
