// NEON (every arm64 processor has it): each 64 start positions pass the nibble filter
// of the AVX2 path on its first four bytes, sixteen positions to a register, in the same pass that
// finds its CRs; the lanes' results are gathered into bit masks by weighted pairwise sums.
#include "korval/scan/keyword_matcher_paths.h"

#ifdef KORVAL_ARM64

#include <arm_neon.h>

#include <algorithm>
#include <cstring>

#include "korval/scan/keyword_matcher_line_steps.h"

namespace neon {
namespace {

struct VectorFilter {
  uint8x16_t Low[kFilterBytes];
  uint8x16_t High[kFilterBytes];
};

inline VectorFilter MakeVectorFilter(const MatcherTables& tables) {
  VectorFilter filter;
  for (size_t j = 0; j < kFilterBytes; ++j) {
    filter.Low[j] = vld1q_u8(tables.LowNibbles[j]);
    filter.High[j] = vld1q_u8(tables.HighNibbles[j]);
  }
  return filter;
}

// 0xff in every byte where a stride saw a Ctrl-Z.
using CtrlZs = uint8x16_t;
inline CtrlZs NoCtrlZs() { return vdupq_n_u8(0); }
inline bool MaySeeCtrlZ(CtrlZs ctrl_zs) { return vmaxvq_u8(ctrl_zs) != 0; }

// One block of 16 bytes: the bytes, and per filter byte j the buckets whose byte j is the byte at
// each position. A table look-up gives 0 for an index of 16 or more: the low nibble is masked off
// by hand.
struct NeonBlock {
  uint8x16_t Bytes;
  uint8x16_t Buckets[kFilterBytes];
};

inline NeonBlock MakeNeonBlock(const VectorFilter& filter, const unsigned char* at) {
  NeonBlock block;
  block.Bytes = vld1q_u8(at);
  uint8x16_t low = vandq_u8(block.Bytes, vdupq_n_u8(0x0f));
  uint8x16_t high = vshrq_n_u8(block.Bytes, 4);
  for (size_t j = 0; j < kFilterBytes; ++j) {
    // A byte above 127 begins no keyword: where the high nibble is not looked up, the look-up of
    // the low one gives 0 for it, as the AVX2 shuffle does.
    block.Buckets[j] = kHighNibbleLooked[j] ? vandq_u8(vqtbl1q_u8(filter.Low[j], low), vqtbl1q_u8(filter.High[j], high))
                                            : vqtbl1q_u8(filter.Low[j], vandq_u8(block.Bytes, vdupq_n_u8(0x8f)));
  }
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
inline void VectorStride(const VectorFilter& filter, const unsigned char* at, uint64_t& candidates, uint64_t& crs,
                         CtrlZs& ctrl_zs) {
  const uint8x16_t cr = vdupq_n_u8(static_cast<uint8_t>(kCr));
  const uint8x16_t ctrl_z = vdupq_n_u8(static_cast<uint8_t>(kCtrlZ));
  const NeonBlock b0 = MakeNeonBlock(filter, at);
  const NeonBlock b1 = MakeNeonBlock(filter, at + 16);
  const NeonBlock b2 = MakeNeonBlock(filter, at + 32);
  const NeonBlock b3 = MakeNeonBlock(filter, at + 48);
  const NeonBlock b4 = MakeNeonBlock(filter, at + 64);
  candidates = NeonMask(NeonCandidates(b0, b1), NeonCandidates(b1, b2), NeonCandidates(b2, b3), NeonCandidates(b3, b4));
  crs = NeonMask(vceqq_u8(b0.Bytes, cr), vceqq_u8(b1.Bytes, cr), vceqq_u8(b2.Bytes, cr), vceqq_u8(b3.Bytes, cr));
  ctrl_zs = vorrq_u8(ctrl_zs, vorrq_u8(vorrq_u8(vceqq_u8(b0.Bytes, ctrl_z), vceqq_u8(b1.Bytes, ctrl_z)),
                                       vorrq_u8(vceqq_u8(b2.Bytes, ctrl_z), vceqq_u8(b3.Bytes, ctrl_z))));
}

// The CRs and Ctrl-Zs of the 64 bytes from `at`.
inline uint64_t VectorLineEnds(const unsigned char* at) {
  const uint8x16_t cr = vdupq_n_u8(static_cast<uint8_t>(kCr));
  const uint8x16_t ctrl_z = vdupq_n_u8(static_cast<uint8_t>(kCtrlZ));
  uint8x16_t ends[4];
  for (int i = 0; i < 4; ++i) {
    const uint8x16_t bytes = vld1q_u8(at + 16 * i);
    ends[i] = vorrq_u8(vceqq_u8(bytes, cr), vceqq_u8(bytes, ctrl_z));
  }
  return NeonMask(ends[0], ends[1], ends[2], ends[3]);
}

// The candidates are compared as the portable path compares them: three 8-byte words cost no more
// than the vector loads would.
inline bool VectorSameAsPattern(const Pattern& pattern, const unsigned char* at) { return SameAsPattern(pattern, at); }

}  // namespace

// neon::TallyCompleteLines: the line walk on NEON.
#include "korval/scan/keyword_matcher_line_walk.h"

}  // namespace neon

#endif  // KORVAL_ARM64
