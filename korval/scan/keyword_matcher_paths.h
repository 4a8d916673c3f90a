#pragma once

// The matcher's paths, each in a namespace and a file of its own, for the dispatch in
// keyword_matcher.cpp: each path's TallyCompleteLines and FindLineEnd do what the ones of
// keyword_matcher.h promise. A vector path exists only where its processor does.

#include <cstddef>

#include "korval/scan/keyword_matcher.h"

#if defined(__x86_64__) || defined(__i386__)
#define KORVAL_X86 1
#endif
#if defined(__aarch64__)
#define KORVAL_ARM64 1
#endif

namespace portable {
size_t TallyCompleteLines(const char* text, size_t length, KeywordTally& tally);
size_t FindLineEnd(const char* text, size_t length);
}  // namespace portable
#ifdef KORVAL_X86
namespace avx2 {
size_t TallyCompleteLines(const char* text, size_t length, KeywordTally& tally);
size_t FindLineEnd(const char* text, size_t length);
}  // namespace avx2
namespace avx512 {
size_t TallyCompleteLines(const char* text, size_t length, KeywordTally& tally);
size_t FindLineEnd(const char* text, size_t length);
}  // namespace avx512
#endif
#ifdef KORVAL_ARM64
namespace neon {
size_t TallyCompleteLines(const char* text, size_t length, KeywordTally& tally);
size_t FindLineEnd(const char* text, size_t length);
}  // namespace neon
#endif
