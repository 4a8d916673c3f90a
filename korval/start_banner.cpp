/*
 * Draws the framed banner row by row, switching to yellow for the frame and to another colour for
 * the text inside, and ends the last row with a line break too, so that later output starts below
 * the frame.
 */
#include "korval/start_banner.h"

#include <string>

#include "platform/console.h"
#include "platform/cp437_glyphs.h"
#include "platform/pc_colours.h"

namespace {

constexpr int kBannerInnerWidth = 45;

}  // namespace

void ShowStartBanner(Console& console) {
  const std::string rule(kBannerInnerWidth, kDoubleHorizontal);
  const std::string edge(1, kVertical);
  const std::string blanks(kBannerInnerWidth, ' ');
  console.SetColour(kYellow);
  console.Write(kDoubleTopLeft + rule + kDoubleTopRight);
  console.LineBreak();
  console.Write(edge + " ");
  console.SetColour(kLightBlue);
  // The blank after the edge, the 11 characters of the name and 33 blanks fill the 45 inner
  // columns.
  console.Write("KORVAL v2.6" + std::string(33, ' '));
  console.SetColour(kYellow);
  console.Write(edge);
  console.LineBreak();
  console.Write(edge + blanks + edge);
  console.LineBreak();
  console.Write(edge + " ");
  console.SetColour(kWhite);
  std::string purpose = "Callers Log Statistics Bulletin Generator";
  // The text has 41 characters and gets three blanks; a text longer than 44 would be cut here,
  // which keeps the right edge in its column.
  purpose.resize(44, ' ');
  console.Write(purpose);
  console.SetColour(kYellow);
  console.Write(edge);
  console.LineBreak();
  console.Write(edge + blanks + edge);
  console.LineBreak();
  console.Write(kDoubleBottomLeft + rule + kDoubleBottomRight);
  console.LineBreak();
}
