#pragma once

// What the matcher paths share: the keyword tables, the confirmation of a candidate start and the
// tally of lines taken kStride start positions at a time. Included only by keyword_matcher*.cpp.
//
// Words used here:
//   stride           kStride start positions taken in one step, each kind of position as a mask
//                    (bit i for the position base + i).
//   candidate        a start position whose first bytes pass the filter; confirmed or dropped by
//                    comparing the one keyword it can begin, and counted only when that keyword
//                    ends inside the searched window of its line.
//   roomy start      a position so early in its line that every keyword starting there ends inside
//                    the searched window: its candidates need no line start to be counted.
//   late candidate   one that is not roomy: it counts only if its keyword ends inside the window.
//   note             a keyword found, with the number of its line, counted later (CountNotes) so
//                    that no set of keywords seen has to be emptied at every CR.
//   folded           with bit 5 (0x20) set: the letters of the keywords in lower case. The filters
//                    take both cases, so the text is never upper-cased; the compares fold only the
//                    bytes where the keyword has a letter.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "korval/scan/keyword_matcher.h"
#include "platform/ascii.h"

#if defined(__x86_64__) || defined(__i386__)
#define KORVAL_X86 1
#endif
#if defined(__aarch64__)
#define KORVAL_ARM64 1
#endif

constexpr size_t kWindow = kSearchedColumns;
// The shortest keywords ("ANSI", "RIP ") have four characters.
constexpr size_t kShortestKeyword = 4;
constexpr size_t kComparedBytes = 24;  // the compares cover 24 bytes (three 8-byte words)
constexpr int kPrefixBits = 9;
constexpr int kBuckets = 8;
// The filter looks at this many bytes from each start position.
constexpr int kFilterBytes = 4;
// Start positions looked at in one step of TallyCompleteLines: a mask of them is a 64-bit word.
constexpr size_t kStride = 64;
// Bit 5 of every byte: what tells a to z from A to Z.
constexpr uint32_t kFold32 = 0x20202020u;

// One per keyword, and one more that never matches and counts nothing: the misses' slot.
constexpr size_t kPatternCount = kKeywordCount + 1;
// One map for the empty slots and one per four-character prefix.
constexpr int kMapCount = 64;

// One keyword laid out so that comparing it takes no loop: as 32 bytes, or as three masked 8-byte
// words. Text ORed with Fold equals the keyword's text exactly where the line holds the keyword in
// any case of its letters.
// 128 bytes, so that a pattern's place is found by a shift.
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
// leads, in either case, to its pattern, other bytes to the pattern that never matches.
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
  std::array<uint8_t, kMapCount * 256> Maps{};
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
  return tables.Patterns[tables.Maps[size_t{entry.MapStart} + at[entry.Offset]]];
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

// The offset of the first CR from `from` before `end`; `end` when there is none. The one line-end
// search of every path, for the lines whose rest after the searched window is passed over.
inline size_t FindCr(const unsigned char* text, size_t from, size_t end) {
  const void* cr = std::memchr(text + from, kCr, end - from);
  return cr == nullptr ? end : static_cast<size_t>(static_cast<const unsigned char*>(cr) - text);
}

// The bits set, written out so that the portable path calls no library function; where the
// processor has the instruction, the compiler turns this into it.
inline int CountBits(uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((bits * 0x0101010101010101u) >> 56);
}

// One TallyCompleteLines call taken a stride of kStride start positions at a time, each stride given as
// two masks: the positions that hold a CR, and the candidates that may start a keyword. Free of
// branches per candidate and per line: each keyword found is noted with the number of its line,
// and a note counts when the keyword was last counted for another line, so that no set of
// keywords seen has to be emptied at each CR. Only scalars here, so that they stay in registers.
struct StrideTally {
  const unsigned char* Text = nullptr;
  size_t Limit = 0;      // one past the CR of the last line taken
  size_t LineStart = 0;  // where the line that runs into the next stride starts
  int64_t Lines = 0;
  size_t NoteCount = 0;
};

// The keywords found, as (line number << 8) | keyword number - 1 in the order found, and their
// counts. Counting a keyword at once made the next candidate's loads wait for that store:
// counting the notes later in a loop of their own paid.
struct KeywordNotes {
  std::array<uint64_t, 1024> Notes;
  std::array<int64_t, kPatternCount> Counts{};
  std::array<int64_t, kPatternCount> CountedLine{};  // the number of the line last counted
};

// The last `byte` among the first `length` bytes of `text`, or nullptr: memrchr where the C library
// has it (glibc), a reverse search elsewhere (mingw-w64).
inline const void* LastByteOf(const char* text, char byte, size_t length) {
#if defined(__GLIBC__)
  return memrchr(text, byte, length);
#else
  const size_t at = std::string_view(text, length).rfind(byte);
  return at == std::string_view::npos ? nullptr : text + at;
#endif
}

// False when the text holds no line that can be taken (see TallyCompleteLines).
inline bool StartStrideTally(const char* text, size_t length, StrideTally& tally, KeywordNotes& notes) {
  if (length < 2) return false;
  // The last CR that at least one byte follows ends the last line taken.
  const void* last = LastByteOf(text, kCr, length - 1);
  if (last == nullptr) return false;
  tally.Text = reinterpret_cast<const unsigned char*>(text);
  tally.Limit = static_cast<size_t>(static_cast<const char*>(last) - text) + 1;
  notes.CountedLine.fill(-1);
  return true;
}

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

// The number of the line the candidate at `base + offset` lies in.
inline int64_t CandidateLine(const StrideTally& tally, unsigned offset, uint64_t crs) {
  return tally.Lines + CountBits(crs & ((uint64_t{1} << offset) - 1));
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

// Notes the pattern's keyword for line number `line` when `same` (the text at the candidate is
// the keyword).
inline void NoteKeyword(StrideTally& tally, KeywordNotes& notes, const Pattern& pattern, bool same, int64_t line) {
  notes.Notes[tally.NoteCount] = static_cast<uint64_t>(line) << 8 | pattern.Number;
  tally.NoteCount += same ? 1 : 0;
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

inline void CountNotes(KeywordNotes& notes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint64_t note = notes.Notes[i];
    size_t number = note & 0xff;
    auto line = static_cast<int64_t>(note >> 8);
    notes.Counts[number] += notes.CountedLine[number] != line ? 1 : 0;
    notes.CountedLine[number] = line;
  }
}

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

// Adds the counts to `tally`; returns the offset of the first line not taken.
inline size_t EndStrideTally(const StrideTally& stride, KeywordNotes& notes, KeywordTally& tally) {
  CountNotes(notes, stride.NoteCount);
  tally.Lines += stride.Lines;
  for (size_t k = 0; k < kKeywordCount; ++k) tally.Counts[k + 1] += notes.Counts[k];
  return stride.LineStart;
}

// The masks of positions below `limit - base` in a stride.
inline uint64_t StrideMask(const StrideTally& tally, size_t base) { return LowBits(tally.Limit - base); }

// The vector paths walk the text a line at a time: the masks of 64 start positions made at one
// place serve every line that starts and ends among them, so a line's candidates are those before
// its CR, all in one line and all inside its window, and a line of 64 bytes or more takes a second
// look at the window's last bytes. Only when a line starts beyond the masks' CRs are they made anew.
struct LineWalk {
  size_t MasksAt = 0;  // the position of bit 0 of the masks
  uint64_t Candidates = 0;
  uint64_t Crs = 0;
};

// A window no keyword ends beyond: every keyword found counts.
constexpr size_t kNoWindow = ~size_t{0};

// Where the line after the CR at `cr` starts: past an LF right after the CR.
inline size_t AfterLineEnd(const unsigned char* text, size_t cr) { return cr + 1 + (text[cr + 1] == kLf ? 1 : 0); }

// True when the masks hold the CR of the line starting at `line` (at or after MasksAt).
inline bool MasksHoldLine(const LineWalk& walk, size_t line) {
  size_t offset = line - walk.MasksAt;
  return offset < kStride && (walk.Crs >> offset) != 0;
}

// The candidates of a line that starts at bit `offset` of `candidates` and whose CR stands at bit
// `cr` of the same (from `offset`): `cr` bits at most.
inline uint64_t LineCandidates(uint64_t candidates, size_t offset, size_t cr) {
  return (candidates >> offset) & LowBits(cr);
}

// Of the masks from the start of a line at `line`, its CRs `crs` and candidates `candidates`: the
// CRs before the first candidate and before Limit, which end lines that hold no keyword (blank
// lines, say), taken at once.
inline uint64_t CrsBeforeCandidates(const StrideTally& tally, size_t line, uint64_t crs, uint64_t candidates) {
  return crs & ((candidates & (0 - candidates)) - 1) & LowBits(tally.Limit - line);
}

// The candidates of the window's end in the 64 positions that follow a line's first 64 bytes:
// those where a keyword of four still ends inside the window, before `crs`' first CR.
inline uint64_t WindowEndCandidates(uint64_t candidates, uint64_t crs) {
  return candidates & LowBits(kWindow - kShortestKeyword + 1 - kStride) & (crs ^ (crs - 1)) >> 1;
}

// When the masks from a line's start hold this many CRs, the lines they end are taken in one step
// (a log of short or blank lines): one line at a time, the loop over each line's few candidates
// and the walk's own branches cost more than the masks.
constexpr int kShortLineRun = 4;

// Of the masks from the start of a line at `line` and its CRs `crs`: the CRs of the lines the
// step takes, those before Limit; the lines they end lie inside the 64 positions, so a keyword found
// in one of them ends inside its window.
inline uint64_t ShortLineCrs(const StrideTally& tally, size_t line, uint64_t crs) {
  return crs & LowBits(tally.Limit - line);
}

// True when the line at `line`, which the masks do not hold, starts right after them (or after
// an LF there): a run of blank or short lines reached their end. Its masks are then made at the 64
// positions after the present ones, which need not wait for where the run's last line ended.
inline bool ContinuesMasks(const LineWalk& walk, size_t line) { return line - walk.MasksAt - kStride <= 1; }

// True when the masks hold kShortLineRun CRs or more from `line` on.
inline bool ShortLinesAhead(const LineWalk& walk, size_t line) {
  return CountBits(walk.Crs >> (line - walk.MasksAt)) >= kShortLineRun;
}

// Counts the notes when another line could fill the list.
inline void CountNotesIfFull(StrideTally& tally, KeywordNotes& notes) {
  if (tally.NoteCount > notes.Notes.size() - 2 * kStride) {
    CountNotes(notes, tally.NoteCount);
    tally.NoteCount = 0;
  }
}

size_t TallyCompleteLinesPortable(const char* text, size_t length, KeywordTally& tally);
#ifdef KORVAL_X86
size_t TallyCompleteLinesAvx2(const char* text, size_t length, KeywordTally& tally);
size_t TallyCompleteLinesAvx512(const char* text, size_t length, KeywordTally& tally);
#endif
#ifdef KORVAL_ARM64
size_t TallyCompleteLinesNeon(const char* text, size_t length, KeywordTally& tally);
#endif
