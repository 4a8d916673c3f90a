#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "korval/scan/stat_table.h"

class Environment;

// Only this many characters at the start of each line are searched.
constexpr int kSearchedColumns = 79;

// How the keyword search runs: plain C++ that is right on every machine, or on the vector units
// that the processor reports at run time (x86), or on NEON (every arm64 processor). Every path
// finds exactly the same keywords.
enum class MatchPath { kPortable, kAvx2, kAvx512, kNeon };
constexpr std::array<MatchPath, 4> kMatchPaths = {MatchPath::kPortable, MatchPath::kAvx2, MatchPath::kAvx512,
                                                  MatchPath::kNeon};

// "portable", "avx2", "avx512" or "neon".
std::string_view MatchPathName(MatchPath path);
// True when this processor (and its operating system) can run the path.
bool MatchPathSupported(MatchPath path);
// The fastest path this processor supports.
MatchPath FastestMatchPath();
// The path the variable KORVAL_MATCH_PATH names ("portable", "avx2", "avx512", "neon") when this processor
// supports it, else the fastest: the slower paths can be run and measured on a fast machine.
MatchPath ChosenMatchPath(Environment& environment);

// Bit k-1 (word (k-1)/64) stands for keyword number k.
using KeywordSet = std::array<uint64_t, 2>;

// Lines taken so far and, per keyword number, how many of them hold that keyword.
struct KeywordTally {
  int64_t Lines = 0;
  std::array<int64_t, kKeywordCount + 1> Counts{};
};

// Bytes after the end of the text given to TallyCompleteLines that it may read; what stands there
// never changes a result.
constexpr size_t kTextPadding = 256;

// Takes the lines of text that starts at the start of a line: a line ends at a CR and
// an LF directly after that CR belongs to its end. A line is taken only when at least one byte
// follows its CR, so that the LF question is settled; each taken line raises Lines and the count
// of every keyword in its first 79 characters, ignoring the case of a to z. A Ctrl-Z ends the
// text: only the lines before the first one are taken (it settles a CR right before it). Returns
// the offset of the first line not taken: from there, the first CR or Ctrl-Z (FindLineEnd) ends
// that line, or the text.
size_t TallyCompleteLines(MatchPath path, const char* text, size_t length, KeywordTally& tally);

// The offset of the first CR or Ctrl-Z among the `length` bytes at `text`, `length` when there is
// none: where a line ends, or the log. Reads up to kTextPadding bytes after them.
size_t FindLineEnd(MatchPath path, const char* text, size_t length);

// Takes one line, given without its line end (only its first 79 characters are searched; a
// Ctrl-Z among them is a byte like any other here).
void TallyLine(MatchPath path, std::string_view line, KeywordTally& tally);

// The keywords that occur in the first 79 characters of `line`, ignoring the case of a to z.
KeywordSet FindKeywords(MatchPath path, std::string_view line);
