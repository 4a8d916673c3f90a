/*
 * Feeds generated and hand-built input to whole runs on the fixture's in-memory files and compares
 * what comes out with independently derived results. The log test calls RunKorval directly,
 * because it needs the statistics left in RunState, and checks them against a second, simpler line
 * counter. The other tests go through the fixture's Run and look at the exit code, the failure
 * reports and the files left behind. The generators take fixed seeds, so a failing case can be run
 * again on the same bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/site_name.h"
#include "korval/run_korval.h"
#include "korval/scan/keyword_table.h"
#include "korval/testing/korval_fixture.h"
#include "platform/ascii.h"
#include "platform/memory/stop_code.h"
#include "platform/temporary_name.h"

// Whole runs on input no host would write: every byte value in the callers log, endless lines,
// files of nothing but line ends, overlong configuration lines and numbers, short and odd node
// records, control characters in the site name. Each run must end as the rules say, never crash,
// and leave no temporary file.

namespace {

// The counts the scan must reach, found another way than the scanner does: the log up to its
// first Ctrl-Z is cut at every CR; the LF right after a CR belongs to that line end; a last piece
// left empty is no line.
struct ExpectedScan {
  // 64 bits wide, as the test also multiplies it by the number of keywords.
  int64_t Lines = 0;
  // Indexed from 1 like the run's own Counts: element 0 stays unused, and keyword k of the table
  // is counted in element k + 1.
  std::array<int64_t, kKeywordCount + 1> Counts{};
};

// Builds all the pieces in memory before it counts, so read boundaries cannot affect it. For
// example, "A\r\nB\r" gives the pieces "A", "\nB" and "", which count as two lines.
ExpectedScan CountTheLongWay(const std::string& log) {
  ExpectedScan expected;
  // Without a Ctrl-Z, find returns npos and substr keeps the whole log.
  const std::string text = log.substr(0, log.find('\x1a'));
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t cr = text.find('\r', start);
    // The piece after the last CR is stored too, even when it is empty; the counting loop decides
    // whether it is a line.
    pieces.push_back(text.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
    if (cr == std::string::npos) break;
    start = cr + 1;
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string line = pieces[i];
    // Only a piece that follows a CR can lose its LF. An LF at the very start of the log, or a
    // second one in a row, stays as text, so 300,000 LFs alone are one line.
    if (i > 0 && !line.empty() && line[0] == '\n') line.erase(0, 1);
    // Tested after the LF is gone, so a log that ends in CR LF gets no extra line. Empty pieces
    // before the last one do count: 300,000 CRs are 300,000 lines.
    if (i + 1 == pieces.size() && line.empty()) break;
    ++expected.Lines;
    // The LF must be removed before this cut, or it would take up one of the 79 columns. The copy
    // is in upper case so that the search ignores case.
    const std::string window = AsciiUpperCopy(line.substr(0, 79));
    for (size_t k = 0; k < kKeywordTable.size(); ++k) {
      // A keyword counts once for a line however often it occurs there, and one line can count for
      // several keywords.
      if (window.find(kKeywordTable[k]) != std::string::npos) ++expected.Counts[k + 1];
    }
  }
  return expected;
}

// Looks at the whole disk, not just the bulletin directory.
bool HasTemporaryFile(const MemoryFileSystem& files) {
  return std::any_of(files.Files.begin(), files.Files.end(),
                     [](const auto& file) { return IsTemporaryPath(file.first); });
}

// Ctrl-Z ends a DOS text file, so the bytes that are to be read hold none until the last 256.
std::string CtrlZOnlyAtTheEnd(std::string bytes) {
  // The min keeps the end of the range from falling before begin() when the string is shorter than
  // 256 bytes; such a string is left unchanged. Without the replacement, random input would
  // usually end at a Ctrl-Z within its first few hundred bytes and most of it would never be
  // scanned.
  std::replace(bytes.begin(), bytes.end() - std::min<ptrdiff_t>(256, static_cast<ptrdiff_t>(bytes.size())), '\x1a',
               '\x1b');
  return bytes;
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return CtrlZOnlyAtTheEnd(bytes);
}

// Keywords in any case among line ends, NULs, high bytes and noise: a log whose lines hit many
// keywords, at every offset of a read.
std::string KeywordSoup(size_t size, unsigned seed) {
  // The size is a minimum, since the last piece is added whole.
  std::mt19937 random(seed);
  std::string log;
  while (log.size() < size) {
    switch (random() % 8) {
      case 0:
      case 1: {
        std::string keyword(kKeywordTable[random() % kKeywordTable.size()]);
        for (char& c : keyword) {
          // Each letter is lowered by its own draw, so one keyword can come out in mixed case.
          if (random() % 2 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        log += keyword;
        break;
      }
      case 2: log += "\r\n"; break;
      // A lone CR ends a line and a lone LF does not, so this tells the two rules apart.
      case 3: log += random() % 2 ? '\r' : '\n'; break;
      // Runs of 0 to 89 characters push keywords up to and across the 79-column limit.
      case 4: log += std::string(random() % 90, static_cast<char>(random() % 2 ? ' ' : 'x')); break;
      case 5: log += random() % 2 ? '\0' : '\xff'; break;
      default: log += static_cast<char>(random() & 0xFF); break;
    }
  }
  return CtrlZOnlyAtTheEnd(log);
}

std::string EveryByteShuffled(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string log;
  while (log.size() < size) {
    // Each block of 256 bytes is a permutation of all the values. With a size that is a multiple
    // of 256, the bytes CtrlZOnlyAtTheEnd spares are exactly the last block, so the log keeps one
    // Ctrl-Z, somewhere in that block.
    std::string values(256, '\0');
    for (int b = 0; b < 256; ++b) values[static_cast<size_t>(b)] = static_cast<char>(b);
    std::shuffle(values.begin(), values.end(), random);
    log += values;
  }
  return CtrlZOnlyAtTheEnd(log);
}

TEST(RunKorval, CallersLogOfAnyBytesIsCountedByTheDosLineRules) {
  struct Case {
    std::string name;
    std::string log;
    size_t read_chunk;
  };
  // In the first line CALLER fills columns 74 to 79 and lies wholly inside the window; in the
  // second it ends in column 80, so the window holds only CALLE.
  const std::string window_edge = std::string(73, 'x') + "CALLER\r\n" + std::string(74, 'x') + "CALLER\r\n";
  // clang-format off
  const std::vector<Case> cases = {
      {"every byte value, shuffled", EveryByteShuffled(1 << 20, 1), static_cast<size_t>(-1)},
      {"every byte value, small reads", EveryByteShuffled(1 << 16, 2), 1},
      {"random bytes", RandomBytes(1 << 20, 3), 4093},
      {"keywords among every kind of byte", KeywordSoup(1 << 20, 4), static_cast<size_t>(-1)},
      {"keywords among every kind of byte, odd reads", KeywordSoup(1 << 19, 5), 4093},
      {"keywords, one byte a read", KeywordSoup(1 << 14, 6), 1},
      {"only CRs", std::string(300000, '\r'), static_cast<size_t>(-1)},
      {"only LFs", std::string(300000, '\n'), static_cast<size_t>(-1)},
      {"only CR LF pairs", [] {
         std::string pairs;
         // Odd-sized reads of 4093 bytes make some reads end between a CR and its LF, which must
         // still be one line end.
         for (int i = 0; i < 100000; ++i) pairs += "\r\n";
         return pairs;
       }(), 4093},
      {"only Ctrl-Z", std::string(100000, '\x1a'), static_cast<size_t>(-1)},
      {"only NULs", std::string(1 << 20, '\0'), static_cast<size_t>(-1)},
      {"Ctrl-Z hides what follows", "CALLER\r\n\x1a" + KeywordSoup(1 << 16, 7), static_cast<size_t>(-1)},
      {"the 79th column is the last searched", window_edge, static_cast<size_t>(-1)},
      {"no line end at all", std::string(1 << 20, 'A') + "CALLER", 65536},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture fixture;
    fixture.Files.Files["/logs/Callers.Log"] = c.log;
    fixture.Files.ReadChunk = c.read_chunk;
    RunState state;
    // A stop is turned into a value here, so that one stopped case is reported and the remaining
    // cases still run.
    if (std::optional<int> stop = StopCode([&] { RunKorval(fixture.Seams, state); })) {
      ADD_FAILURE() << "the run stopped with " << *stop;
      continue;
    }
    const ExpectedScan expected = CountTheLongWay(c.log);
    EXPECT_EQ(state.Stats.LineCount, expected.Lines);
    for (int k = 1; k <= kKeywordCount; ++k) {
      if (k == kKeywordLocalLogOn) continue;  // the local-logon switch is Y: counted as found
      // Counts starts at 1 and kKeywordTable at 0, so the name printed for a failure is at k - 1.
      EXPECT_EQ(state.Stats.Counts[static_cast<size_t>(k)], expected.Counts[static_cast<size_t>(k)])
          << kKeywordTable[static_cast<size_t>(k - 1)];
    }
    EXPECT_EQ(state.Stats.Counts[kKeywordLocalLogOn], expected.Counts[kKeywordLocalLogOn]);
    const std::string label = " \xfe Please Hold... Scanning Line Number: ";
    // A log without lines leaves the label with no number, and the expected row then drops the
    // label's trailing blank.
    EXPECT_EQ(fixture.Row(7),
              expected.Lines > 0 ? label + std::to_string(expected.Lines) : label.substr(0, label.size() - 1));
    // Every line is charged with every keyword, whether found or not, so the figure depends on the
    // line count alone.
    EXPECT_EQ(fixture.Row(8),
              " \xfe There Were " + std::to_string(expected.Lines * kKeywordCount) + " Calculations Made!");
    EXPECT_EQ(fixture.Files.Files.count("/bulletins/MODEM.BBS"), 1u);
    EXPECT_FALSE(HasTemporaryFile(fixture.Files));
  }
}

// Each case changes one thing in the fixture's working setup, so the exit code and report come
// from that change.
TEST(RunKorvalProgram, HostileConfigurationAndNodeFiles) {
  using namespace std::string_literals;
  // The s suffix is needed for texts with a NUL inside: a plain literal converted to std::string
  // would end at the NUL.
  struct Case {
    std::string name;
    std::function<void(KorvalFixture&)> arrange;
    int exit_code;
    std::string report;                  // the failure report, "" for none
    std::vector<std::string> bulletins;  // files the run leaves in /bulletins
  };
  // As long as the longest line that is kept, so this name must come through uncut.
  const std::string long_name(255, 'M');
  const std::vector<std::string> usual = {"DOORS.BBS",   "DOORS.CLR",   "GENERAL.BBS", "GENERAL.CLR",
                                          "MESSAGE.BBS", "MESSAGE.CLR", "MODEM.BBS",   "MODEM.CLR"};
  // clang-format off
  const std::vector<Case> cases = {
      {"KORVAL.CFG lines of 100,000 characters keep their first 255",
       [&](KorvalFixture& f) {
         // Each overlong line is 100,000 characters. The lower-case m's begin right after the
         // 255th character, so one kept too many would show in the file name. DOORS is followed by
         // blanks, and the 250 inside the limit become part of its file name.
         f.Files.Files["/bbs/KORVAL.CFG"] = "Y" + std::string(99999, 'y') + "\r\n" + long_name +
                                           std::string(100000 - 255, 'm') + "\r\nGENERAL\r\nMESSAGE\r\nDOORS" +
                                           std::string(99995, ' ') + "\r\n";
       },
       0, "", {std::string("DOORS") + std::string(250, ' ') + ".BBS", std::string("DOORS") + std::string(250, ' ') + ".CLR",
               "GENERAL.BBS", "GENERAL.CLR", "MESSAGE.BBS", "MESSAGE.CLR", long_name + ".BBS", long_name + ".CLR"}},
      {"a NUL in a configured name names no file",
       [](KorvalFixture& f) { f.Files.Files["/bbs/KORVAL.CFG"] = "Y\r\nMOD\0EM\r\nGENERAL\r\nMESSAGE\r\nDOORS\r\n"s; },
       3, "I/O error 3 (path not found) creating /bulletins/MOD\0EM.BBS"s, {}},
      {"STATCOL.CFG number of 2 to the 64th plus 1",
       [](KorvalFixture& f) { f.Files.Files["/bbs/STATCOL.CFG"] = "1\r\n18446744073709551617\r\n"; }, 106,
       "I/O error 106 (invalid numeric format) reading STATCOL.CFG", {}},
      {"STATCOL.CFG number of 100,000 digits",
       [](KorvalFixture& f) { f.Files.Files["/bbs/STATCOL.CFG"] = std::string(100000, '7') + "\r\n"; }, 106,
       "I/O error 106 (invalid numeric format) reading STATCOL.CFG", {}},
      {"STATCOL.CFG word of 100,000 letters",
       [](KorvalFixture& f) { f.Files.Files["/bbs/STATCOL.CFG"] = "1\r\n2\r\n" + std::string(100000, 'z'); }, 106,
       "I/O error 106 (invalid numeric format) reading STATCOL.CFG", {}},
      {"STATCOL.CFG of the largest 64-bit numbers",
       [](KorvalFixture& f) {
         // Both ends of the signed 64-bit range and a number with a plus sign must be accepted;
         // the larger number two cases above must be refused.
         f.Files.Files["/bbs/STATCOL.CFG"] = "9223372036854775807\r\n-9223372036854775808\r\n+15\r\n";
       },
       0, "", usual},
      {"SFNODE.DAT of 511 bytes",
       [](KorvalFixture& f) { f.Files.Files["/host/SFNODE.DAT"].resize(511); }, 100,
       "I/O error 100 (read beyond end of file) reading SFNODE.DAT", {}},
      {"SFNODE.DAT of 512 bytes read in pieces",
       [](KorvalFixture& f) { f.Files.ReadChunk = 7; }, 0, "", usual},
      {"SFNODE.DAT longer than a record",
       [](KorvalFixture& f) { f.Files.Files["/host/SFNODE.DAT"] += std::string(1000, '\xff'); }, 0, "", usual},
      {"SFNODE.DAT lengths of 255 run over the record's other texts",
       [](KorvalFixture& f) {
         // Bytes 18 and 47 are length bytes. A text of 255 from byte 19 takes the 28 slashes up to
         // byte 46, then the second length byte itself, then 226 more slashes: 28 + 1 + 226 = 255,
         // which is the directory in the expected report.
         std::string record(512, '/');
         // clang-format on
         record[18] = '\xff';
         record[47] = '\xff';
         f.Files.Files["/host/SFNODE.DAT"] = record;
       },
       3,
       "I/O error 3 (path not found) opening " + std::string(28, '/') + "\xff" + std::string(226, '/') + "Callers.Log",
       {}},
      {"SFNODE.DAT directories of NUL bytes",
       [](KorvalFixture& f) {
         // The same lengths over NULs: the report must carry all 255 bytes and not stop at the
         // first NUL.
         std::string record(512, '\0');
         record[18] = '\xff';
         record[47] = '\xff';
         f.Files.Files["/host/SFNODE.DAT"] = record;
       },
       3,
       "I/O error 3 (path not found) opening " + std::string(28, '\0') + "\xff" + std::string(226, '\0') +
           "Callers.Log",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture fixture;
    c.arrange(fixture);
    EXPECT_EQ(fixture.Run(), c.exit_code);
    if (c.report.empty()) {
      EXPECT_TRUE(fixture.Console.Reports.empty());
    } else {
      // ASSERT, because the next line indexes the first report.
      ASSERT_EQ(fixture.Console.Reports.size(), 1u);
      EXPECT_EQ(fixture.Console.Reports[0], c.report);
    }
    std::vector<std::string> bulletins;
    for (const auto& [path, content] : fixture.Files.Files) {
      // 11 is the length of "/bulletins/". The files are kept in a map ordered by path, so the
      // names arrive sorted and the expected lists must be sorted too. A case that stops expects
      // an empty list: no bulletin was begun and left.
      if (path.starts_with("/bulletins/")) bulletins.push_back(path.substr(11));
    }
    EXPECT_EQ(bulletins, c.bulletins);
    EXPECT_FALSE(HasTemporaryFile(fixture.Files));
    EXPECT_EQ(fixture.Console.Finishes, 1);
  }
}

TEST(RunKorvalProgram, ControlCharactersInTheSiteNameReachNoBulletinAsControls) {
  // The name mixes an escape sequence, a bell, a tab, a DEL and a two-byte UTF-8 letter. The
  // literals are split so that a following letter such as C is not read as another hex digit.
  KorvalFixture fixture;
  // clang-format off
  fixture.Environment.Variables.push_back({"KORVAL_SITENAME", "A\x1b[31mB\x07" "C\tD\x7f" "E\xc3\xa9"});
  // clang-format on
  ASSERT_EQ(fixture.Run(), 0);
  // Each control character became "?"; "é" is its code page 437 byte.
  const std::string shown = FitSiteName("A?[31mB?C?D?E\x82");
  // Checks each bulletin in both its forms, plain and coloured.
  for (const char* name : {"MODEM", "GENERAL", "MESSAGE", "DOORS"}) {
    SCOPED_TRACE(name);
    const std::string& plain = fixture.Files.Files.at(std::string("/bulletins/") + name + ".BBS");
    const std::string& ansi = fixture.Files.Files.at(std::string("/bulletins/") + name + ".CLR");
    EXPECT_NE(plain.find("BBS STATISTICS FOR:  " + shown), std::string::npos);
    EXPECT_NE(ansi.find(shown), std::string::npos);
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    EXPECT_EQ(plain.find('\x07'), std::string::npos);
    // The coloured form may hold escape sequences of its own, so only the sequence from the name
    // is searched for, while the plain form must hold no escape byte.
    EXPECT_EQ(ansi.find("\x1b[31m"), std::string::npos);
  }
}

}  // namespace
