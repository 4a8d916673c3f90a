/*
 * Leaves the text on screen as it is and sets only the colour and cursor position.
 */
#include "korval/end_run.h"

#include "platform/console.h"
#include "platform/pc_colours.h"

void EndRun(Console& console) {
  console.SetColour(kWhite);
  console.MoveTo(1, 12);
}
