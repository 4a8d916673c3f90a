// NEON (every arm64 processor has it): each 64 start positions pass the nibble filter
// of the AVX2 path on its first four bytes, sixteen positions to a register, in the same pass that
// finds its CRs; the lanes' results are gathered into bit masks by weighted pairwise sums.
#include "korval/scan/keyword_matcher_paths.h"

#ifdef KORVAL_ARM64

#include <arm_neon.h>

#include "korval/scan/keyword_matcher_line_steps.h"

namespace {

struct NeonFilter {
  uint8x16_t Low[kFilterBytes];
  uint8x16_t High[kFilterBytes];
};

// One block of 16 bytes: the bytes, and per filter byte j the buckets whose byte j is the byte at
// each position. A table look-up gives 0 for an index of 16 or more: the low nibble is masked off
// by hand.
struct NeonBlock {
  uint8x16_t Bytes;
  uint8x16_t Buckets[kFilterBytes];
};

inline NeonBlock MakeNeonBlock(const NeonFilter& filter, const unsigned char* at) {
  NeonBlock block;
  block.Bytes = vld1q_u8(at);
  uint8x16_t low = vandq_u8(block.Bytes, vdupq_n_u8(0x0f));
  uint8x16_t high = vshrq_n_u8(block.Bytes, 4);
  for (int j = 0; j < kFilterBytes; ++j)
    block.Buckets[j] = vandq_u8(vqtbl1q_u8(filter.Low[j], low), vqtbl1q_u8(filter.High[j], high));
  return block;
}

// 0xff at the positions of `here` whose first four bytes pass the filter: byte j of a start lies j
// on, in `next` for the last positions. Each block is looked up once rather than once per j.
inline uint8x16_t NeonCandidates(const NeonBlock& here, const NeonBlock& next) {
  uint8x16_t buckets = here.Buckets[0];
  buckets = vandq_u8(buckets, vextq_u8(here.Buckets[1], next.Buckets[1], 1));
  buckets = vandq_u8(buckets, vextq_u8(here.Buckets[2], next.Buckets[2], 2));
  buckets = vandq_u8(buckets, vextq_u8(here.Buckets[3], next.Buckets[3], 3));
  return vtstq_u8(buckets, buckets);
}

// Bit i of the result for lane i % 16 of register i / 16, each lane 0x00 or 0xff.
inline uint64_t NeonMask(uint8x16_t r0, uint8x16_t r1, uint8x16_t r2, uint8x16_t r3) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  uint8x16_t sum01 = vpaddq_u8(vandq_u8(r0, weights), vandq_u8(r1, weights));
  uint8x16_t sum23 = vpaddq_u8(vandq_u8(r2, weights), vandq_u8(r3, weights));
  uint8x16_t sum = vpaddq_u8(sum01, sum23);
  sum = vpaddq_u8(sum, sum);
  return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}

// Of the 64 start positions from `at`: those whose first four bytes pass the filter, and the CRs.
inline void NeonStride(const NeonFilter& filter, const unsigned char* at, uint64_t& candidates, uint64_t& crs) {
  const uint8x16_t cr = vdupq_n_u8(static_cast<uint8_t>(kCr));
  const NeonBlock b0 = MakeNeonBlock(filter, at);
  const NeonBlock b1 = MakeNeonBlock(filter, at + 16);
  const NeonBlock b2 = MakeNeonBlock(filter, at + 32);
  const NeonBlock b3 = MakeNeonBlock(filter, at + 48);
  const NeonBlock b4 = MakeNeonBlock(filter, at + 64);
  candidates = NeonMask(NeonCandidates(b0, b1), NeonCandidates(b1, b2), NeonCandidates(b2, b3), NeonCandidates(b3, b4));
  crs = NeonMask(vceqq_u8(b0.Bytes, cr), vceqq_u8(b1.Bytes, cr), vceqq_u8(b2.Bytes, cr), vceqq_u8(b3.Bytes, cr));
}

// Notes the keywords of `candidates` (bit i for `at + i`), each in line number walk.Lines plus the
// CRs of `crs` before it (0 for the candidates of one line); only those that end within `window`
// bytes of `at` when `window` is below kNoWindow. The candidates are compared as
// the portable path compares them: three 8-byte words cost no more than the vector loads would.
inline void NoteLineKeywordsNeon(const MatcherTables& tables, StrideTally& walk, KeywordNotes& notes,
                                 const unsigned char* at, uint64_t candidates, uint64_t crs, size_t window) {
  for (; candidates != 0; candidates &= candidates - 1) {
    auto offset = static_cast<unsigned>(__builtin_ctzll(candidates));
    const Pattern& pattern = PatternAt(tables, at + offset);
    bool inside = window == kNoWindow || offset + pattern.Length <= window;
    NoteKeyword(walk, notes, pattern, SameAsPattern(pattern, at + offset) & inside, CandidateLine(walk, offset, crs));
  }
}

// Takes a line with no CR among its first 64 bytes, the masks made at its start; returns where
// the next line starts, the masks left those of the 64 positions after the line's first 64.
inline size_t TakeLongLineNeon(const MatcherTables& tables, const NeonFilter& filter, StrideTally& walk,
                               KeywordNotes& notes, LineWalk& masks, size_t line) {
  const unsigned char* at = walk.Text + line;
  NoteLineKeywordsNeon(tables, walk, notes, at, masks.Candidates, 0, kWindow);
  masks.MasksAt = line + kStride;
  NeonStride(filter, at + kStride, masks.Candidates, masks.Crs);
  const uint64_t end_candidates = masks.Candidates, end_crs = masks.Crs;
  NoteLineKeywordsNeon(tables, walk, notes, at + kStride, WindowEndCandidates(end_candidates, end_crs), 0,
                       kWindow - kStride);
  // No CR among the first 64 bytes: one stands after them, at Limit - 1 at the latest.
  size_t cr = end_crs != 0 ? line + kStride + static_cast<size_t>(__builtin_ctzll(end_crs))
                           : FindCr(walk.Text, line + 2 * kStride, walk.Limit);
  return AfterLineEnd(walk.Text, cr);
}

}  // namespace

// The line walk of TallyCompleteLinesAvx2 and TallyCompleteLinesAvx512, kept a copy (see
// TallyCompleteLinesPortable).
size_t TallyCompleteLinesNeon(const char* text, size_t length, KeywordTally& tally) {
  const MatcherTables& tables = Tables();
  NeonFilter filter;
  for (int j = 0; j < kFilterBytes; ++j) {
    filter.Low[j] = vld1q_u8(tables.LowNibbles[j]);
    filter.High[j] = vld1q_u8(tables.HighNibbles[j]);
  }
  StrideTally stride;
  KeywordNotes notes;
  if (!StartStrideTally(text, length, stride, notes)) return 0;
  LineWalk walk;
  NeonStride(filter, stride.Text, walk.Candidates, walk.Crs);
  size_t line = 0;
  bool short_lines = false;
  while (line < stride.Limit) {
    size_t offset = line - walk.MasksAt;
    uint64_t crs = walk.Crs >> offset;
    if (short_lines) {
      const uint64_t ends = ShortLineCrs(stride, line, crs);
      const auto last = static_cast<size_t>(63 - __builtin_clzll(ends));
      NoteLineKeywordsNeon(tables, stride, notes, stride.Text + line, LineCandidates(walk.Candidates, offset, last),
                           ends, kNoWindow);
      stride.Lines += CountBits(ends) - 1;
      line = AfterLineEnd(stride.Text, line + last);
      if (!MasksHoldLine(walk, line)) {
        // Two calls, not one at a chosen place: a conditional move would make the masks wait for
        // the line end again.
        if (ContinuesMasks(walk, line)) {
          walk.MasksAt += kStride;
          NeonStride(filter, stride.Text + walk.MasksAt, walk.Candidates, walk.Crs);
        } else {
          walk.MasksAt = line;
          NeonStride(filter, stride.Text + line, walk.Candidates, walk.Crs);
        }
      }
      short_lines = ShortLinesAhead(walk, line);
    } else if (crs == 0) {
      if (offset != 0) {
        // Masks made after a run of short lines hold only part of this line.
        walk.MasksAt = line;
        NeonStride(filter, stride.Text + line, walk.Candidates, walk.Crs);
        if (walk.Crs != 0) continue;
      }
      line = TakeLongLineNeon(tables, filter, stride, notes, walk, line);
      if (!MasksHoldLine(walk, line)) {
        walk.MasksAt = line;
        NeonStride(filter, stride.Text + line, walk.Candidates, walk.Crs);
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
          NeonStride(filter, stride.Text + walk.MasksAt, walk.Candidates, walk.Crs);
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
        NeonStride(filter, stride.Text + line, walk.Candidates, walk.Crs);
      } else {
        short_lines = ShortLinesAhead(walk, line);
      }
      // A keyword that ends before the CR ends inside the window: the CR is among the first 64 bytes.
      NoteLineKeywordsNeon(tables, stride, notes, at, candidates, 0, kNoWindow);
    }
    ++stride.Lines;
    CountNotesIfFull(stride, notes);
  }
  stride.LineStart = line;
  return EndStrideTally(stride, notes, tally);
}

#endif  // KORVAL_ARM64
