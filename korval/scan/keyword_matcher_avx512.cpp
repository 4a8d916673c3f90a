// AVX-512 with VBMI: each stride of 64 start positions is one vector; the filter looks up each of
// the first four bytes in a 128-entry table of buckets, in the same pass that finds the CRs.
#include "korval/scan/keyword_matcher_paths.h"

#ifdef KORVAL_X86

#include <immintrin.h>

#include "korval/scan/keyword_matcher_line_steps.h"

#define KORVAL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi,bmi2,popcnt")))

namespace {

struct Avx512Filter {
  __m512i Low[kFilterBytes];
  __m512i High[kFilterBytes];
  __m512i FifthLow;
  __m512i FifthHigh;
  __m512i Cr;
};

// Of the 64 start positions from `at`: those whose first four bytes pass the filter, and the CRs.
KORVAL_AVX512 inline void Avx512Stride(const Avx512Filter& filter, const unsigned char* at, uint64_t& candidates,
                                       uint64_t& crs) {
  __m512i first = _mm512_loadu_si512(at);
  __m512i b0 = _mm512_permutex2var_epi8(filter.Low[0], first, filter.High[0]);
  __m512i b1 = _mm512_permutex2var_epi8(filter.Low[1], _mm512_loadu_si512(at + 1), filter.High[1]);
  __m512i b2 = _mm512_permutex2var_epi8(filter.Low[2], _mm512_loadu_si512(at + 2), filter.High[2]);
  __m512i b3 = _mm512_permutex2var_epi8(filter.Low[3], _mm512_loadu_si512(at + 3), filter.High[3]);
  __m512i b4 = _mm512_permutex2var_epi8(filter.FifthLow, _mm512_loadu_si512(at + 4), filter.FifthHigh);
  __m512i buckets = _mm512_ternarylogic_epi64(_mm512_ternarylogic_epi64(b0, b1, b2, 0x80), b3, b4, 0x80);
  candidates = _cvtmask64_u64(_mm512_test_epi8_mask(buckets, buckets));
  crs = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(first, filter.Cr));
}

// SameAsPattern with one masked compare of 32 bytes.
KORVAL_AVX512 inline bool SameAsPatternAvx512(const Pattern& pattern, const unsigned char* at) {
  __m256i text = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern.Fold)));
  __m256i keyword = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern.Text));
  __mmask32 differ = _mm256_mask_cmpneq_epu8_mask(_cvtu32_mask32(pattern.LengthMask), text, keyword);
  return _cvtmask32_u32(differ) == 0;
}

// Notes the keywords of `candidates` (bit i for `at + i`), each in line number walk.Lines plus the
// CRs of `crs` before it (0 for the candidates of one line); only those that end within `window`
// bytes of `at` when `window` is below kNoWindow.
KORVAL_AVX512 inline void NoteLineKeywordsAvx512(const MatcherTables& tables, StrideTally& walk, KeywordNotes& notes,
                                                 const unsigned char* at, uint64_t candidates, uint64_t crs,
                                                 size_t window) {
  for (; candidates != 0; candidates &= candidates - 1) {
    auto offset = static_cast<unsigned>(__builtin_ctzll(candidates));
    const Pattern& pattern = PatternAt(tables, at + offset);
    bool inside = window == kNoWindow || offset + pattern.Length <= window;
    NoteKeyword(walk, notes, pattern, SameAsPatternAvx512(pattern, at + offset) & inside,
                CandidateLine(walk, offset, crs));
  }
}

// Takes a line with no CR among its first 64 bytes, the masks made at its start; returns where
// the next line starts, the masks left those of the 64 positions after the line's first 64.
KORVAL_AVX512 inline size_t TakeLongLineAvx512(const MatcherTables& tables, const Avx512Filter& filter,
                                               StrideTally& walk, KeywordNotes& notes, LineWalk& masks, size_t line) {
  const unsigned char* at = walk.Text + line;
  NoteLineKeywordsAvx512(tables, walk, notes, at, masks.Candidates, 0, kWindow);
  masks.MasksAt = line + kStride;
  Avx512Stride(filter, at + kStride, masks.Candidates, masks.Crs);
  const uint64_t end_candidates = masks.Candidates, end_crs = masks.Crs;
  NoteLineKeywordsAvx512(tables, walk, notes, at + kStride, WindowEndCandidates(end_candidates, end_crs), 0,
                         kWindow - kStride);
  // No CR among the first 64 bytes: one stands after them, at Limit - 1 at the latest.
  size_t cr = end_crs != 0 ? line + kStride + static_cast<size_t>(__builtin_ctzll(end_crs))
                           : FindCr(walk.Text, line + 2 * kStride, walk.Limit);
  return AfterLineEnd(walk.Text, cr);
}

}  // namespace

// The line walk of TallyCompleteLinesAvx2 and TallyCompleteLinesNeon, kept a copy (see
// TallyCompleteLinesPortable).
KORVAL_AVX512 size_t TallyCompleteLinesAvx512(const char* text, size_t length, KeywordTally& tally) {
  const MatcherTables& tables = Tables();
  Avx512Filter filter;
  for (int j = 0; j < kFilterBytes; ++j) {
    filter.Low[j] = _mm512_load_si512(tables.Bytes[j]);
    filter.High[j] = _mm512_load_si512(tables.Bytes[j] + 64);
  }
  filter.FifthLow = _mm512_load_si512(tables.FifthBytes);
  filter.FifthHigh = _mm512_load_si512(tables.FifthBytes + 64);
  filter.Cr = _mm512_set1_epi8(static_cast<char>(kCr));
  StrideTally stride;
  KeywordNotes notes;
  if (!StartStrideTally(text, length, stride, notes)) return 0;
  LineWalk walk;
  Avx512Stride(filter, stride.Text, walk.Candidates, walk.Crs);
  size_t line = 0;
  bool short_lines = false;
  while (line < stride.Limit) {
    size_t offset = line - walk.MasksAt;
    uint64_t crs = walk.Crs >> offset;
    if (short_lines) {
      const uint64_t ends = ShortLineCrs(stride, line, crs);
      const auto last = static_cast<size_t>(63 - __builtin_clzll(ends));
      NoteLineKeywordsAvx512(tables, stride, notes, stride.Text + line, LineCandidates(walk.Candidates, offset, last),
                             ends, kNoWindow);
      stride.Lines += CountBits(ends) - 1;
      line = AfterLineEnd(stride.Text, line + last);
      if (!MasksHoldLine(walk, line)) {
        // Two calls, not one at a chosen place: a conditional move would make the masks wait for
        // the line end again.
        if (ContinuesMasks(walk, line)) {
          walk.MasksAt += kStride;
          Avx512Stride(filter, stride.Text + walk.MasksAt, walk.Candidates, walk.Crs);
        } else {
          walk.MasksAt = line;
          Avx512Stride(filter, stride.Text + line, walk.Candidates, walk.Crs);
        }
      }
      short_lines = ShortLinesAhead(walk, line);
    } else if (crs == 0) {
      if (offset != 0) {
        // Masks made after a run of short lines hold only part of this line.
        walk.MasksAt = line;
        Avx512Stride(filter, stride.Text + line, walk.Candidates, walk.Crs);
        if (walk.Crs != 0) continue;
      }
      line = TakeLongLineAvx512(tables, filter, stride, notes, walk, line);
      if (!MasksHoldLine(walk, line)) {
        walk.MasksAt = line;
        Avx512Stride(filter, stride.Text + line, walk.Candidates, walk.Crs);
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
          Avx512Stride(filter, stride.Text + walk.MasksAt, walk.Candidates, walk.Crs);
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
        Avx512Stride(filter, stride.Text + line, walk.Candidates, walk.Crs);
      } else {
        short_lines = ShortLinesAhead(walk, line);
      }
      // A keyword that ends before the CR ends inside the window: the CR is among the first 64 bytes.
      NoteLineKeywordsAvx512(tables, stride, notes, at, candidates, 0, kNoWindow);
    }
    ++stride.Lines;
    CountNotesIfFull(stride, notes);
  }
  stride.LineStart = line;
  return EndStrideTally(stride, notes, tally);
}

#endif  // KORVAL_X86
