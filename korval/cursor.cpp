/*
 * Switches the text cursor between hidden and visible and keeps CursorHidden in step, which
 * FatalStop reads to decide whether to restore the shape.
 */
#include "korval/cursor.h"

#include "platform/console.h"

void HideCursor(Console& console, RunState& state) {
  console.SetCursorShape(CursorShape::kHidden);
  state.CursorHidden = true;
}

void RestoreCursor(Console& console, RunState& state) {
  console.SetCursorShape(console.StartupVideoMode() == kVideoModeColourText ? CursorShape::kLines6To7
                                                                            : CursorShape::kLines12To13);
  state.CursorHidden = false;
}
