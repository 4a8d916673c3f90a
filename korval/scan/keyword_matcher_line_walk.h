// The line walk of the vector paths, written once. Not a header of its own: each vector file
// includes it inside its target region (KORVAL_TARGET_REGION) and its path's namespace, after
// keyword_matcher_line_steps.h and its own (in an anonymous namespace there)
//   VectorFilter         the registers of its filter,
//   MakeVectorFilter     (tables) -> VectorFilter, made once per call,
//   VectorStride         (filter, at, candidates, crs): the candidates and CRs of the 64 start
//                        positions from `at`,
//   VectorSameAsPattern  (pattern, at): SameAsPattern, as that path compares.
// So the walk is compiled for the file's vector unit, its vector calls inlined into it, and it
// defines that path's TallyCompleteLines.

namespace {

// Notes the keywords of `candidates` (bit i for `at + i`), each in line number walk.Lines plus the
// CRs of `crs` before it (0 for the candidates of one line); only those that end within `window`
// bytes of `at` when `window` is below kNoWindow.
inline void NoteLineKeywords(const MatcherTables& tables, StrideTally& walk, KeywordNotes& notes,
                             const unsigned char* at, uint64_t candidates, uint64_t crs, size_t window) {
  for (; candidates != 0; candidates &= candidates - 1) {
    auto offset = static_cast<unsigned>(__builtin_ctzll(candidates));
    const Pattern& pattern = PatternAt(tables, at + offset);
    bool inside = window == kNoWindow || offset + pattern.Length <= window;
    NoteKeyword(walk, notes, pattern, VectorSameAsPattern(pattern, at + offset) & inside,
                CandidateLine(walk, offset, crs));
  }
}

// Takes a line with no CR among its first 64 bytes, the masks made at its start; returns where
// the next line starts, the masks left those of the 64 positions after the line's first 64.
inline size_t TakeLongLine(const MatcherTables& tables, const VectorFilter& filter, StrideTally& walk,
                           KeywordNotes& notes, LineWalk& masks, size_t line) {
  const unsigned char* at = walk.Text + line;
  NoteLineKeywords(tables, walk, notes, at, masks.Candidates, 0, kWindow);
  masks.MasksAt = line + kStride;
  VectorStride(filter, at + kStride, masks.Candidates, masks.Crs);
  const uint64_t end_candidates = masks.Candidates, end_crs = masks.Crs;
  NoteLineKeywords(tables, walk, notes, at + kStride, WindowEndCandidates(end_candidates, end_crs), 0,
                   kWindow - kStride);
  // No CR among the first 64 bytes: one stands after them, at Limit - 1 at the latest.
  size_t cr = end_crs != 0 ? line + kStride + static_cast<size_t>(__builtin_ctzll(end_crs))
                           : FindCr(walk.Text, line + 2 * kStride, walk.Limit);
  return AfterLineEnd(walk.Text, cr);
}

}  // namespace

size_t TallyCompleteLines(const char* text, size_t length, KeywordTally& tally) {
  const MatcherTables& tables = Tables();
  const VectorFilter filter = MakeVectorFilter(tables);
  StrideTally stride;
  KeywordNotes notes;
  if (!StartStrideTally(text, length, stride, notes)) return 0;
  LineWalk walk;
  VectorStride(filter, stride.Text, walk.Candidates, walk.Crs);
  size_t line = 0;
  bool short_lines = false;
  while (line < stride.Limit) {
    size_t offset = line - walk.MasksAt;
    uint64_t crs = walk.Crs >> offset;
    if (short_lines) {
      const uint64_t ends = ShortLineCrs(stride, line, crs);
      const auto last = static_cast<size_t>(63 - __builtin_clzll(ends));
      NoteLineKeywords(tables, stride, notes, stride.Text + line, LineCandidates(walk.Candidates, offset, last), ends,
                       kNoWindow);
      stride.Lines += CountBits(ends) - 1;
      line = AfterLineEnd(stride.Text, line + last);
      if (!MasksHoldLine(walk, line)) {
        // Two calls, not one at a chosen place: a conditional move would make the masks wait for
        // the line end again.
        if (ContinuesMasks(walk, line)) {
          walk.MasksAt += kStride;
          VectorStride(filter, stride.Text + walk.MasksAt, walk.Candidates, walk.Crs);
        } else {
          walk.MasksAt = line;
          VectorStride(filter, stride.Text + line, walk.Candidates, walk.Crs);
        }
      }
      short_lines = ShortLinesAhead(walk, line);
    } else if (crs == 0) {
      if (offset != 0) {
        // Masks made after a run of short lines hold only part of this line.
        walk.MasksAt = line;
        VectorStride(filter, stride.Text + line, walk.Candidates, walk.Crs);
        if (walk.Crs != 0) continue;
      }
      line = TakeLongLine(tables, filter, stride, notes, walk, line);
      if (!MasksHoldLine(walk, line)) {
        walk.MasksAt = line;
        VectorStride(filter, stride.Text + line, walk.Candidates, walk.Crs);
      }
    } else {
      auto cr = static_cast<size_t>(__builtin_ctzll(crs));
      uint64_t candidates = LineCandidates(walk.Candidates, offset, cr);
      const unsigned char* at = stride.Text + line;
      if (candidates == 0) {
        // This line and the next ones up to the next candidate hold no keyword.
        uint64_t ends = CrsBeforeCandidates(stride, line, crs, walk.Candidates >> offset);
        cr = 63 - static_cast<size_t>(__builtin_clzll(ends));
        stride.Lines += CountBits(ends) - 1;
        line = AfterLineEnd(stride.Text, line + cr);
        if (!MasksHoldLine(walk, line) && ContinuesMasks(walk, line)) {
          walk.MasksAt += kStride;
          VectorStride(filter, stride.Text + walk.MasksAt, walk.Candidates, walk.Crs);
          ++stride.Lines;
          continue;
        }
      } else {
        line = AfterLineEnd(stride.Text, line + cr);
      }
      // The masks of the next line are made before this one's candidates are taken: the end of
      // that loop is often guessed wrong, and the work made before it is not lost then.
      if (!MasksHoldLine(walk, line)) {
        walk.MasksAt = line;
        VectorStride(filter, stride.Text + line, walk.Candidates, walk.Crs);
      } else {
        short_lines = ShortLinesAhead(walk, line);
      }
      // A keyword that ends before the CR ends inside the window: the CR is among the first 64 bytes.
      NoteLineKeywords(tables, stride, notes, at, candidates, 0, kNoWindow);
    }
    ++stride.Lines;
    CountNotesIfFull(stride, notes);
  }
  stride.LineStart = line;
  return EndStrideTally(stride, notes, tally);
}
