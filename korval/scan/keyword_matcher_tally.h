#pragma once

// The tally every matcher path keeps for one TallyCompleteLines call: the lines taken and the
// keywords found in them, noted with the number of their line and counted later.
//
// Words used here and in the paths:
//   stride      kStride start positions taken in one step, each kind of position as a mask (bit i
//               for the position base + i).
//   candidate   a start position whose first bytes pass the filter; confirmed or dropped by
//               comparing the one keyword it can begin, and counted only when that keyword ends
//               inside the searched window of its line.
//   note        a keyword found, with the number of its line, counted later (CountNotes) so that no
//               set of keywords seen has to be emptied at every CR.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "korval/scan/keyword_matcher.h"
#include "korval/scan/keyword_matcher_tables.h"
#include "platform/ascii.h"

// Start positions looked at in one step of TallyCompleteLines: a mask of them is a 64-bit word.
constexpr size_t kStride = 64;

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
  std::array<uint64_t, kPatternCount> CountedNote{};  // the note last counted, of its line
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
  notes.CountedNote.fill(~uint64_t{0});
  return true;
}

// The number of the line the candidate at `base + offset` lies in.
inline int64_t CandidateLine(const StrideTally& tally, unsigned offset, uint64_t crs) {
  return tally.Lines + CountBits(crs & ((uint64_t{1} << offset) - 1));
}

// Notes the pattern's keyword for line number `line` when `same` (the text at the candidate is
// the keyword).
inline void NoteKeyword(StrideTally& tally, KeywordNotes& notes, const Pattern& pattern, bool same, int64_t line) {
  notes.Notes[tally.NoteCount] = static_cast<uint64_t>(line) << 8 | pattern.Number;
  tally.NoteCount += same ? 1 : 0;
}

inline void CountNotes(KeywordNotes& notes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // The notes of one keyword differ exactly where their lines do.
    uint64_t note = notes.Notes[i];
    size_t number = note & 0xff;
    notes.Counts[number] += notes.CountedNote[number] != note ? 1 : 0;
    notes.CountedNote[number] = note;
  }
}

// Adds the counts to `tally`; returns the offset of the first line not taken.
inline size_t EndStrideTally(const StrideTally& stride, KeywordNotes& notes, KeywordTally& tally) {
  CountNotes(notes, stride.NoteCount);
  tally.Lines += stride.Lines;
  for (size_t k = 0; k < kKeywordCount; ++k) tally.Counts[k + 1] += notes.Counts[k];
  return stride.LineStart;
}
