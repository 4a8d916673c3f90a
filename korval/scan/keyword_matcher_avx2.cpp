// AVX2 with BMI2: each stride of 64 start positions passes a filter on its first four bytes
// (nibble tables, eight buckets of keyword beginnings) in the same pass that finds its CRs.
#include "korval/scan/keyword_matcher_paths.h"

#ifdef KORVAL_X86

#include <immintrin.h>

#include "korval/scan/keyword_matcher_line_steps.h"

KORVAL_TARGET_REGION("avx2,bmi,bmi2,popcnt")

namespace avx2 {
namespace {

struct VectorFilter {
  __m256i Low[kFilterBytes];
  __m256i High[kFilterBytes];
  __m256i Nibble;
  __m256i Cr;
};

inline VectorFilter MakeVectorFilter(const MatcherTables& tables) {
  VectorFilter filter;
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
inline __m256i Avx2Buckets(const VectorFilter& filter, int j, __m256i bytes) {
  __m256i low = _mm256_shuffle_epi8(filter.Low[j], bytes);
  __m256i high = _mm256_shuffle_epi8(filter.High[j], _mm256_and_si256(_mm256_srli_epi16(bytes, 4), filter.Nibble));
  return _mm256_and_si256(low, high);
}

// Of the 32 start positions from `at`: those whose first four bytes pass the filter, and the CRs.
inline void Avx2Half(const VectorFilter& filter, const unsigned char* at, uint32_t& candidates, uint32_t& crs) {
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
inline void VectorStride(const VectorFilter& filter, const unsigned char* at, uint64_t& candidates, uint64_t& crs) {
  uint32_t low_candidates, low_crs, high_candidates, high_crs;
  Avx2Half(filter, at, low_candidates, low_crs);
  Avx2Half(filter, at + 32, high_candidates, high_crs);
  candidates = low_candidates | uint64_t{high_candidates} << 32;
  crs = low_crs | uint64_t{high_crs} << 32;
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
