#pragma once

// The keyword matcher's tables, built once from the keyword table, and their look-ups: the one
// keyword a start position can begin and its compare. Every matcher path reads them.
//
//   folded   with bit 5 (0x20) set: the letters of the keywords in lower case. The filters take
//            both cases, so the text is never upper-cased; the compares fold only the bytes where
//            the keyword has a letter.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "korval/scan/keyword_matcher.h"
#include "korval/scan/keyword_table.h"

constexpr size_t kWindow = kSearchedColumns;
// The shortest keywords ("ANSI", "RIP ") have four characters.
constexpr size_t kShortestKeyword = 4;
constexpr size_t kComparedBytes = 24;  // the compares cover 24 bytes (three 8-byte words)
constexpr int kPrefixBits = 9;
constexpr int kBuckets = 8;
// The filter looks at this many bytes from each start position.
constexpr int kFilterBytes = 4;
// Whether the nibble filter looks up the high nibble of each of those bytes as well as the low: a
// look-up of the low nibble alone gives 0 for a byte above 127 and lets through the bytes of any
// high nibble up to 7. (Of the choices measured side by side on the generated log, AVX2, buckets
// chosen for each: every high nibble looked up took 1.12x this one's time, the first, third and
// fourth 1.05x, the first three 1.06x, the first and fourth 1.17x, the first alone 1.26x, the
// third alone 1.29x; on short lines every high nibble 1.07x, on blank lines 1.35x.)
constexpr std::array<bool, kFilterBytes> kHighNibbleLooked = {true, false, true, false};
// Bit 5 of every byte: what tells a to z from A to Z.
constexpr uint32_t kFold32 = 0x20202020u;

// One per keyword, and one more that never matches and counts nothing: the misses' slot.
constexpr size_t kPatternCount = kKeywordCount + 1;
// One map for the empty slots and one per four-character prefix.
constexpr int kMapCount = 64;

// One keyword laid out so that comparing it takes no loop: as 32 bytes, or as three masked 8-byte
// words. Text ORed with Fold equals the keyword's text exactly where the line holds the keyword in
// any case of its letters. 128 bytes.
struct alignas(64) Pattern {
  uint8_t Text[32] = {};  // the keyword folded, then zeros
  uint8_t Fold[32] = {};  // 0x20 over the keyword's letters
  uint64_t Mask[3] = {};  // 0xff over the keyword's bytes in each 8-byte word of Text
  uint32_t Length = 0;
  uint32_t LengthMask = 0;  // bits 0 to Length - 1
  uint32_t Number = 0;      // keyword number - 1; kKeywordCount for the pattern that never matches
};
static_assert(sizeof(Pattern) == 128);

// The keywords that begin with one four-character prefix (folded), patterns First onwards, and the
// map that picks the one among them that can start at a position from the byte at Offset. For a
// single keyword every byte leads to it; for several, the byte at Offset differs in each and
// leads, in either case, to its pattern, other bytes to the pattern that never matches. A map
// holds a pattern's place in Patterns in bytes, which finds the pattern with no shift.
struct PrefixEntry {
  uint32_t Prefix = 0;
  uint16_t MapStart = 0;  // the map's first byte in Maps
  uint8_t Offset = 0;
};

// The roles of two bytes in Pairs.
constexpr uint8_t kThirdAndFourth = 1;
constexpr uint8_t kSecondAndThird = 2;
constexpr uint8_t kFirstAndSecond = 4;
constexpr uint8_t kFourthAndFifth = 8;

struct MatcherTables {
  std::array<Pattern, kPatternCount> Patterns{};
  std::array<PrefixEntry, 1 << kPrefixBits> Prefixes{};
  uint32_t Multiplier = 0;
  std::array<uint16_t, kMapCount * 256> Maps{};
  // Per byte position 0 to 3 of a keyword start, the buckets of keyword beginnings whose byte at
  // that position has the index's value (7 bits), or its low and high nibble, in either case; the
  // nibble filter groups the beginnings into buckets of its own.
  alignas(64) uint8_t Bytes[kFilterBytes][128] = {};
  // The same for the byte after the start, in the buckets of Bytes: the fifth byte of each keyword
  // with that start, any byte for a keyword of four.
  alignas(64) uint8_t FifthBytes[128] = {};
  alignas(32) uint8_t LowNibbles[kFilterBytes][32] = {};
  alignas(32) uint8_t HighNibbles[kFilterBytes][32] = {};
  // Per two bytes (as Load16 reads them, in any case): which two bytes of a keyword they can be
  // (the roles below, ORed).
  std::array<uint8_t, 1 << 16> Pairs{};
  size_t LongestKeyword = 0;  // its length
};

// Built once, on first use.
const MatcherTables& Tables();

inline uint16_t Load16(const unsigned char* bytes) {
  uint16_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

inline uint32_t Load32(const unsigned char* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

inline uint64_t Load64(const unsigned char* bytes) {
  uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Bits 0 to n-1, for n up to 64 and more.
inline uint64_t LowBits(size_t n) {
  uint64_t below = (uint64_t{1} << (n & 63)) - 1;
  return n >= 64 ? ~uint64_t{0} : below;
}

inline uint32_t PrefixSlot(uint32_t prefix, uint32_t multiplier) { return (prefix * multiplier) >> (32 - kPrefixBits); }

// The one pattern that can start at `at`: its first four bytes, folded, pick a prefix entry, and
// for a prefix shared by several keywords one more byte picks among them. Reads up to 15 bytes from
// `at`.
inline const Pattern& PatternAt(const MatcherTables& tables, const unsigned char* at) {
  const PrefixEntry& entry = tables.Prefixes[PrefixSlot(Load32(at) | kFold32, tables.Multiplier)];
  const size_t place = tables.Maps[size_t{entry.MapStart} + at[entry.Offset]];
  return *reinterpret_cast<const Pattern*>(reinterpret_cast<const unsigned char*>(tables.Patterns.data()) + place);
}

// True when the pattern's keyword stands at `at`, in any case. Reads 24 bytes from `at`.
inline bool SameAsPattern(const Pattern& pattern, const unsigned char* at) {
  uint64_t differ = 0;
  for (size_t word = 0; word < kComparedBytes / 8; ++word) {
    uint64_t text = Load64(at + 8 * word) | Load64(pattern.Fold + 8 * word);
    differ |= (text ^ Load64(pattern.Text + 8 * word)) & pattern.Mask[word];
  }
  return differ == 0;
}
