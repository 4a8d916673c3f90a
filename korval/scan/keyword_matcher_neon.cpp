// NEON (every arm64 processor has it): each stride of 64 start positions passes the nibble filter
// of the AVX2 path on its first four bytes, sixteen positions to a register, in the same pass that
// finds its CRs; the lanes' results are gathered into bit masks by weighted pairwise sums.
#include "korval/scan/keyword_matcher_internal.h"

#ifdef KORVAL_ARM64

#include <arm_neon.h>

namespace {

struct NeonFilter {
  uint8x16_t Low[kFilterBytes];
  uint8x16_t High[kFilterBytes];
};

// The low nibble is masked off by hand: a table look-up gives 0 for an index of 16 or more.
inline uint8x16_t NeonBuckets(const NeonFilter& filter, int j, uint8x16_t bytes) {
  uint8x16_t low = vqtbl1q_u8(filter.Low[j], vandq_u8(bytes, vdupq_n_u8(0x0f)));
  uint8x16_t high = vqtbl1q_u8(filter.High[j], vshrq_n_u8(bytes, 4));
  return vandq_u8(low, high);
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

// Of the 16 start positions from `at`: 0xff where the first four bytes pass the filter.
inline uint8x16_t NeonQuarter(const NeonFilter& filter, const unsigned char* at) {
  uint8x16_t buckets = NeonBuckets(filter, 0, vld1q_u8(at));
  for (int j = 1; j < kFilterBytes; ++j) buckets = vandq_u8(buckets, NeonBuckets(filter, j, vld1q_u8(at + j)));
  return vtstq_u8(buckets, buckets);
}

// Of the 64 start positions from `at`: those whose first four bytes pass the filter, and the CRs.
inline void NeonStride(const NeonFilter& filter, const unsigned char* at, uint64_t& candidates, uint64_t& crs) {
  const uint8x16_t cr = vdupq_n_u8(static_cast<uint8_t>(kCr));
  candidates = NeonMask(NeonQuarter(filter, at), NeonQuarter(filter, at + 16), NeonQuarter(filter, at + 32),
                        NeonQuarter(filter, at + 48));
  crs = NeonMask(vceqq_u8(vld1q_u8(at), cr), vceqq_u8(vld1q_u8(at + 16), cr), vceqq_u8(vld1q_u8(at + 32), cr),
                 vceqq_u8(vld1q_u8(at + 48), cr));
}

}  // namespace

// The stride loop of TallyCompleteLinesPortable, TallyCompleteLinesAvx2 and TallyCompleteLinesAvx512,
// kept a copy (see TallyCompleteLinesPortable). The candidates are compared as the portable path
// compares them: three 8-byte words cost no more than the vector loads would.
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
  // The masks of the next stride are made before the candidates of this one are taken: the end
  // of that loop is often guessed wrong, and the work made before it is not lost then.
  uint64_t next_candidates = 0, next_crs = 0;
  NeonStride(filter, stride.Text, next_candidates, next_crs);
  for (size_t base = 0; base < stride.Limit;) {
    const unsigned char* at = stride.Text + base;
    uint64_t inside = StrideMask(stride, base);
    uint64_t crs = next_crs & inside;
    uint64_t candidates = next_candidates & inside;
    NeonStride(filter, at + kStride, next_candidates, next_crs);
    uint64_t roomy = RoomyStarts(tables, stride, base, crs);
    uint64_t late = candidates & ~roomy;
    NoteLateCandidates(tables, stride, notes, base, late & FirstLinePositions(crs), crs);
    for (candidates &= roomy; candidates != 0; candidates &= candidates - 1) {
      auto offset = static_cast<unsigned>(__builtin_ctzll(candidates));
      const Pattern& pattern = PatternAt(tables, at + offset);
      NoteKeyword(stride, notes, pattern, SameAsPattern(pattern, at + offset), CandidateLine(stride, offset, crs));
    }
    NoteLateCandidates(tables, stride, notes, base, late & ~FirstLinePositions(crs), crs);
    size_t next = EndStride(stride, notes, base, crs);
    if (next != base + kStride) NeonStride(filter, stride.Text + next, next_candidates, next_crs);
    base = next;
  }
  return EndStrideTally(stride, notes, tally);
}

#endif  // KORVAL_ARM64
