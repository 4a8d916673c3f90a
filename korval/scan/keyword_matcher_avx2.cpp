// AVX2 with BMI2: each stride of 64 start positions passes a filter on its first four bytes
// (nibble tables, eight buckets of keyword beginnings) in the same pass that finds its CRs.
#include "korval/scan/keyword_matcher_paths.h"

#ifdef KORVAL_X86

#include <immintrin.h>

#include "korval/scan/keyword_matcher_line_steps.h"

#define KORVAL_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace {

struct Avx2Filter {
  __m256i Low[kFilterBytes];
  __m256i High[kFilterBytes];
  __m256i Nibble;
  __m256i Cr;
};

KORVAL_AVX2 inline Avx2Filter MakeAvx2Filter(const MatcherTables& tables) {
  Avx2Filter filter;
  for (int j = 0; j < kFilterBytes; ++j) {
    filter.Low[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.LowNibbles[j]));
    filter.High[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.HighNibbles[j]));
  }
  filter.Nibble = _mm256_set1_epi8(0x0f);
  filter.Cr = _mm256_set1_epi8(static_cast<char>(kCr));
  return filter;
}

// The shuffle takes the low nibble of each byte as is and gives 0 for a byte above 127, which
// begins no keyword: only the high nibbles need a mask.
KORVAL_AVX2 inline __m256i Avx2Buckets(const Avx2Filter& filter, int j, __m256i bytes) {
  __m256i low = _mm256_shuffle_epi8(filter.Low[j], bytes);
  __m256i high = _mm256_shuffle_epi8(filter.High[j], _mm256_and_si256(_mm256_srli_epi16(bytes, 4), filter.Nibble));
  return _mm256_and_si256(low, high);
}

// Of the 32 start positions from `at`: those whose first four bytes pass the filter, and the CRs.
KORVAL_AVX2 inline void Avx2Half(const Avx2Filter& filter, const unsigned char* at, uint32_t& candidates,
                                 uint32_t& crs) {
  __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  __m256i buckets = Avx2Buckets(filter, 0, first);
  for (int j = 1; j < kFilterBytes; ++j) {
    __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + j));
    buckets = _mm256_and_si256(buckets, Avx2Buckets(filter, j, next));
  }
  candidates = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(buckets, _mm256_setzero_si256())));
  crs = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, filter.Cr)));
}

// The same for the 64 start positions from `at`.
KORVAL_AVX2 inline void Avx2Stride(const Avx2Filter& filter, const unsigned char* at, uint64_t& candidates,
                                   uint64_t& crs) {
  uint32_t low_candidates, low_crs, high_candidates, high_crs;
  Avx2Half(filter, at, low_candidates, low_crs);
  Avx2Half(filter, at + 32, high_candidates, high_crs);
  candidates = low_candidates | uint64_t{high_candidates} << 32;
  crs = low_crs | uint64_t{high_crs} << 32;
}

// SameAsPattern with one compare of 32 bytes.
KORVAL_AVX2 inline bool SameAsPatternAvx2(const Pattern& pattern, const unsigned char* at) {
  __m256i text = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern.Fold)));
  __m256i keyword = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern.Text));
  auto same = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(text, keyword)));
  return (~same & pattern.LengthMask) == 0;
}

// Notes the keywords of `candidates` (bit i for `at + i`), each in line number walk.Lines plus the
// CRs of `crs` before it (0 for the candidates of one line); only those that end within `window`
// bytes of `at` when `window` is below kNoWindow.
KORVAL_AVX2 inline void NoteLineKeywordsAvx2(const MatcherTables& tables, StrideTally& walk, KeywordNotes& notes,
                                             const unsigned char* at, uint64_t candidates, uint64_t crs,
                                             size_t window) {
  for (; candidates != 0; candidates &= candidates - 1) {
    auto offset = static_cast<unsigned>(__builtin_ctzll(candidates));
    const Pattern& pattern = PatternAt(tables, at + offset);
    bool inside = window == kNoWindow || offset + pattern.Length <= window;
    NoteKeyword(walk, notes, pattern, SameAsPatternAvx2(pattern, at + offset) & inside,
                CandidateLine(walk, offset, crs));
  }
}

// Takes a line with no CR among its first 64 bytes, the masks made at its start; returns where
// the next line starts, the masks left those of the 64 positions after the line's first 64.
KORVAL_AVX2 inline size_t TakeLongLineAvx2(const MatcherTables& tables, const Avx2Filter& filter, StrideTally& walk,
                                           KeywordNotes& notes, LineWalk& masks, size_t line) {
  const unsigned char* at = walk.Text + line;
  NoteLineKeywordsAvx2(tables, walk, notes, at, masks.Candidates, 0, kWindow);
  masks.MasksAt = line + kStride;
  Avx2Stride(filter, at + kStride, masks.Candidates, masks.Crs);
  const uint64_t end_candidates = masks.Candidates, end_crs = masks.Crs;
  NoteLineKeywordsAvx2(tables, walk, notes, at + kStride, WindowEndCandidates(end_candidates, end_crs), 0,
                       kWindow - kStride);
  // No CR among the first 64 bytes: one stands after them, at Limit - 1 at the latest.
  size_t cr = end_crs != 0 ? line + kStride + static_cast<size_t>(__builtin_ctzll(end_crs))
                           : FindCr(walk.Text, line + 2 * kStride, walk.Limit);
  return AfterLineEnd(walk.Text, cr);
}

}  // namespace

// The line walk of TallyCompleteLinesAvx512 and TallyCompleteLinesNeon, kept a copy (see
// TallyCompleteLinesPortable).
KORVAL_AVX2 size_t TallyCompleteLinesAvx2(const char* text, size_t length, KeywordTally& tally) {
  const MatcherTables& tables = Tables();
  const Avx2Filter filter = MakeAvx2Filter(tables);
  StrideTally stride;
  KeywordNotes notes;
  if (!StartStrideTally(text, length, stride, notes)) return 0;
  LineWalk walk;
  Avx2Stride(filter, stride.Text, walk.Candidates, walk.Crs);
  size_t line = 0;
  bool short_lines = false;
  while (line < stride.Limit) {
    size_t offset = line - walk.MasksAt;
    uint64_t crs = walk.Crs >> offset;
    if (short_lines) {
      const uint64_t ends = ShortLineCrs(stride, line, crs);
      const auto last = static_cast<size_t>(63 - __builtin_clzll(ends));
      NoteLineKeywordsAvx2(tables, stride, notes, stride.Text + line, LineCandidates(walk.Candidates, offset, last),
                           ends, kNoWindow);
      stride.Lines += CountBits(ends) - 1;
      line = AfterLineEnd(stride.Text, line + last);
      if (!MasksHoldLine(walk, line)) {
        // Two calls, not one at a chosen place: a conditional move would make the masks wait for
        // the line end again.
        if (ContinuesMasks(walk, line)) {
          walk.MasksAt += kStride;
          Avx2Stride(filter, stride.Text + walk.MasksAt, walk.Candidates, walk.Crs);
        } else {
          walk.MasksAt = line;
          Avx2Stride(filter, stride.Text + line, walk.Candidates, walk.Crs);
        }
      }
      short_lines = ShortLinesAhead(walk, line);
    } else if (crs == 0) {
      if (offset != 0) {
        // Masks made after a run of short lines hold only part of this line.
        walk.MasksAt = line;
        Avx2Stride(filter, stride.Text + line, walk.Candidates, walk.Crs);
        if (walk.Crs != 0) continue;
      }
      line = TakeLongLineAvx2(tables, filter, stride, notes, walk, line);
      if (!MasksHoldLine(walk, line)) {
        walk.MasksAt = line;
        Avx2Stride(filter, stride.Text + line, walk.Candidates, walk.Crs);
      }
    } else {
      auto cr = static_cast<size_t>(__builtin_ctzll(crs));
      uint64_t candidates = LineCandidates(walk.Candidates, offset, cr);
      const unsigned char* at = stride.Text + line;
      if (candidates == 0) {
        // This line and the next ones up to the next candidate hold no keyword.
        uint64_t ends = CrsBeforeCandidates(stride, line, crs, walk.Candidates >> offset);
        cr = 63 - static_cast<size_t>(__builtin_clzll(ends));
        stride.Lines += CountBits(ends) - 1;
        line = AfterLineEnd(stride.Text, line + cr);
        if (!MasksHoldLine(walk, line) && ContinuesMasks(walk, line)) {
          walk.MasksAt += kStride;
          Avx2Stride(filter, stride.Text + walk.MasksAt, walk.Candidates, walk.Crs);
          ++stride.Lines;
          continue;
        }
      } else {
        line = AfterLineEnd(stride.Text, line + cr);
      }
      // The masks of the next line are made before this one's candidates are taken: the end of
      // that loop is often guessed wrong, and the work made before it is not lost then.
      if (!MasksHoldLine(walk, line)) {
        walk.MasksAt = line;
        Avx2Stride(filter, stride.Text + line, walk.Candidates, walk.Crs);
      } else {
        short_lines = ShortLinesAhead(walk, line);
      }
      // A keyword that ends before the CR ends inside the window: the CR is among the first 64 bytes.
      NoteLineKeywordsAvx2(tables, stride, notes, at, candidates, 0, kNoWindow);
    }
    ++stride.Lines;
    CountNotesIfFull(stride, notes);
  }
  stride.LineStart = line;
  return EndStrideTally(stride, notes, tally);
}

#endif  // KORVAL_X86
