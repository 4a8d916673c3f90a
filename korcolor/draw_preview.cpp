/*
 * Paints the sample bulletin from top to bottom as coloured pieces of text. DrawPreview clears the
 * console and calls one helper per row; each helper sends its pieces through a shared Painter and
 * closes with a line break. Nothing positions the cursor between rows, so the order of calls is
 * the layout. The text widths must add up to 79 columns in each row: 2 for the left edge, 75
 * inside and 2 for the right edge.
 */
#include "korcolor/draw_preview.h"

#include <initializer_list>
#include <string>

#include "platform/console.h"
#include "platform/cp437_glyphs.h"
#include "platform/pc_colours.h"

namespace {

// These two colours are fixed; the sysop's choice does not change them.
constexpr int kProgramColour = kLightBlue;
constexpr int kFooterColour = kDarkGrey;

// An edge and the blank between it and what the edge frames.
const std::string kEdgeLeft{kVertical, ' '};
const std::string kEdgeRight{' ', kVertical};
// Parentheses ask for one copy of the character; braces would make a two-character string starting
// with byte 1.
const std::string kInnerEdge(1, kVertical);

// Holds references only, so it must not outlive the console or the choice.
struct Painter {
  Console& Out;
  const ColourChoice& Choice;

  void Piece(int colour, std::string_view text) const {
    // Set before each write, so no piece depends on the colour its predecessor left behind.
    Out.SetColour(colour);
    Out.Write(text);
  }
  void Piece(ColourRole role, std::string_view text) const { Piece(Choice.Colour(role), text); }
};

// The result is length + 2 characters: 77 gives the 79 of a frame line, 73 the 75 of an inner box.
std::string Rule(char left, char fill, int length, char right) {
  std::string line(1, left);
  line.append(static_cast<size_t>(length), fill);
  line.push_back(right);
  return line;
}

void EndRow(const Painter& paint) { paint.Out.LineBreak(); }

// A full-width line of the outer double frame.
void FrameRow(const Painter& paint, char left, char right) {
  paint.Piece(ColourRole::ExteriorBox, Rule(left, kDoubleHorizontal, 77, right));
  EndRow(paint);
}

// A line of an inner single-line box, inside the outer edges.
void BoxRow(const Painter& paint, char left, char right) {
  paint.Piece(ColourRole::ExteriorBox, kEdgeLeft);
  paint.Piece(ColourRole::InteriorBoxes, Rule(left, kHorizontal, 73, right));
  paint.Piece(ColourRole::ExteriorBox, kEdgeRight);
  EndRow(paint);
}

// The sample figure right-aligned in 4 columns.
std::string FigureField(int figure) {
  std::string text = std::to_string(figure);
  // The test keeps the unsigned subtraction from wrapping. SampleFigure is an int8_t, so even -128
  // fits the 4 columns.
  if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
  return text;
}

// A row of labels, each followed by the sample figure.
void FigureRow(const Painter& paint, std::string_view inner_left, std::initializer_list<std::string_view> labels) {
  // Inside the outer edges, inner_left, the labels, 4 columns per figure and the closing 2 must
  // make 75. With the one-character edge and four labels, the labels therefore total 56.
  paint.Piece(ColourRole::ExteriorBox, kEdgeLeft);
  paint.Piece(ColourRole::InteriorBoxes, inner_left);
  const std::string figure = FigureField(paint.Choice.SampleFigure);
  for (std::string_view label : labels) {
    paint.Piece(ColourRole::InteriorText, label);
    paint.Piece(ColourRole::InteriorTotals, figure);
  }
  paint.Piece(ColourRole::InteriorBoxes, kEdgeRight);
  paint.Piece(ColourRole::ExteriorBox, kEdgeRight);
  EndRow(paint);
}

void TitleRow(const Painter& paint) {
  paint.Piece(ColourRole::ExteriorBox, kEdgeLeft);
  paint.Piece(kProgramColour, "KORVAL v2.5 ");
  // The two literals join into one piece of 63 characters, which fills the 75 columns after the 12
  // of the program name.
  paint.Piece(ColourRole::Header,
              "        -\xFE MODEM CONNECTION INFORMATION \xFE-         "
              "            ");
  paint.Piece(ColourRole::ExteriorBox, kEdgeRight);
  EndRow(paint);
}

void SiteRow(const Painter& paint) {
  paint.Piece(ColourRole::ExteriorBox, kEdgeLeft);
  paint.Piece(ColourRole::InteriorBoxes, kEdgeLeft);
  paint.Piece(ColourRole::BbsTitle, "BBS STATISTICS FOR: ");
  // Written as it stands, so it must already be 30 characters: 4 for the edges, 20 for the title
  // and 30 here put the date piece in column 55.
  paint.Piece(ColourRole::BbsName, paint.Choice.SiteName);
  paint.Piece(ColourRole::Date, "             " + paint.Choice.Stamp.DateText);
  paint.Piece(ColourRole::InteriorBoxes, kEdgeRight);
  paint.Piece(ColourRole::ExteriorBox, kEdgeRight);
  EndRow(paint);
}

void FooterRow(const Painter& paint) {
  paint.Piece(ColourRole::ExteriorBox, kEdgeLeft);
  paint.Piece(kFooterColour, kPreviewFooter);
  paint.Piece(ColourRole::ExteriorBox, kEdgeRight);
  EndRow(paint);
}

}  // namespace

void DrawPreview(Console& console, const ColourChoice& choice) {
  const Painter paint{console, choice};
  console.Clear();
  FrameRow(paint, kDoubleTopLeft, kDoubleTopRight);
  TitleRow(paint);
  FrameRow(paint, kDoubleLeftTee, kDoubleRightTee);
  BoxRow(paint, kTopLeft, kTopRight);
  SiteRow(paint);
  BoxRow(paint, kBottomLeft, kBottomRight);
  BoxRow(paint, kTopLeft, kTopRight);
  FigureRow(paint, kInnerEdge, {" Total Calls: ", "   ANSI Logons: ", "   RIP Logons: ", "    Local: "});
  BoxRow(paint, kLeftTee, kRightTee);
  FigureRow(paint, kInnerEdge, {" Node1: ", "         Node2: ", "        Node3: ", "          Node4: "});
  FigureRow(paint, kInnerEdge, {" Node5: ", "         Node6: ", "        Node7: ", "          Node8: "});
  BoxRow(paint, kBottomLeft, kBottomRight);
  BoxRow(paint, kTopLeft, kTopRight);
  FigureRow(paint, kInnerEdge, {"  2400: ", "     4800: ", "    9600: ", "     12000: ", "    14400: "});
  // The first label has no leading blank, so the edge brings one: 2 + 7 columns match the 1 + 8 of
  // the row above, and the first figures line up.
  FigureRow(paint, kEdgeLeft, {"16800: ", "    19200: ", "   21600: ", "     24000: ", "    28800: "});
  BoxRow(paint, kLeftTee, kRightTee);
  FigureRow(paint, kInnerEdge, {" Error Correction: ", "     New Callers: ", "     Dropped Carriers: "});
  BoxRow(paint, kBottomLeft, kBottomRight);
  FrameRow(paint, kDoubleLeftTee, kDoubleRightTee);
  FooterRow(paint);
  FrameRow(paint, kDoubleBottomLeft, kDoubleBottomRight);
}
