// AVX2 with BMI2: each stride of 64 start positions passes a filter on its first four bytes
// (nibble tables, eight buckets of keyword beginnings) in the same pass that finds its CRs.
#include "korval/scan/keyword_matcher_paths.h"

#ifdef KORVAL_X86

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "korval/scan/keyword_matcher_line_steps.h"

KORVAL_TARGET_REGION("avx2,bmi,bmi2,popcnt")

namespace avx2 {
namespace {

struct VectorFilter {
  __m256i Low[kFilterBytes];
  __m256i High[kFilterBytes];
  __m256i Nibble;
  __m256i Cr;
  __m256i CtrlZ;
};

inline VectorFilter MakeVectorFilter(const MatcherTables& tables) {
  VectorFilter filter;
  for (size_t j = 0; j < kFilterBytes; ++j) {
    filter.Low[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.LowNibbles[j]));
    if (kHighNibbleLooked[j])
      filter.High[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.HighNibbles[j]));
  }
  filter.Nibble = _mm256_set1_epi8(0x0f);
  filter.Cr = _mm256_set1_epi8(static_cast<char>(kCr));
  filter.CtrlZ = _mm256_set1_epi8(static_cast<char>(kCtrlZ));
  return filter;
}

// 0xff in every byte where a stride saw a Ctrl-Z.
using CtrlZs = __m256i;
inline CtrlZs NoCtrlZs() { return _mm256_setzero_si256(); }
inline bool MaySeeCtrlZ(CtrlZs ctrl_zs) { return _mm256_testz_si256(ctrl_zs, ctrl_zs) == 0; }

// The shuffle takes the low nibble of each byte as is and gives 0 for a byte above 127, which
// begins no keyword: only the high nibbles need a mask.
inline __m256i Avx2Buckets(const VectorFilter& filter, size_t j, __m256i bytes) {
  __m256i low = _mm256_shuffle_epi8(filter.Low[j], bytes);
  if (!kHighNibbleLooked[j]) return low;
  __m256i high = _mm256_shuffle_epi8(filter.High[j], _mm256_and_si256(_mm256_srli_epi16(bytes, 4), filter.Nibble));
  return _mm256_and_si256(low, high);
}

// Of the 32 start positions from `at`: those whose first four bytes pass the filter, and the CRs.
inline void Avx2Half(const VectorFilter& filter, const unsigned char* at, uint32_t& candidates, uint32_t& crs,
                     CtrlZs& ctrl_zs) {
  __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  __m256i buckets = Avx2Buckets(filter, 0, first);
  for (size_t j = 1; j < kFilterBytes; ++j) {
    __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + j));
    buckets = _mm256_and_si256(buckets, Avx2Buckets(filter, j, next));
  }
  candidates = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(buckets, _mm256_setzero_si256())));
  crs = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, filter.Cr)));
  ctrl_zs = _mm256_or_si256(ctrl_zs, _mm256_cmpeq_epi8(first, filter.CtrlZ));
}

// The same for the 64 start positions from `at`.
inline void VectorStride(const VectorFilter& filter, const unsigned char* at, uint64_t& candidates, uint64_t& crs,
                         CtrlZs& ctrl_zs) {
  uint32_t low_candidates, low_crs, high_candidates, high_crs;
  Avx2Half(filter, at, low_candidates, low_crs, ctrl_zs);
  Avx2Half(filter, at + 32, high_candidates, high_crs, ctrl_zs);
  candidates = low_candidates | uint64_t{high_candidates} << 32;
  crs = low_crs | uint64_t{high_crs} << 32;
}

// The CRs and Ctrl-Zs of the 64 bytes from `at`.
inline uint64_t VectorLineEnds(const unsigned char* at) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i ctrl_z = _mm256_set1_epi8(static_cast<char>(kCtrlZ));
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
  __m256i low_ends = _mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(low, ctrl_z));
  __m256i high_ends = _mm256_or_si256(_mm256_cmpeq_epi8(high, cr), _mm256_cmpeq_epi8(high, ctrl_z));
  return static_cast<uint32_t>(_mm256_movemask_epi8(low_ends)) |
         uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high_ends))} << 32;
}

// SameAsPattern with one compare of 32 bytes.
inline bool VectorSameAsPattern(const Pattern& pattern, const unsigned char* at) {
  __m256i text = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern.Fold)));
  __m256i keyword = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern.Text));
  auto same = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(text, keyword)));
  return (~same & pattern.LengthMask) == 0;
}

}  // namespace

// avx2::TallyCompleteLines: the line walk on AVX2.
#include "korval/scan/keyword_matcher_line_walk.h"

}  // namespace avx2

KORVAL_END_TARGET_REGION

#endif  // KORVAL_X86
