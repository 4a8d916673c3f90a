/*
 * Chooses which build of the keyword search runs on this processor and passes each call on to it.
 * ChosenMatchPath picks a path, which the caller hands to every later call; nothing is remembered
 * here. TallyLine and FindKeywords are built on TallyCompleteLines, so single lines follow the
 * same matching rules as a whole log.
 */
#include "korval/scan/keyword_matcher.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "korval/scan/keyword_matcher_paths.h"
#include "platform/ascii.h"
#include "platform/environment.h"

namespace {

// Checked on every call, so a path this processor lacks falls back to plain C++ instead of running
// an illegal instruction.
MatchPath RunnablePath(MatchPath path) { return MatchPathSupported(path) ? path : MatchPath::kPortable; }

}  // namespace

std::string_view MatchPathName(MatchPath path) {
  switch (path) {
    case MatchPath::kAvx2: return "avx2";
    case MatchPath::kAvx512: return "avx512";
    case MatchPath::kNeon: return "neon";
    case MatchPath::kPortable: break;
  }
  return "portable";
}

bool MatchPathSupported(MatchPath path) {
  switch (path) {
    case MatchPath::kPortable: return true;
#ifdef KORVAL_X86
    case MatchPath::kAvx2:
      // AVX2 alone is not enough, because that path is compiled for BMI2 and POPCNT too.
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    case MatchPath::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    case MatchPath::kNeon: return false;
#elif defined(KORVAL_ARM64)
    case MatchPath::kNeon: return true;
    default: return false;
#else
    default: return false;
#endif
  }
  return false;
}

MatchPath FastestMatchPath() {
  // The order is the preference: a processor with both AVX-512 and AVX2 gets AVX-512.
  for (MatchPath path : {MatchPath::kAvx512, MatchPath::kAvx2, MatchPath::kNeon}) {
    if (MatchPathSupported(path)) return path;
  }
  return MatchPath::kPortable;
}

MatchPath ChosenMatchPath(Environment& environment) {
  if (std::optional<std::string> name = environment.Variable("KORVAL_MATCH_PATH")) {
    for (MatchPath path : kMatchPaths) {
      // The name must match exactly. "AVX2" in capitals, an unknown name or an unsupported path is
      // passed over without an error.
      if (MatchPathName(path) == *name && MatchPathSupported(path)) return path;
    }
  }
  return FastestMatchPath();
}

size_t TallyCompleteLines(MatchPath path, const char* text, size_t length, KeywordTally& tally) {
  switch (RunnablePath(path)) {
#ifdef KORVAL_X86
    case MatchPath::kAvx512: return avx512::TallyCompleteLines(text, length, tally);
    case MatchPath::kAvx2: return avx2::TallyCompleteLines(text, length, tally);
#endif
#ifdef KORVAL_ARM64
    case MatchPath::kNeon: return neon::TallyCompleteLines(text, length, tally);
#endif
    default: return portable::TallyCompleteLines(text, length, tally);
  }
}

size_t FindLineEnd(MatchPath path, const char* text, size_t length) {
  switch (RunnablePath(path)) {
#ifdef KORVAL_X86
    case MatchPath::kAvx512: return avx512::FindLineEnd(text, length);
    case MatchPath::kAvx2: return avx2::FindLineEnd(text, length);
#endif
#ifdef KORVAL_ARM64
    case MatchPath::kNeon: return neon::FindLineEnd(text, length);
#endif
    default: return portable::FindLineEnd(text, length);
  }
}

void TallyLine(MatchPath path, std::string_view line, KeywordTally& tally) {
  // The searched part, a CR and one more byte make a text of one complete line. A Ctrl-Z, which
  // would end that text, is given as a NUL: neither is a byte of any keyword.
  std::array<char, kSearchedColumns + 2 + kTextPadding> text{};
  size_t window = std::min<size_t>(line.size(), kSearchedColumns);
  for (size_t i = 0; i < window; ++i) text[i] = line[i] == kCtrlZ ? '\0' : line[i];
  text[window] = static_cast<char>(kCr);
  // For a line of 5 characters the CR stands at offset 5 and a NUL at 6, so the length is 7 and
  // the CR has the following byte it needs to complete the line. A CR inside `line` would end it
  // early and count as a line of its own.
  TallyCompleteLines(path, text.data(), window + 2, tally);
}

KeywordSet FindKeywords(MatchPath path, std::string_view line) {
  // The tally starts at zero, so a count other than 0 can only come from this line.
  KeywordTally tally;
  TallyLine(path, line, tally);
  KeywordSet found{};
  // Keywords are numbered from 1, bits from 0: keyword 64 is bit 63 of word 0 and keyword 65 is
  // bit 0 of word 1. The two words have room for 128 keywords.
  for (int k = 1; k <= kKeywordCount; ++k) {
    if (tally.Counts[static_cast<size_t>(k)] != 0)
      found[static_cast<size_t>(k - 1) / 64] |= uint64_t{1} << ((k - 1) % 64);
  }
  return found;
}
