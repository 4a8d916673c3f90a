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

// The vector paths walk the text a step at a time: the masks of the 64 start positions from the
// step's first line start, made once for the step, serve every line whose CR they hold, so a
// line's candidates are those before its CR, all inside its window. A line with no CR among them
// (64 bytes or more) looks at its window's last bytes in the next 64 positions, and past them the
// walk searches for its end. The walk looks for a Ctrl-Z in the same compares: the strides gather
// whether one stands among their bytes, and the search past a long line stops at one as at a CR.
//
// (Masks made once per stride of the text instead, each line's bits shifted out of the two strides
// it lies in, came to 0.97 mask sets per 64 bytes of the generated log, where this walk makes
// 1.22, but took 6 % more time on AVX2 and 18 % more on AVX-512: the shifts, and the guess whether
// a line ends past the first stride, cost more than the masks.)

// A step of this many lines or more is a run of blank or very short lines (of three bytes on
// average at most).
constexpr int kBlankRun = 16;

// A window no keyword ends beyond: every keyword found counts.
constexpr size_t kNoWindow = ~size_t{0};

// The candidates of the window's end in the 64 positions that follow a line's first 64 bytes:
// those where a keyword of four still ends inside the window of a line that starts 64 positions
// before them, or one later (after the LF of a CR LF), before `crs`' first CR.
inline uint64_t WindowEndCandidates(uint64_t candidates, uint64_t crs) {
  return candidates & LowBits(kWindow + 1 - kShortestKeyword + 1 - kStride) & (crs ^ (crs - 1)) >> 1;
}

// Counts the notes when the next step's could fill the list.
inline void CountNotesIfFull(StrideTally& tally, KeywordNotes& notes) {
  if (tally.NoteCount > notes.Notes.size() - 4 * kStride) {
    CountNotes(notes, tally.NoteCount);
    tally.NoteCount = 0;
  }
}
