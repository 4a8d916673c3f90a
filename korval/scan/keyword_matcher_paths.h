#pragma once

// The matcher's paths, each in a file of its own, for the dispatch in keyword_matcher.cpp: each
// takes the lines of `text` as TallyCompleteLines promises. A vector path exists only where its
// processor does.

#include <cstddef>

#include "korval/scan/keyword_matcher.h"

#if defined(__x86_64__) || defined(__i386__)
#define KORVAL_X86 1
#endif
#if defined(__aarch64__)
#define KORVAL_ARM64 1
#endif

size_t TallyCompleteLinesPortable(const char* text, size_t length, KeywordTally& tally);
#ifdef KORVAL_X86
size_t TallyCompleteLinesAvx2(const char* text, size_t length, KeywordTally& tally);
size_t TallyCompleteLinesAvx512(const char* text, size_t length, KeywordTally& tally);
#endif
#ifdef KORVAL_ARM64
size_t TallyCompleteLinesNeon(const char* text, size_t length, KeywordTally& tally);
#endif
