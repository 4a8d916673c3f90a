// AVX-512 with VBMI: each stride of 64 start positions is one vector; the filter looks up each of
// the first four bytes in a 128-entry table of buckets, in the same pass that finds the CRs.
#include "korval/scan/keyword_matcher_paths.h"

#ifdef KORVAL_X86

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "korval/scan/keyword_matcher_line_steps.h"

KORVAL_TARGET_REGION("avx512f,avx512bw,avx512vl,avx512vbmi,bmi,bmi2,popcnt")

namespace avx512 {
namespace {

struct VectorFilter {
  __m512i Low[kFilterBytes];
  __m512i High[kFilterBytes];
  __m512i FifthLow;
  __m512i FifthHigh;
  __m512i Cr;
  __m512i CtrlZ;
};

inline VectorFilter MakeVectorFilter(const MatcherTables& tables) {
  VectorFilter filter;
  for (int j = 0; j < kFilterBytes; ++j) {
    filter.Low[j] = _mm512_load_si512(tables.Bytes[j]);
    filter.High[j] = _mm512_load_si512(tables.Bytes[j] + 64);
  }
  filter.FifthLow = _mm512_load_si512(tables.FifthBytes);
  filter.FifthHigh = _mm512_load_si512(tables.FifthBytes + 64);
  filter.Cr = _mm512_set1_epi8(static_cast<char>(kCr));
  filter.CtrlZ = _mm512_set1_epi8(static_cast<char>(kCtrlZ));
  return filter;
}

// Bit i set where a stride saw a Ctrl-Z at its position i.
using CtrlZs = __mmask64;
inline CtrlZs NoCtrlZs() { return _cvtu64_mask64(0); }
inline bool MaySeeCtrlZ(CtrlZs ctrl_zs) { return _cvtmask64_u64(ctrl_zs) != 0; }

// Of the 64 start positions from `at`: those whose first four bytes pass the filter, and the CRs.
inline void VectorStride(const VectorFilter& filter, const unsigned char* at, uint64_t& candidates, uint64_t& crs,
                         CtrlZs& ctrl_zs) {
  __m512i first = _mm512_loadu_si512(at);
  __m512i b0 = _mm512_permutex2var_epi8(filter.Low[0], first, filter.High[0]);
  __m512i b1 = _mm512_permutex2var_epi8(filter.Low[1], _mm512_loadu_si512(at + 1), filter.High[1]);
  __m512i b2 = _mm512_permutex2var_epi8(filter.Low[2], _mm512_loadu_si512(at + 2), filter.High[2]);
  __m512i b3 = _mm512_permutex2var_epi8(filter.Low[3], _mm512_loadu_si512(at + 3), filter.High[3]);
  __m512i b4 = _mm512_permutex2var_epi8(filter.FifthLow, _mm512_loadu_si512(at + 4), filter.FifthHigh);
  __m512i buckets = _mm512_ternarylogic_epi64(_mm512_ternarylogic_epi64(b0, b1, b2, 0x80), b3, b4, 0x80);
  candidates = _cvtmask64_u64(_mm512_test_epi8_mask(buckets, buckets));
  crs = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(first, filter.Cr));
  ctrl_zs = _kor_mask64(ctrl_zs, _mm512_cmpeq_epi8_mask(first, filter.CtrlZ));
}

// The CRs and Ctrl-Zs of the 64 bytes from `at`.
inline uint64_t VectorLineEnds(const unsigned char* at) {
  __m512i bytes = _mm512_loadu_si512(at);
  return _cvtmask64_u64(_kor_mask64(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(kCr))),
                                    _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(kCtrlZ)))));
}

// SameAsPattern with one masked compare of 32 bytes.
inline bool VectorSameAsPattern(const Pattern& pattern, const unsigned char* at) {
  __m256i text = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern.Fold)));
  __m256i keyword = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern.Text));
  __mmask32 differ = _mm256_mask_cmpneq_epu8_mask(_cvtu32_mask32(pattern.LengthMask), text, keyword);
  return _cvtmask32_u32(differ) == 0;
}

}  // namespace

// avx512::TallyCompleteLines: the line walk on AVX-512.
#include "korval/scan/keyword_matcher_line_walk.h"

}  // namespace avx512

KORVAL_END_TARGET_REGION

#endif  // KORVAL_X86
