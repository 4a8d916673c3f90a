/*
 * Times a frame from the first unsent change, so later changes never postpone it.
 */
#include "platform/frame_pacing.h"

bool FrameDueAfterChange(FramePacing& pacing, int64_t now) {
  if (!pacing.Unsent) {
    pacing.Unsent = true;
    pacing.FirstUnsentMilliseconds = now;
  }
  return now - pacing.FirstUnsentMilliseconds >= kFrameMilliseconds;
}
