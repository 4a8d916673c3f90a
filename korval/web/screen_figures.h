#pragma once

#include <string>
#include <vector>

#include "korval/web/page_screens.h"

// One figure of a bulletin screen as a reader takes it in: its label without the colon, and its
// value, both UTF-8; a busiest door that was not chosen is "none".
struct ScreenFigure {
  std::string Label;
  std::string Value;
};

// The words of a bulletin screen, in reading order: its title ("Modem Connection Information")
// and every figure of its statistics rows, row by row, left to right.
struct ScreenText {
  std::string Title;
  std::vector<ScreenFigure> Figures;
};

// Reads a screen's rows as its writers build them: the title between the two "■" of the title
// row, and each statistics row ("│ │" ... " │ │") as labels that end in ": " and the value after
// each. The site row is left out: the page names the board and the date itself.
ScreenText TextOfScreen(const PageScreen& screen);
