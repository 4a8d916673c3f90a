#pragma once

#include <cstdint>

// Both consoles draw the screen model in whole frames: the changes are gathered and a frame goes
// out once this long has passed since the first change it carries (about 30 frames a second,
// however fast the run writes), and whenever the run is about to wait or end.
constexpr int64_t kFrameMilliseconds = 33;

struct FramePacing {
  bool Unsent = false;  // the model holds changes the display does not show yet
  int64_t FirstUnsentMilliseconds = 0;
};

// Notes a change to the model made at `now` (milliseconds); true when the frame is due.
bool FrameDueAfterChange(FramePacing& pacing, int64_t now);

// Notes that a frame showing every change so far went out.
inline void NoteFrameSent(FramePacing& pacing) { pacing.Unsent = false; }
