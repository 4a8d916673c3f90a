// The matcher's tables, built from the keyword table on first use.
#include "korval/scan/keyword_matcher_tables.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "korval/scan/keyword_table.h"

namespace {

uint64_t LowBitsOf32(size_t n) { return n >= 32 ? 0xffffffffu : (uint64_t{1} << n) - 1; }

// A keyword byte and, for a letter, the same letter in lower case: what the line may hold there.
struct Cases {
  unsigned char Bytes[2];
  size_t Count;
  const unsigned char* begin() const { return Bytes; }
  const unsigned char* end() const { return Bytes + Count; }
};
Cases BothCases(unsigned char byte) {
  if (byte >= 'A' && byte <= 'Z') return {{byte, static_cast<unsigned char>(byte | 0x20)}, 2};
  return {{byte, byte}, 1};
}

// How many texts of four blanks, digits, signs and letters (bytes 32 to 122, what log lines hold)
// pass the nibble filter of one bucket, given per byte position the sets of low and high nibbles
// (bit n for nibble n); where the filter looks at the low nibble alone, every high nibble passes.
size_t NibblePasses(const std::array<uint16_t, kFilterBytes>& lows, const std::array<uint16_t, kFilterBytes>& highs) {
  size_t passes = 1;
  for (size_t j = 0; j < kFilterBytes; ++j) {
    const unsigned high = kHighNibbleLooked[j] ? highs[j] : 0xffu;
    // High nibbles 2, 3, 4 and 6 take every low nibble there; 5 and 7 only 0 to 10 (up to 'Z', 'z').
    auto all_lows = static_cast<size_t>(__builtin_popcount(lows[j]));
    auto full_highs = static_cast<size_t>(__builtin_popcount(high & 0x5cu));
    auto part_highs = static_cast<size_t>(__builtin_popcount(high & 0xa0u));
    passes *= all_lows * full_highs + part_highs * static_cast<size_t>(__builtin_popcount(lows[j] & 0x7ffu));
  }
  return passes;
}

// The nibble filter's buckets: starting from `buckets`, each beginning in turn moves to the bucket
// that lets the fewest such texts through in all, until no move helps. (The greedy choice of the
// byte buckets, or the same greedy choice on nibbles, let a fifth more log text through.)
std::vector<int> NibbleBuckets(const std::vector<std::string>& starts, std::vector<int> buckets) {
  // Per beginning and byte position, its low and high nibbles in either case: found once, as every
  // run builds the tables.
  std::vector<std::array<uint16_t, kFilterBytes>> start_lows(starts.size()), start_highs(starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    for (size_t j = 0; j < kFilterBytes; ++j) {
      for (unsigned char byte : BothCases(static_cast<unsigned char>(starts[i][j]))) {
        start_lows[i][j] = static_cast<uint16_t>(start_lows[i][j] | 1u << (byte & 15));
        start_highs[i][j] = static_cast<uint16_t>(start_highs[i][j] | 1u << (byte >> 4));
      }
    }
  }
  auto passes_of = [&](int bucket) {
    std::array<uint16_t, kFilterBytes> lows{}, highs{};
    bool used = false;
    for (size_t i = 0; i < starts.size(); ++i) {
      if (buckets[i] != bucket) continue;
      used = true;
      for (size_t j = 0; j < kFilterBytes; ++j) {
        lows[j] = static_cast<uint16_t>(lows[j] | start_lows[i][j]);
        highs[j] = static_cast<uint16_t>(highs[j] | start_highs[i][j]);
      }
    }
    return used ? NibblePasses(lows, highs) : 0;
  };
  std::array<size_t, kBuckets> passes{};
  for (int bucket = 0; bucket < kBuckets; ++bucket) passes[static_cast<size_t>(bucket)] = passes_of(bucket);
  for (bool moved = true; moved;) {
    moved = false;
    for (size_t i = 0; i < starts.size(); ++i) {
      for (int bucket = 0; bucket < kBuckets; ++bucket) {
        const int old = buckets[i];
        if (bucket == old) continue;
        buckets[i] = bucket;
        size_t old_passes = passes_of(old);
        size_t new_passes = passes_of(bucket);
        if (old_passes + new_passes < passes[static_cast<size_t>(old)] + passes[static_cast<size_t>(bucket)]) {
          passes[static_cast<size_t>(old)] = old_passes;
          passes[static_cast<size_t>(bucket)] = new_passes;
          moved = true;
        } else {
          buckets[i] = old;
        }
      }
    }
  }
  return buckets;
}

void AssignBuckets(MatcherTables& tables) {
  std::vector<std::string> starts;
  for (std::string_view keyword : kKeywordTable) starts.emplace_back(keyword.substr(0, kFilterBytes));
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  // Greedy: each beginning joins the bucket whose set of four-byte combinations grows least,
  // so that few other texts pass the filter.
  std::array<std::array<std::bitset<128>, kFilterBytes>, kBuckets> sets{};
  std::vector<int> buckets;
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
    buckets.push_back(best);
    for (int j = 0; j < kFilterBytes; ++j) {
      auto byte = static_cast<unsigned char>(start[j]);
      sets[best][j].set(byte);
      for (unsigned char either : BothCases(byte)) tables.Bytes[j][either] |= static_cast<uint8_t>(1u << best);
    }
  }
  for (std::string_view keyword : kKeywordTable) {
    size_t at = static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), keyword.substr(0, kFilterBytes)) -
                                    starts.begin());
    auto bit = static_cast<uint8_t>(1u << buckets[at]);
    if (keyword.size() == kFilterBytes) {
      for (uint8_t& entry : tables.FifthBytes) entry |= bit;
    } else {
      for (unsigned char byte : BothCases(static_cast<unsigned char>(keyword[kFilterBytes])))
        tables.FifthBytes[byte & 127] |= bit;
    }
  }
  std::vector<int> nibble_buckets = NibbleBuckets(starts, buckets);
  for (size_t i = 0; i < starts.size(); ++i) {
    auto bit = static_cast<uint8_t>(1u << nibble_buckets[i]);
    for (int j = 0; j < kFilterBytes; ++j) {
      for (unsigned char byte : BothCases(static_cast<unsigned char>(starts[i][static_cast<size_t>(j)]))) {
        for (int half = 0; half < 2; ++half) {
          tables.LowNibbles[j][half * 16 + (byte & 15)] |= bit;
          tables.HighNibbles[j][half * 16 + (byte >> 4)] |= bit;
        }
      }
    }
  }
}

// What a map holds for pattern `index`: its place in Patterns, in bytes.
uint16_t PatternPlace(size_t index) { return static_cast<uint16_t>(index * sizeof(Pattern)); }

void BuildPrefixTable(MatcherTables& tables) {
  std::vector<int> order(kKeywordCount);
  for (int i = 0; i < kKeywordCount; ++i) order[static_cast<size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [](int a, int b) {
    return kKeywordTable[size_t(a)].substr(0, 4) < kKeywordTable[size_t(b)].substr(0, 4);
  });
  for (size_t at = 0; at < order.size(); ++at) {
    auto number = static_cast<uint32_t>(order[at]);
    std::string_view keyword = kKeywordTable[number];
    Pattern& pattern = tables.Patterns[at];
    for (size_t i = 0; i < keyword.size(); ++i) {
      auto byte = static_cast<unsigned char>(keyword[i]);
      pattern.Fold[i] = BothCases(byte).Count > 1 ? 0x20 : 0;
      pattern.Text[i] = byte | pattern.Fold[i];
      pattern.Mask[i / 8] |= uint64_t{0xff} << (8 * (i % 8));
    }
    pattern.Length = static_cast<uint32_t>(keyword.size());
    tables.LongestKeyword = std::max(tables.LongestKeyword, keyword.size());
    pattern.LengthMask = static_cast<uint32_t>(LowBitsOf32(keyword.size()));
    pattern.Number = number;
  }
  // The last pattern never matches: longer than any window, and its first byte ORed with 0xff is
  // never 0. So no candidate led to it is noted.
  const auto no_pattern = static_cast<uint8_t>(kKeywordCount);
  tables.Patterns[no_pattern].Fold[0] = 0xff;
  tables.Patterns[no_pattern].Mask[0] = 0xff;
  tables.Patterns[no_pattern].LengthMask = 1;
  tables.Patterns[no_pattern].Length = 255;
  tables.Patterns[no_pattern].Number = kKeywordCount;

  std::vector<PrefixEntry> entries;
  // Map 0 serves the empty slots.
  std::fill_n(tables.Maps.begin(), 256, PatternPlace(no_pattern));
  size_t maps = 1;
  for (size_t i = 0; i < no_pattern;) {
    std::string_view prefix = kKeywordTable[tables.Patterns[i].Number].substr(0, 4);
    size_t end = i;
    while (end < no_pattern && kKeywordTable[tables.Patterns[end].Number].substr(0, 4) == prefix) ++end;
    PrefixEntry entry;
    entry.Prefix = Load32(reinterpret_cast<const unsigned char*>(prefix.data())) | kFold32;
    // The fixed keyword table has few prefixes.
    if (maps == kMapCount) std::abort();
    uint16_t* map = tables.Maps.data() + 256 * maps;
    entry.MapStart = static_cast<uint16_t>(256 * maps++);
    std::fill_n(map, 256, PatternPlace(i));
    if (end - i > 1) {
      size_t shortest = kComparedBytes;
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
      // The fixed keyword table always has such a byte.
      if (offset == shortest) std::abort();
      std::fill_n(map, 256, PatternPlace(no_pattern));
      for (size_t m = i; m < end; ++m) {
        for (unsigned char byte :
             BothCases(static_cast<unsigned char>(kKeywordTable[tables.Patterns[m].Number][offset])))
          map[byte] = PatternPlace(m);
      }
      entry.Offset = static_cast<uint8_t>(offset);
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
  for (const PrefixEntry& entry : entries) tables.Prefixes[PrefixSlot(entry.Prefix, candidate)] = entry;
}

// Marks the two bytes `a` and `b`, in any case, with `role`.
void MarkPair(MatcherTables& tables, unsigned char a, unsigned char b, uint8_t role) {
  for (unsigned char first : BothCases(a)) {
    for (unsigned char second : BothCases(b)) {
      const unsigned char pair[2] = {first, second};
      tables.Pairs[Load16(pair)] |= role;
    }
  }
}

void BuildPairTable(MatcherTables& tables) {
  for (std::string_view keyword : kKeywordTable) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(keyword[i]); };
    MarkPair(tables, byte(2), byte(3), kThirdAndFourth);
    MarkPair(tables, byte(1), byte(2), kSecondAndThird);
    MarkPair(tables, byte(0), byte(1), kFirstAndSecond);
    // A keyword of four is followed by any byte.
    if (keyword.size() > kFilterBytes) {
      MarkPair(tables, byte(3), byte(4), kFourthAndFifth);
    } else {
      for (int next = 0; next < 256; ++next)
        MarkPair(tables, byte(3), static_cast<unsigned char>(next), kFourthAndFifth);
    }
  }
}

MatcherTables BuildMatcherTables() {
  MatcherTables tables;
  BuildPairTable(tables);
  AssignBuckets(tables);
  BuildPrefixTable(tables);
  return tables;
}

}  // namespace

const MatcherTables& Tables() {
  static const MatcherTables tables = BuildMatcherTables();
  return tables;
}
