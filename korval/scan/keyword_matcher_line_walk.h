// The line walk of the vector paths, written once. Not a header of its own: each vector file
// includes it inside its target region (KORVAL_TARGET_REGION) and its path's namespace, after
// keyword_matcher_line_steps.h and its own (in an anonymous namespace there)
//   VectorFilter         the registers of its filter,
//   MakeVectorFilter     (tables) -> VectorFilter, made once per call,
//   CtrlZs               what the strides gather of the Ctrl-Zs they saw, NoCtrlZs() before any,
//   MaySeeCtrlZ          (CtrlZs): true when a stride saw one (or a byte past the text was one),
//   VectorStride         (filter, at, candidates, crs, ctrl_zs): the candidates and CRs of the 64
//                        start positions from `at`, its Ctrl-Zs gathered into `ctrl_zs`,
//   VectorLineEnds       (at): the CRs and Ctrl-Zs of the 64 bytes from `at`,
//   VectorSameAsPattern  (pattern, at): SameAsPattern, as that path compares.
// So the walk is compiled for the file's vector unit, its vector calls inlined into it, and it
// defines that path's TallyCompleteLines and FindLineEnd.

namespace {

// The offset of the first CR or Ctrl-Z from `from` before `end`; `end` when there is none.
// Reads up to 63 bytes after `end`.
inline size_t FindLineEndIn(const unsigned char* text, size_t from, size_t end) {
  for (size_t at = from; at < end; at += kStride) {
    if (const uint64_t ends = VectorLineEnds(text + at); ends != 0)
      return std::min(end, at + static_cast<size_t>(__builtin_ctzll(ends)));
  }
  return end;
}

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

// Takes the line at `at` (its masks `candidates`), which has no CR among its first 64 bytes, and
// moves `at` to the next line. False when a Ctrl-Z ends the line first.
inline bool TakeLongLine(const MatcherTables& tables, const VectorFilter& filter, StrideTally& walk,
                         KeywordNotes& notes, CtrlZs& ctrl_zs, uint64_t candidates, const unsigned char*& at) {
  // A line after a CR LF starts past its LF, and so does its window.
  const size_t window = kWindow + (at != walk.Text && *at == kLf ? 1 : 0);
  NoteLineKeywords(tables, walk, notes, at, candidates, 0, window);
  uint64_t end_candidates, end_crs;
  VectorStride(filter, at + kStride, end_candidates, end_crs, ctrl_zs);
  NoteLineKeywords(tables, walk, notes, at + kStride, WindowEndCandidates(end_candidates, end_crs), 0,
                   window - kStride);
  ++walk.Lines;
  if (end_crs != 0) {
    at += kStride + static_cast<size_t>(__builtin_ctzll(end_crs)) + 1;
    return true;
  }
  // A CR stands at Limit - 1 at the latest.
  const size_t end = FindLineEndIn(walk.Text, static_cast<size_t>(at - walk.Text) + 2 * kStride, walk.Limit);
  at = walk.Text + end + 1;
  return walk.Text[end] != kCtrlZ;
}

// Takes the lines of `text` as TallyCompleteLines does when no Ctrl-Z stands before the last CR
// that a byte follows; else takes none and gives the offset of the first Ctrl-Z (`ctrl_z`).
inline bool WalkLines(const MatcherTables& tables, const VectorFilter& filter, const char* text, size_t length,
                      KeywordTally& tally, size_t& next, size_t& ctrl_z) {
  StrideTally walk;
  KeywordNotes notes;
  next = 0;
  if (!StartStrideTally(text, length, walk, notes)) return true;
  CtrlZs ctrl_zs = NoCtrlZs();
  const unsigned char* const limit = walk.Text + walk.Limit;
  // Up to 64 positions before Limit, no CR of the masks lies past it.
  const unsigned char* const near_limit = walk.Limit > kStride ? limit - kStride : walk.Text;
  const unsigned char* at = walk.Text;
  uint64_t candidates, crs;
  VectorStride(filter, at, candidates, crs, ctrl_zs);
  bool stopped = false;
  while (at < limit) {
    uint64_t step_crs = crs;
    if (at >= near_limit) step_crs &= LowBits(static_cast<size_t>(limit - at));
    CountNotesIfFull(walk, notes);
    if (step_crs == 0) {
      if (!TakeLongLine(tables, filter, walk, notes, ctrl_zs, candidates, at)) {
        stopped = true;
        break;
      }
      VectorStride(filter, at, candidates, crs, ctrl_zs);
      continue;
    }
    // Every line that ends among the 64 positions, in one step: a keyword found ends before its
    // line's CR, so inside its window. Most often it is one line, whose candidates need no count
    // of the CRs before them.
    const bool one_line = (step_crs & (step_crs - 1)) == 0;
    const size_t last =
        one_line ? static_cast<size_t>(__builtin_ctzll(step_crs)) : 63 ^ static_cast<size_t>(__builtin_clzll(step_crs));
    const uint64_t step_candidates = candidates & ((uint64_t{1} << last) - 1);
    const unsigned char* const step = at;
    // The next line starts at the byte after the CR, an LF of a CR LF included: an LF begins no
    // keyword, and only a long line's window needs to know where the line starts exactly. Its
    // masks are made before this step's candidates are taken: the end of that loop is often
    // guessed wrong, and the work made before it is not lost then.
    // When a run of blank or very short lines ends at the end of the 64 positions, the next masks
    // are made at the 64 positions after them, which need not wait for where it ended (a guess
    // that holds in such a run, and that a log of short lines of some length does not ask for).
    const bool run_to_end =
        CountBits(step_crs) >= kBlankRun && (last == kStride - 1 || (last == kStride - 2 && at[kStride - 1] == kLf));
    if (run_to_end) {
      at += kStride;
    } else {
      at += last + 1;
    }
    VectorStride(filter, at, candidates, crs, ctrl_zs);
    if (one_line) {
      NoteLineKeywords(tables, walk, notes, step, step_candidates, 0, kNoWindow);
    } else {
      NoteLineKeywords(tables, walk, notes, step, step_candidates, step_crs, kNoWindow);
    }
    walk.Lines += CountBits(step_crs);
  }
  if (stopped || MaySeeCtrlZ(ctrl_zs)) {
    const void* first = std::memchr(text, kCtrlZ, length);
    ctrl_z = first == nullptr ? length : static_cast<size_t>(static_cast<const char*>(first) - text);
    // A Ctrl-Z after the lines taken leaves them as they are.
    if (ctrl_z < walk.Limit) return false;
  }
  const auto line = static_cast<size_t>(at - walk.Text);
  walk.LineStart = line + (line != 0 && walk.Text[line] == kLf ? 1 : 0);
  next = EndStrideTally(walk, notes, tally);
  return true;
}

}  // namespace

size_t TallyCompleteLines(const char* text, size_t length, KeywordTally& tally) {
  const MatcherTables& tables = Tables();
  const VectorFilter filter = MakeVectorFilter(tables);
  size_t next = 0;
  size_t ctrl_z = length;
  // Up to the first Ctrl-Z and the Ctrl-Z itself, which settles a CR right before it: that text
  // has no Ctrl-Z before its last CR.
  if (!WalkLines(tables, filter, text, length, tally, next, ctrl_z))
    (void)WalkLines(tables, filter, text, ctrl_z + 1, tally, next, ctrl_z);
  return next;
}

size_t FindLineEnd(const char* text, size_t length) {
  return FindLineEndIn(reinterpret_cast<const unsigned char*>(text), 0, length);
}
