#include "korval/scan/keyword_matcher.h"

#include <algorithm>
#include <bitset>
#include <string>
#include <vector>

#include "korval/scan/keyword_matcher_internal.h"
#include "korval/scan/keyword_table.h"
#include "platform/environment.h"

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
// (bit n for nibble n).
size_t NibblePasses(const std::array<uint16_t, kFilterBytes>& lows, const std::array<uint16_t, kFilterBytes>& highs) {
  size_t passes = 1;
  for (int j = 0; j < kFilterBytes; ++j) {
    // High nibbles 2, 3, 4 and 6 take every low nibble there; 5 and 7 only 0 to 10 (up to 'Z', 'z').
    auto all_lows = static_cast<size_t>(__builtin_popcount(lows[j]));
    auto full_highs = static_cast<size_t>(__builtin_popcount(highs[j] & 0x5cu));
    auto part_highs = static_cast<size_t>(__builtin_popcount(highs[j] & 0xa0u));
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
  // The last pattern never matches: longer than any window.
  const auto no_pattern = static_cast<uint8_t>(kKeywordCount);
  tables.Patterns[no_pattern].Length = 255;
  tables.Patterns[no_pattern].Number = kKeywordCount;

  std::vector<PrefixEntry> entries;
  // Map 0 serves the empty slots.
  std::fill_n(tables.Maps.begin(), 256, no_pattern);
  size_t maps = 1;
  for (size_t i = 0; i < no_pattern;) {
    std::string_view prefix = kKeywordTable[tables.Patterns[i].Number].substr(0, 4);
    size_t end = i;
    while (end < no_pattern && kKeywordTable[tables.Patterns[end].Number].substr(0, 4) == prefix) ++end;
    PrefixEntry entry;
    entry.Prefix = Load32(reinterpret_cast<const unsigned char*>(prefix.data())) | kFold32;
    // The fixed keyword table has few prefixes.
    if (maps == kMapCount) std::abort();
    uint8_t* map = tables.Maps.data() + 256 * maps;
    entry.MapStart = static_cast<uint16_t>(256 * maps++);
    std::fill_n(map, 256, static_cast<uint8_t>(i));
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
      std::fill_n(map, 256, no_pattern);
      for (size_t m = i; m < end; ++m) {
        for (unsigned char byte :
             BothCases(static_cast<unsigned char>(kKeywordTable[tables.Patterns[m].Number][offset])))
          map[byte] = static_cast<uint8_t>(m);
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

// The byte-wise CRs of an 8-byte word as its high bits, exactly (no borrow runs into a neighbour).
uint64_t CrBytes(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
  uint64_t other = word ^ 0x0d0d0d0d0d0d0d0du;
  return ~(((other & kLow7) + kLow7) | other | kLow7);
}

// The high bits of the eight bytes, gathered into bits 0 to 7.
uint64_t GatherHighBits(uint64_t high) { return ((high >> 7) * 0x0102040810204080u) >> 56; }

// The start positions of a stride that may begin a keyword, from the byte pairs at even offsets
// alone: a keyword starting at an even offset has there its first and second bytes and two on its
// third and fourth; one starting at an odd offset has its second and third bytes after it and its
// fourth and fifth two on. (One pair per position let twice as many through.)
// The roles of the pairs at offsets 0, 4, 8, ... are gathered as four bits each in `at0`, those
// at 2, 6, 10, ... in `at2` (bit 0 of each for the pair at offset 2); then each role is moved to
// the bits of the start positions it speaks for.
uint64_t PairCandidates(const MatcherTables& tables, const unsigned char* at) {
  uint64_t at0 = 0;
  uint64_t at2 = 0;
  // Unrolled: the loop's own count and test cost as much as a look-up.
#pragma GCC unroll 16
  for (unsigned q = 0; q < kStride; q += 4) {
    at0 |= uint64_t{tables.Pairs[Load16(at + q)]} << q;
    at2 |= uint64_t{tables.Pairs[Load16(at + q + 2)]} << q;
  }
  const uint64_t after64 = tables.Pairs[Load16(at + kStride)];
  const uint64_t after66 = tables.Pairs[Load16(at + kStride + 2)];
  constexpr uint64_t kBit0 = 0x1111111111111111u;
  // The pair at offset q (bit q of at0, bit q-2 of at2) speaks for: its kThirdAndFourth for start
  // q-2, kSecondAndThird for q-1, kFirstAndSecond for q, kFourthAndFifth for q-3.
  const uint64_t third_fourth = ((at0 & kBit0) >> 2) | (at2 & kBit0) | (after64 & kThirdAndFourth) << 62;
  const uint64_t second_third = ((at0 & kBit0 << 1) >> 2) | (at2 & kBit0 << 1) | (after64 & kSecondAndThird) << 62;
  const uint64_t first_second = ((at0 & kBit0 << 2) >> 2) | (at2 & kBit0 << 2);
  const uint64_t fourth_fifth = ((at0 & kBit0 << 3) >> 6) | ((at2 & kBit0 << 3) >> 4) |
                                (after64 & kFourthAndFifth) << 58 | (after66 & kFourthAndFifth) << 60;
  return (third_fourth & first_second) | (second_third & fourth_fifth);
}

// The CRs of the 64 bytes from `at`. (A plain loop over the bytes, left to the compiler, ran at
// three quarters of the speed.)
uint64_t PortableCrs(const unsigned char* at) {
  uint64_t crs = 0;
  for (size_t word = 0; word < kStride / 8; ++word) crs |= GatherHighBits(CrBytes(Load64(at + 8 * word))) << (8 * word);
  return crs;
}

MatchPath RunnablePath(MatchPath path) { return MatchPathSupported(path) ? path : MatchPath::kPortable; }

}  // namespace

const MatcherTables& Tables() {
  static const MatcherTables tables = BuildMatcherTables();
  return tables;
}

// The byte pairs at every other position are looked up in a table of the pairs keywords hold, and
// a start position whose two pairs (see PairCandidates) both pass is a candidate: in a usual log a
// fifth more than there are keywords. (Looking each candidate up in the table of four-byte prefixes
// as well, before its keyword is compared, took more time than it saved.)
// The vector paths walk the text a line at a time instead (TallyCompleteLinesAvx2, ...Avx512 and
// ...Neon, copies of one loop that differ only in how the masks are made and a candidate compared:
// a change to one is a change to all three). They stay copies: a shared loop as a template would
// not take on the target attribute of its vector caller, so the compiler could not inline the
// vector compares into it. Here the line walk, which makes the masks about once per line rather
// than once per 64 bytes, ran slower: this path's masks cost more than all else.
size_t TallyCompleteLinesPortable(const char* text, size_t length, KeywordTally& tally) {
  const MatcherTables& tables = Tables();
  StrideTally stride;
  KeywordNotes notes;
  if (!StartStrideTally(text, length, stride, notes)) return 0;
  // Finding the next stride's candidates before this one's are taken, which paid in the vector
  // paths, did not pay here: finding them takes a loop of its own.
  for (size_t base = 0; base < stride.Limit;) {
    const unsigned char* at = stride.Text + base;
    uint64_t inside = StrideMask(stride, base);
    uint64_t crs = PortableCrs(at) & inside;
    uint64_t candidates = PairCandidates(tables, at) & inside;
    uint64_t roomy = RoomyStarts(tables, stride, base, crs);
    uint64_t late = candidates & ~roomy;
    NoteLateCandidates(tables, stride, notes, base, late & FirstLinePositions(crs), crs);
    for (candidates &= roomy; candidates != 0; candidates &= candidates - 1) {
      auto offset = static_cast<unsigned>(__builtin_ctzll(candidates));
      const Pattern& pattern = PatternAt(tables, at + offset);
      NoteKeyword(stride, notes, pattern, SameAsPattern(pattern, at + offset), CandidateLine(stride, offset, crs));
    }
    NoteLateCandidates(tables, stride, notes, base, late & ~FirstLinePositions(crs), crs);
    base = EndStride(stride, notes, base, crs);
  }
  return EndStrideTally(stride, notes, tally);
}

std::string_view MatchPathName(MatchPath path) {
  switch (path) {
    case MatchPath::kAvx2: return "avx2";
    case MatchPath::kAvx512: return "avx512";
    case MatchPath::kNeon: return "neon";
    case MatchPath::kPortable: break;
  }
  return "portable";
}

bool MatchPathSupported(MatchPath path) {
  switch (path) {
    case MatchPath::kPortable: return true;
#ifdef KORVAL_X86
    case MatchPath::kAvx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    case MatchPath::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    case MatchPath::kNeon: return false;
#elif defined(KORVAL_ARM64)
    case MatchPath::kNeon: return true;
    default: return false;
#else
    default: return false;
#endif
  }
  return false;
}

MatchPath FastestMatchPath() {
  for (MatchPath path : {MatchPath::kAvx512, MatchPath::kAvx2, MatchPath::kNeon}) {
    if (MatchPathSupported(path)) return path;
  }
  return MatchPath::kPortable;
}

MatchPath ChosenMatchPath(Environment& environment) {
  if (std::optional<std::string> name = environment.Variable("KORVAL_MATCH_PATH")) {
    for (MatchPath path : kMatchPaths) {
      if (MatchPathName(path) == *name && MatchPathSupported(path)) return path;
    }
  }
  return FastestMatchPath();
}

size_t TallyCompleteLines(MatchPath path, const char* text, size_t length, KeywordTally& tally) {
  switch (RunnablePath(path)) {
#ifdef KORVAL_X86
    case MatchPath::kAvx512: return TallyCompleteLinesAvx512(text, length, tally);
    case MatchPath::kAvx2: return TallyCompleteLinesAvx2(text, length, tally);
#endif
#ifdef KORVAL_ARM64
    case MatchPath::kNeon: return TallyCompleteLinesNeon(text, length, tally);
#endif
    default: return TallyCompleteLinesPortable(text, length, tally);
  }
}

void TallyLine(MatchPath path, std::string_view line, KeywordTally& tally) {
  // The searched part, a CR and one more byte make a text of one complete line.
  std::array<char, kWindow + 2 + kTextPadding> text{};
  size_t window = std::min(line.size(), kWindow);
  std::memcpy(text.data(), line.data(), window);
  text[window] = static_cast<char>(kCr);
  TallyCompleteLines(path, text.data(), window + 2, tally);
}

KeywordSet FindKeywords(MatchPath path, std::string_view line) {
  KeywordTally tally;
  TallyLine(path, line, tally);
  KeywordSet found{};
  for (int k = 1; k <= kKeywordCount; ++k) {
    if (tally.Counts[static_cast<size_t>(k)] != 0)
      found[static_cast<size_t>(k - 1) / 64] |= uint64_t{1} << ((k - 1) % 64);
  }
  return found;
}
