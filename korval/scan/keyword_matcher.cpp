#include "korval/scan/keyword_matcher.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KORVAL_X86 1
#endif

#include "korval/scan/keyword_table.h"
#include "korval/scan/scan_callers_log.h"

namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;
constexpr unsigned char kCtrlZ = 26;
constexpr size_t kWindow = kSearchedColumns;
// The shortest keywords ("ANSI", "RIP ") have four characters: a keyword starts at most here
// before the end of the window.
constexpr size_t kShortestKeyword = 4;
constexpr size_t kLongestKeyword = 24;  // the compares cover 24 bytes (three 8-byte words)
constexpr int kPrefixBits = 9;
constexpr int kBuckets = 8;
// The filter looks at this many bytes from each start position.
constexpr int kFilterBytes = 4;

constexpr size_t kPatternCount = kKeywordCount + 1;
constexpr int kMapCount = 8;

// One keyword laid out so that comparing it takes no loop: as 32 bytes, or as three masked 8-byte
// words, and its bit in a KeywordSet.
struct Pattern {
  uint8_t Text[32] = {};  // the keyword, then zeros
  uint64_t Mask[3] = {};  // 0xff over the keyword's bytes in each 8-byte word of Text
  uint64_t Bits[2] = {};
  uint32_t Length = 0;
  uint32_t LengthMask = 0;  // bits 0 to Length - 1
  uint32_t Number = 0;      // keyword number - 1
};

// The keywords that begin with one four-character prefix, patterns First onwards. Several of them
// are told apart by the byte at Offset, which differs in each: Map turns it into the distance
// from First, or to the pattern that never matches. Map 0 is all zeros, for single keywords.
struct PrefixEntry {
  uint32_t Prefix = 0;
  uint8_t First = 0;
  uint8_t Offset = 0;
  uint8_t Map = 0;
};

struct MatcherTables {
  std::array<Pattern, kPatternCount> Patterns{};
  std::array<PrefixEntry, 1 << kPrefixBits> Prefixes{};
  uint32_t Multiplier = 0;
  std::array<std::array<uint8_t, 256>, kMapCount> Maps{};
  // Per byte position 0 to 3 of a keyword start, the buckets of keyword beginnings whose byte at
  // that position has the index's value (7 bits) or low and high nibble.
  alignas(64) uint8_t Bytes[kFilterBytes][128] = {};
  alignas(32) uint8_t LowNibbles[kFilterBytes][32] = {};
  alignas(32) uint8_t HighNibbles[kFilterBytes][32] = {};
};

uint32_t Load32(const unsigned char* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

uint64_t Load64(const unsigned char* bytes) {
  uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

uint64_t LowBitsOf32(size_t n) { return n >= 32 ? 0xffffffffu : (uint64_t{1} << n) - 1; }

uint32_t PrefixSlot(uint32_t prefix, uint32_t multiplier) { return (prefix * multiplier) >> (32 - kPrefixBits); }

void AssignBuckets(MatcherTables& tables) {
  std::vector<std::string> starts;
  for (std::string_view keyword : kKeywordTable) starts.emplace_back(keyword.substr(0, kFilterBytes));
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  // Greedy: each beginning joins the bucket whose set of four-byte combinations grows least,
  // so that few other texts pass the filter.
  std::array<std::array<std::bitset<128>, kFilterBytes>, kBuckets> sets{};
  for (const std::string& start : starts) {
    int best = 0;
    size_t best_growth = static_cast<size_t>(-1);
    for (int bucket = 0; bucket < kBuckets; ++bucket) {
      size_t before = 1;
      size_t after = 1;
      for (int j = 0; j < kFilterBytes; ++j) {
        const std::bitset<128>& set = sets[bucket][j];
        before *= set.count();
        after *= set.count() + (set.test(static_cast<unsigned char>(start[j])) ? 0 : 1);
      }
      if (after - before < best_growth) {
        best_growth = after - before;
        best = bucket;
      }
    }
    for (int j = 0; j < kFilterBytes; ++j) {
      auto byte = static_cast<unsigned char>(start[j]);
      sets[best][j].set(byte);
      tables.Bytes[j][byte] |= static_cast<uint8_t>(1u << best);
      for (int half = 0; half < 2; ++half) {
        tables.LowNibbles[j][half * 16 + (byte & 15)] |= static_cast<uint8_t>(1u << best);
        tables.HighNibbles[j][half * 16 + (byte >> 4)] |= static_cast<uint8_t>(1u << best);
      }
    }
  }
}

void BuildPrefixTable(MatcherTables& tables) {
  std::vector<int> order(kKeywordCount);
  for (int i = 0; i < kKeywordCount; ++i) order[static_cast<size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(),
                   [](int a, int b) { return kKeywordTable[size_t(a)].substr(0, 4) < kKeywordTable[size_t(b)].substr(0, 4); });
  for (size_t at = 0; at < order.size(); ++at) {
    auto number = static_cast<uint32_t>(order[at]);
    std::string_view keyword = kKeywordTable[number];
    Pattern& pattern = tables.Patterns[at];
    std::memcpy(pattern.Text, keyword.data(), keyword.size());
    for (size_t i = 0; i < keyword.size(); ++i) pattern.Mask[i / 8] |= uint64_t{0xff} << (8 * (i % 8));
    pattern.Bits[number / 64] = uint64_t{1} << (number % 64);
    pattern.Length = static_cast<uint32_t>(keyword.size());
    pattern.LengthMask = static_cast<uint32_t>(LowBitsOf32(keyword.size()));
    pattern.Number = number;
  }
  // The last pattern never matches: longer than any window.
  const auto no_pattern = static_cast<uint8_t>(kKeywordCount);
  tables.Patterns[no_pattern].Length = 255;

  std::vector<PrefixEntry> entries;
  size_t maps = 1;
  for (size_t i = 0; i < no_pattern;) {
    std::string_view prefix = kKeywordTable[tables.Patterns[i].Number].substr(0, 4);
    size_t end = i;
    while (end < no_pattern && kKeywordTable[tables.Patterns[end].Number].substr(0, 4) == prefix) ++end;
    PrefixEntry entry;
    entry.Prefix = Load32(reinterpret_cast<const unsigned char*>(prefix.data()));
    entry.First = static_cast<uint8_t>(i);
    if (end - i > 1) {
      size_t shortest = kLongestKeyword;
      for (size_t m = i; m < end; ++m) shortest = std::min<size_t>(shortest, tables.Patterns[m].Length);
      size_t offset = 4;
      for (; offset < shortest; ++offset) {
        std::bitset<256> seen;
        bool distinct = true;
        for (size_t m = i; m < end && distinct; ++m) {
          auto byte = static_cast<unsigned char>(kKeywordTable[tables.Patterns[m].Number][offset]);
          distinct = !seen.test(byte);
          seen.set(byte);
        }
        if (distinct) break;
      }
      // The fixed keyword table always has such a byte, and few such groups.
      if (offset == shortest || maps == kMapCount) std::abort();
      std::array<uint8_t, 256>& map = tables.Maps[maps];
      map.fill(static_cast<uint8_t>(no_pattern - i));
      for (size_t m = i; m < end; ++m) {
        map[static_cast<unsigned char>(kKeywordTable[tables.Patterns[m].Number][offset])] = static_cast<uint8_t>(m - i);
      }
      entry.Offset = static_cast<uint8_t>(offset);
      entry.Map = static_cast<uint8_t>(maps++);
    }
    entries.push_back(entry);
    i = end;
  }

  // A multiplier under which no two prefixes share a slot; found by trying a fixed sequence.
  uint32_t candidate = 0x9e3779b1u;
  for (;;) {
    std::bitset<1 << kPrefixBits> used;
    bool clash = false;
    for (const PrefixEntry& entry : entries) {
      uint32_t slot = PrefixSlot(entry.Prefix, candidate);
      clash = clash || used.test(slot);
      used.set(slot);
    }
    if (!clash) break;
    candidate = candidate * 0x2c1b3c6du + 0x297a2d39u;
    candidate |= 1u;
  }
  tables.Multiplier = candidate;
  // An empty slot leads to the pattern that never matches, whatever four bytes led there.
  for (PrefixEntry& slot : tables.Prefixes) slot.First = no_pattern;
  for (const PrefixEntry& entry : entries) tables.Prefixes[PrefixSlot(entry.Prefix, candidate)] = entry;
}

MatcherTables BuildMatcherTables() {
  MatcherTables tables;
  AssignBuckets(tables);
  BuildPrefixTable(tables);
  return tables;
}

const MatcherTables& Tables() {
  static const MatcherTables tables = BuildMatcherTables();
  return tables;
}

// The one pattern that can start at `at`: its first four bytes pick a prefix entry, and for a
// prefix shared by several keywords one more byte picks among them. Reads up to 15 bytes from `at`.
inline const Pattern& PatternAt(const MatcherTables& tables, const unsigned char* at) {
  const PrefixEntry& entry = tables.Prefixes[PrefixSlot(Load32(at), tables.Multiplier)];
  return tables.Patterns[static_cast<uint8_t>(entry.First + tables.Maps[entry.Map][at[entry.Offset]])];
}

// Adds the pattern's keyword to `found` when `matches`. Free of branches: the filter lets through
// texts that are no keyword at random, and a wrong guess costs more than the lookup.
inline void Record(const Pattern& pattern, bool matches, KeywordSet& found) {
  uint64_t all = 0 - static_cast<uint64_t>(matches);
  found[0] |= pattern.Bits[0] & all;
  found[1] |= pattern.Bits[1] & all;
}

// Adds to `found` the keyword that starts at `at`, when one does and ends within `room` bytes.
// Reads up to 24 bytes from `at`.
inline void MatchAt(const MatcherTables& tables, const unsigned char* at, size_t room, KeywordSet& found) {
  const Pattern& pattern = PatternAt(tables, at);
  uint64_t differ = ((Load64(at) ^ Load64(pattern.Text)) & pattern.Mask[0]) |
                    ((Load64(at + 8) ^ Load64(pattern.Text + 8)) & pattern.Mask[1]) |
                    ((Load64(at + 16) ^ Load64(pattern.Text + 16)) & pattern.Mask[2]);
  Record(pattern, (differ == 0) & (pattern.Length <= room), found);
}

inline void AddLine(KeywordTally& tally, const KeywordSet& found) {
  ++tally.Lines;
  for (size_t word = 0; word < found.size(); ++word) {
    for (uint64_t bits = found[word]; bits != 0; bits &= bits - 1) {
      ++tally.Counts[word * 64 + static_cast<size_t>(__builtin_ctzll(bits)) + 1];
    }
  }
}

// Lines tallied in one byte per keyword, so that a line costs no branch; emptied into the tally
// before a byte can overflow.
struct ByteCounts {
  alignas(64) uint8_t Counts[128] = {};
  int Lines = 0;
};

inline void FlushByteCounts(ByteCounts& bytes, KeywordTally& tally) {
  for (size_t k = 0; k < kKeywordCount; ++k) tally.Counts[k + 1] += bytes.Counts[k];
  std::memset(bytes.Counts, 0, sizeof bytes.Counts);
  bytes.Lines = 0;
}

// Bits 0 to n-1, for n up to 64.
inline uint64_t LowBits(size_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

// ---- Portable: every start position of the window is looked up.

void UpperCasePortable(char* text, size_t length) {
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  constexpr uint64_t kHigh = 0x8080808080808080u;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word = Load64(bytes + i);
    // High bit of each byte: at least 'a', below '{', and below 128.
    uint64_t from_a = (word | kHigh) - 0x6161616161616161u;
    uint64_t from_brace = (word | kHigh) - 0x7b7b7b7b7b7b7b7bu;
    uint64_t lower = from_a & ~from_brace & ~word & kHigh;
    word -= lower >> 2;
    std::memcpy(bytes + i, &word, sizeof word);
  }
  for (; i < length; ++i) {
    if (bytes[i] >= 'a' && bytes[i] <= 'z') bytes[i] = static_cast<unsigned char>(bytes[i] - 32);
  }
}

size_t UpperCaseToEndPortable(char* text, size_t length) {
  const void* ctrl_z = std::memchr(text, kCtrlZ, length);
  size_t end = ctrl_z == nullptr ? length : static_cast<size_t>(static_cast<const char*>(ctrl_z) - text);
  UpperCasePortable(text, end);
  return end;
}

size_t TallyCompleteLinesPortable(const char* text, size_t length, KeywordTally& tally) {
  const MatcherTables& tables = Tables();
  size_t start = 0;
  while (start < length) {
    const auto* line = reinterpret_cast<const unsigned char*>(text + start);
    size_t available = length - start;
    const void* cr = std::memchr(line, kCr, available);
    if (cr == nullptr) return start;
    size_t end = static_cast<size_t>(static_cast<const unsigned char*>(cr) - line);
    if (end + 1 >= available) return start;
    size_t window = std::min(end, kWindow);
    KeywordSet found{};
    for (size_t i = 0; i + kShortestKeyword <= window; ++i) {
      // Most positions start no keyword; here a branch that is nearly always right is cheaper.
      uint32_t prefix = Load32(line + i);
      if (tables.Prefixes[PrefixSlot(prefix, tables.Multiplier)].Prefix == prefix) MatchAt(tables, line + i, window - i, found);
    }
    AddLine(tally, found);
    start += end + 1 + (line[end + 1] == kLf ? 1 : 0);
  }
  return start;
}

#ifdef KORVAL_X86

// ---- AVX2: 32 start positions at a time pass a filter on their first three bytes (nibble
// lookups per bucket); only the few that pass are looked up.

#define KORVAL_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

KORVAL_AVX2 size_t UpperCaseToEndAvx2(char* text, size_t length) {
  const __m256i ctrl_z = _mm256_set1_epi8(static_cast<char>(kCtrlZ));
  const __m256i a = _mm256_set1_epi8('a');
  const __m256i limit = _mm256_set1_epi8(static_cast<char>(-128 + 26));
  const __m256i sign = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i case_bit = _mm256_set1_epi8(0x20);
  size_t i = 0;
  for (; i + 32 <= length; i += 32) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
    auto stop = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, ctrl_z)));
    __m256i from_a = _mm256_xor_si256(_mm256_sub_epi8(bytes, a), sign);
    __m256i lower = _mm256_cmpgt_epi8(limit, from_a);
    bytes = _mm256_sub_epi8(bytes, _mm256_and_si256(lower, case_bit));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(text + i), bytes);
    if (stop != 0) return i + static_cast<size_t>(__builtin_ctz(stop));
  }
  return i + UpperCaseToEndPortable(text + i, length - i);
}

struct Avx2Filter {
  __m256i Low[kFilterBytes];
  __m256i High[kFilterBytes];
  __m256i Nibble;
};

KORVAL_AVX2 inline Avx2Filter MakeAvx2Filter(const MatcherTables& tables) {
  Avx2Filter filter;
  for (int j = 0; j < kFilterBytes; ++j) {
    filter.Low[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.LowNibbles[j]));
    filter.High[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.HighNibbles[j]));
  }
  filter.Nibble = _mm256_set1_epi8(0x0f);
  return filter;
}

KORVAL_AVX2 inline __m256i Avx2Buckets(const Avx2Filter& filter, int j, __m256i bytes) {
  __m256i low = _mm256_shuffle_epi8(filter.Low[j], _mm256_and_si256(bytes, filter.Nibble));
  __m256i high = _mm256_shuffle_epi8(filter.High[j], _mm256_and_si256(_mm256_srli_epi16(bytes, 4), filter.Nibble));
  return _mm256_and_si256(low, high);
}

// Start positions 0 to 31 from `at` whose first three bytes pass the filter.
KORVAL_AVX2 inline uint32_t Avx2Candidates(const Avx2Filter& filter, const unsigned char* at, __m256i first) {
  __m256i buckets = Avx2Buckets(filter, 0, first);
  for (int j = 1; j < kFilterBytes; ++j) {
    __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + j));
    buckets = _mm256_and_si256(buckets, Avx2Buckets(filter, j, next));
  }
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(buckets, _mm256_setzero_si256())));
}

// MatchAt with one compare of 32 bytes.
KORVAL_AVX2 inline void MatchAtAvx2(const MatcherTables& tables, const unsigned char* at, size_t room, KeywordSet& found) {
  const Pattern& pattern = PatternAt(tables, at);
  __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  __m256i keyword = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern.Text));
  auto same = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(text, keyword)));
  Record(pattern, ((~same & pattern.LengthMask) == 0) & (pattern.Length <= room), found);
}

// The 32 bits of `bits` as 32 bytes, 0xff where the bit is set.
KORVAL_AVX2 inline __m256i Avx2BitsToBytes(uint32_t bits) {
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3,
                                          3, 3, 3, 3, 3, 3);
  const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
  __m256i bytes = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), spread);
  return _mm256_cmpeq_epi8(_mm256_and_si256(bytes, select), select);
}

KORVAL_AVX2 inline void FlushAvx2Counts(__m256i (&counts)[3], ByteCounts& bytes, KeywordTally& tally) {
  for (int k = 0; k < 3; ++k) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(bytes.Counts + 32 * k), counts[k]);
    counts[k] = _mm256_setzero_si256();
  }
  FlushByteCounts(bytes, tally);
}

KORVAL_AVX2 size_t TallyCompleteLinesAvx2(const char* text, size_t length, KeywordTally& tally) {
  const MatcherTables& tables = Tables();
  const Avx2Filter filter = MakeAvx2Filter(tables);
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  __m256i counts[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  ByteCounts bytes;
  size_t start = 0;
  while (start < length) {
    const auto* line = reinterpret_cast<const unsigned char*>(text + start);
    size_t available = length - start;
    __m256i part[3];
    for (int k = 0; k < 3; ++k) part[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 32 * k));
    __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 96));
    uint64_t low = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(part[0], cr))) |
                   uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(part[1], cr)))} << 32;
    low &= LowBits(available);
    size_t end;
    if (low != 0) {
      end = static_cast<size_t>(__builtin_ctzll(low));
    } else {
      uint64_t high = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(part[2], cr))) |
                      uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(last, cr)))} << 32;
      high &= available > 64 ? LowBits(available - 64) : 0;
      if (high != 0) {
        end = 64 + static_cast<size_t>(__builtin_ctzll(high));
      } else {
        if (available <= 128) break;
        const void* cr_found = std::memchr(line + 128, kCr, available - 128);
        if (cr_found == nullptr) break;
        end = static_cast<size_t>(static_cast<const unsigned char*>(cr_found) - line);
      }
    }
    if (end + 1 >= available) break;
    size_t window = std::min(end, kWindow);
    KeywordSet found{};
    if (window >= kShortestKeyword) {
      size_t starts = window - kShortestKeyword + 1;
      for (size_t k = 0; 32 * k < starts; ++k) {
        uint64_t candidates = Avx2Candidates(filter, line + 32 * k, part[k]) & LowBits(starts - 32 * k);
        for (; candidates != 0; candidates &= candidates - 1) {
          size_t i = 32 * k + static_cast<size_t>(__builtin_ctzll(candidates));
          MatchAtAvx2(tables, line + i, window - i, found);
        }
      }
    }
    counts[0] = _mm256_sub_epi8(counts[0], Avx2BitsToBytes(static_cast<uint32_t>(found[0])));
    counts[1] = _mm256_sub_epi8(counts[1], Avx2BitsToBytes(static_cast<uint32_t>(found[0] >> 32)));
    counts[2] = _mm256_sub_epi8(counts[2], Avx2BitsToBytes(static_cast<uint32_t>(found[1])));
    ++tally.Lines;
    if (++bytes.Lines == 255) FlushAvx2Counts(counts, bytes, tally);
    start += end + 1 + (line[end + 1] == kLf ? 1 : 0);
  }
  FlushAvx2Counts(counts, bytes, tally);
  return start;
}

// ---- AVX-512 with VBMI: 64 start positions at a time, the filter looks up each of the first
// three bytes in a 128-entry table of buckets.

#define KORVAL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi,bmi2,popcnt")))

KORVAL_AVX512 size_t UpperCaseToEndAvx512(char* text, size_t length) {
  const __m512i ctrl_z = _mm512_set1_epi8(static_cast<char>(kCtrlZ));
  const __m512i a = _mm512_set1_epi8('a');
  const __m512i letters = _mm512_set1_epi8(26);
  const __m512i case_bit = _mm512_set1_epi8(0x20);
  size_t i = 0;
  while (i < length) {
    __mmask64 valid = _cvtu64_mask64(LowBits(length - i));
    __m512i bytes = _mm512_maskz_loadu_epi8(valid, text + i);
    __mmask64 stop = _mm512_mask_cmpeq_epi8_mask(valid, bytes, ctrl_z);
    __mmask64 lower = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, a), letters);
    bytes = _mm512_mask_sub_epi8(bytes, lower, bytes, case_bit);
    _mm512_mask_storeu_epi8(text + i, valid, bytes);
    if (_cvtmask64_u64(stop) != 0) return i + static_cast<size_t>(__builtin_ctzll(_cvtmask64_u64(stop)));
    i += 64;
  }
  return length;
}

struct Avx512Filter {
  __m512i Low[kFilterBytes];
  __m512i High[kFilterBytes];
};

// Start positions 0 to 63 from `at` whose first three bytes pass the filter.
KORVAL_AVX512 inline uint64_t Avx512Candidates(const Avx512Filter& filter, const unsigned char* at, __m512i first) {
  __m512i b0 = _mm512_permutex2var_epi8(filter.Low[0], first, filter.High[0]);
  __m512i b1 = _mm512_permutex2var_epi8(filter.Low[1], _mm512_loadu_si512(at + 1), filter.High[1]);
  __m512i b2 = _mm512_permutex2var_epi8(filter.Low[2], _mm512_loadu_si512(at + 2), filter.High[2]);
  __m512i b3 = _mm512_permutex2var_epi8(filter.Low[3], _mm512_loadu_si512(at + 3), filter.High[3]);
  __m512i buckets = _mm512_and_si512(_mm512_ternarylogic_epi64(b0, b1, b2, 0x80), b3);
  return _cvtmask64_u64(_mm512_test_epi8_mask(buckets, buckets));
}

// MatchAt with one masked compare of 32 bytes.
KORVAL_AVX512 inline void MatchAtAvx512(const MatcherTables& tables, const unsigned char* at, size_t room,
                                        KeywordSet& found) {
  const Pattern& pattern = PatternAt(tables, at);
  __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  __m256i keyword = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern.Text));
  __mmask32 differ = _mm256_mask_cmpneq_epu8_mask(_cvtu32_mask32(pattern.LengthMask), text, keyword);
  Record(pattern, (_cvtmask32_u32(differ) == 0) & (pattern.Length <= room), found);
}

KORVAL_AVX512 inline void FlushAvx512Counts(__m512i (&counts)[2], ByteCounts& bytes, KeywordTally& tally) {
  for (int k = 0; k < 2; ++k) {
    _mm512_store_si512(bytes.Counts + 64 * k, counts[k]);
    counts[k] = _mm512_setzero_si512();
  }
  FlushByteCounts(bytes, tally);
}

KORVAL_AVX512 size_t TallyCompleteLinesAvx512(const char* text, size_t length, KeywordTally& tally) {
  const MatcherTables& tables = Tables();
  Avx512Filter filter;
  for (int j = 0; j < kFilterBytes; ++j) {
    filter.Low[j] = _mm512_load_si512(tables.Bytes[j]);
    filter.High[j] = _mm512_load_si512(tables.Bytes[j] + 64);
  }
  const __m512i cr = _mm512_set1_epi8(static_cast<char>(kCr));
  __m512i counts[2] = {_mm512_setzero_si512(), _mm512_setzero_si512()};
  ByteCounts bytes;
  size_t start = 0;
  while (start < length) {
    const auto* line = reinterpret_cast<const unsigned char*>(text + start);
    size_t available = length - start;
    __m512i first = _mm512_loadu_si512(line);
    __m512i second = _mm512_loadu_si512(line + 64);
    uint64_t low = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(first, cr)) & LowBits(available);
    size_t end;
    if (low != 0) {
      end = static_cast<size_t>(__builtin_ctzll(low));
    } else {
      uint64_t high = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(second, cr));
      high &= available > 64 ? LowBits(available - 64) : 0;
      if (high != 0) {
        end = 64 + static_cast<size_t>(__builtin_ctzll(high));
      } else {
        if (available <= 128) break;
        const void* cr_found = std::memchr(line + 128, kCr, available - 128);
        if (cr_found == nullptr) break;
        end = static_cast<size_t>(static_cast<const unsigned char*>(cr_found) - line);
      }
    }
    if (end + 1 >= available) break;
    size_t window = std::min(end, kWindow);
    KeywordSet found{};
    if (window >= kShortestKeyword) {
      size_t starts = window - kShortestKeyword + 1;
      uint64_t candidates = Avx512Candidates(filter, line, first) & LowBits(starts);
      for (; candidates != 0; candidates &= candidates - 1) {
        size_t i = static_cast<size_t>(__builtin_ctzll(candidates));
        MatchAtAvx512(tables, line + i, window - i, found);
      }
      if (starts > 64) {
        candidates = Avx512Candidates(filter, line + 64, second) & LowBits(starts - 64);
        for (; candidates != 0; candidates &= candidates - 1) {
          size_t i = 64 + static_cast<size_t>(__builtin_ctzll(candidates));
          MatchAtAvx512(tables, line + i, window - i, found);
        }
      }
    }
    counts[0] = _mm512_sub_epi8(counts[0], _mm512_movm_epi8(_cvtu64_mask64(found[0])));
    counts[1] = _mm512_sub_epi8(counts[1], _mm512_movm_epi8(_cvtu64_mask64(found[1])));
    ++tally.Lines;
    if (++bytes.Lines == 255) FlushAvx512Counts(counts, bytes, tally);
    start += end + 1 + (line[end + 1] == kLf ? 1 : 0);
  }
  FlushAvx512Counts(counts, bytes, tally);
  return start;
}

#endif  // KORVAL_X86

MatchPath RunnablePath(MatchPath path) { return MatchPathSupported(path) ? path : MatchPath::kPortable; }

}  // namespace

std::string_view MatchPathName(MatchPath path) {
  switch (path) {
    case MatchPath::kAvx2:
      return "avx2";
    case MatchPath::kAvx512:
      return "avx512";
    case MatchPath::kPortable:
      break;
  }
  return "portable";
}

bool MatchPathSupported(MatchPath path) {
  switch (path) {
    case MatchPath::kPortable:
      return true;
#ifdef KORVAL_X86
    case MatchPath::kAvx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    case MatchPath::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2");
#else
    default:
      return false;
#endif
  }
  return false;
}

MatchPath ChosenMatchPath() {
  if (const char* name = std::getenv("KORVAL_MATCH_PATH"); name != nullptr) {
    for (MatchPath path : kMatchPaths) {
      if (MatchPathName(path) == name && MatchPathSupported(path)) return path;
    }
  }
  for (MatchPath path : {MatchPath::kAvx512, MatchPath::kAvx2}) {
    if (MatchPathSupported(path)) return path;
  }
  return MatchPath::kPortable;
}

size_t UpperCaseToEnd(MatchPath path, char* text, size_t length) {
  switch (RunnablePath(path)) {
#ifdef KORVAL_X86
    case MatchPath::kAvx512:
      return UpperCaseToEndAvx512(text, length);
    case MatchPath::kAvx2:
      return UpperCaseToEndAvx2(text, length);
#endif
    default:
      return UpperCaseToEndPortable(text, length);
  }
}

size_t TallyCompleteLines(MatchPath path, const char* text, size_t length, KeywordTally& tally) {
  switch (RunnablePath(path)) {
#ifdef KORVAL_X86
    case MatchPath::kAvx512:
      return TallyCompleteLinesAvx512(text, length, tally);
    case MatchPath::kAvx2:
      return TallyCompleteLinesAvx2(text, length, tally);
#endif
    default:
      return TallyCompleteLinesPortable(text, length, tally);
  }
}

void TallyLine(MatchPath path, std::string_view line, KeywordTally& tally) {
  // The searched part, a CR and one more byte make a text of one complete line.
  std::array<char, kWindow + 2 + kTextPadding> text{};
  size_t window = std::min(line.size(), kWindow);
  std::memcpy(text.data(), line.data(), window);
  UpperCasePortable(text.data(), window);
  text[window] = static_cast<char>(kCr);
  TallyCompleteLines(path, text.data(), window + 2, tally);
}

KeywordSet FindKeywords(std::string_view line, MatchPath path) {
  KeywordTally tally;
  TallyLine(path, line, tally);
  KeywordSet found{};
  for (int k = 1; k <= kKeywordCount; ++k) {
    if (tally.Counts[static_cast<size_t>(k)] != 0) found[static_cast<size_t>(k - 1) / 64] |= uint64_t{1} << ((k - 1) % 64);
  }
  return found;
}
