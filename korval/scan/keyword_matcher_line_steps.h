#pragma once

// The steps of the vector paths' line walk (keyword_matcher_line_walk.h), and the target regions
// their files compile the walk in.

#include <cstddef>
#include <cstdint>

#include "korval/scan/keyword_matcher_tally.h"

// Every function defined between KORVAL_TARGET_REGION("feature,...") and KORVAL_END_TARGET_REGION
// is compiled for those processor features, as if each carried __attribute__((target(...))): the
// line walk included there is built for the file's vector unit and inlines its vector calls.
#define KORVAL_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define KORVAL_TARGET_REGION(features) \
  KORVAL_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define KORVAL_END_TARGET_REGION _Pragma("clang attribute pop")
#else
#define KORVAL_TARGET_REGION(features) _Pragma("GCC push_options") KORVAL_PRAGMA(GCC target(features))
#define KORVAL_END_TARGET_REGION _Pragma("GCC pop_options")
#endif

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
