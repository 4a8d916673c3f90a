// The portable path: plain C++, right on every machine, that takes the text a stride of kStride
// start positions at a time.
//
//   roomy start      a position so early in its line that every keyword starting there ends inside
//                    the searched window: its candidates need no line start to be counted.
//   late candidate   one that is not roomy: it counts only if its keyword ends inside the window.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "korval/scan/keyword_matcher_paths.h"
#include "korval/scan/keyword_matcher_tally.h"

namespace portable {
namespace {

// `if_set` when `condition`, else `otherwise`, without a branch: which one it is follows no pattern.
inline size_t Choose(bool condition, size_t if_set, size_t otherwise) {
  size_t mask = 0 - static_cast<size_t>(condition);
  return otherwise ^ ((otherwise ^ if_set) & mask);
}

// Where the line of the candidate at `base + offset` starts, `crs` being the stride's CRs.
inline size_t CandidateLineStart(const StrideTally& tally, size_t base, unsigned offset, uint64_t crs) {
  uint64_t before = crs & ((uint64_t{1} << offset) - 1);
  size_t after_cr = base + kStride - static_cast<size_t>(__builtin_clzll(before | 1));
  size_t start = after_cr + (tally.Text[after_cr] == kLf ? 1 : 0);
  return Choose(before != 0, start, tally.LineStart);
}

// The stride's positions that lie so early in their line that every keyword starting there ends
// inside the window; the other candidates need their line start. `crs` are the stride's CRs. The
// others lie before every roomy one of a later line or after every roomy one: noted before and
// after the roomy ones, the notes of a stride stay in the order of their lines.
inline uint64_t RoomyStarts(const MatcherTables& tables, const StrideTally& tally, size_t base, uint64_t crs) {
  const size_t roomy = kWindow - tables.LongestKeyword;
  // 63 when there is no CR, which gives the same positions as 64 would.
  auto first_cr = static_cast<size_t>(__builtin_ctzll(crs | uint64_t{1} << 63));
  // Up to the first CR the line is the one that runs into the stride; after it, a line starts
  // at first_cr + 1 at the earliest.
  size_t end_of_first = tally.LineStart + roomy + 1;
  size_t first = Choose(end_of_first > base, std::min(end_of_first - base, first_cr + 1), 0);
  return LowBits(first) | (LowBits(first_cr + 2 + roomy) & ~LowBits(first_cr + 1));
}

// NoteKeyword for a candidate at `position` that need not be roomy: it counts only when the
// keyword ends inside the window of its line.
inline void NoteCandidate(StrideTally& tally, KeywordNotes& notes, const Pattern& pattern, bool same, size_t base,
                          unsigned offset, uint64_t crs) {
  size_t line_start = CandidateLineStart(tally, base, offset, crs);
  NoteKeyword(tally, notes, pattern, same & (base + offset + pattern.Length <= line_start + kWindow),
              CandidateLine(tally, offset, crs));
}

// NoteCandidate for each of `candidates`, in order; they are few, so the plain compare serves.
inline void NoteLateCandidates(const MatcherTables& tables, StrideTally& tally, KeywordNotes& notes, size_t base,
                               uint64_t candidates, uint64_t crs) {
  for (; candidates != 0; candidates &= candidates - 1) {
    auto offset = static_cast<unsigned>(__builtin_ctzll(candidates));
    const Pattern& pattern = PatternAt(tables, tally.Text + base + offset);
    NoteCandidate(tally, notes, pattern, SameAsPattern(pattern, tally.Text + base + offset), base, offset, crs);
  }
}

// The stride's positions up to its first CR, all of them when it has none.
inline uint64_t FirstLinePositions(uint64_t crs) { return crs ^ (crs - 1); }

// Takes the stride's CRs; returns where the next stride starts: kStride on, or at the CR that ends a
// line whose searched window lies behind.
inline size_t EndStride(StrideTally& tally, KeywordNotes& notes, size_t base, uint64_t crs) {
  size_t after_cr = base + kStride - static_cast<size_t>(__builtin_clzll(crs | 1));
  size_t start = after_cr + (tally.Text[after_cr] == kLf ? 1 : 0);
  tally.LineStart = Choose(crs != 0, start, tally.LineStart);
  tally.Lines += CountBits(crs);
  if (tally.NoteCount > notes.Notes.size() - kStride) {
    CountNotes(notes, tally.NoteCount);
    tally.NoteCount = 0;
  }
  size_t next = base + kStride;
  // The rest of a long line holds nothing to count.
  if (next + kShortestKeyword > tally.LineStart + kWindow && next < tally.Limit)
    next = FindCr(tally.Text, next, tally.Limit);
  return next;
}

// The masks of positions below `limit - base` in a stride.
inline uint64_t StrideMask(const StrideTally& tally, size_t base) { return LowBits(tally.Limit - base); }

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

}  // namespace

// The byte pairs at every other position are looked up in a table of the pairs keywords hold, and
// a start position whose two pairs (see PairCandidates) both pass is a candidate: in a usual log a
// fifth more than there are keywords. (Looking each candidate up in the table of four-byte prefixes
// as well, before its keyword is compared, took more time than it saved.)
// The vector paths walk the text a line at a time instead (keyword_matcher_line_walk.h). Here the
// line walk, which makes the masks about once per line rather than once per 64 bytes, ran slower:
// this path's masks cost more than all else.
size_t TallyCompleteLines(const char* text, size_t length, KeywordTally& tally) {
  const MatcherTables& tables = Tables();
  // Up to the first Ctrl-Z and the Ctrl-Z itself, which settles a CR right before it.
  if (const void* ctrl_z = std::memchr(text, kCtrlZ, length); ctrl_z != nullptr)
    length = static_cast<size_t>(static_cast<const char*>(ctrl_z) - text) + 1;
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

size_t FindLineEnd(const char* text, size_t length) {
  const size_t cr = FindCr(reinterpret_cast<const unsigned char*>(text), 0, length);
  const void* ctrl_z = std::memchr(text, kCtrlZ, cr);
  return ctrl_z == nullptr ? cr : static_cast<size_t>(static_cast<const char*>(ctrl_z) - text);
}

}  // namespace portable
