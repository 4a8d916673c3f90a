#pragma once

// An independent reading of a bulletin file, for the tests: it rebuilds every visible row from
// the bulletin's column layout (where each label and figure stands, which opening and closing
// each inner row has) and replays the ANSI colour switches cell by cell. It shares no code with
// the bulletin writers, so golden files and fresh output can both be checked against it.

#include <string>
#include <vector>

#include "common/colour_scheme.h"
#include "korval/scan/stat_table.h"

namespace layout {

enum class Kind { kModem, kGeneral, kMessage, kDoor };

// One visible cell and the colour it was written in: a role's index, or one of the fixed
// colours below.
struct Cell {
  char Byte;
  int Colour;
};

constexpr int kNoColour = -1;
constexpr int kBrightBlue = kColourRoleCount;
constexpr int kFooterGrey = kColourRoleCount + 1;
constexpr int kReset = kColourRoleCount + 2;

// One line: its raw bytes and its visible cells with the colour each was written in.
struct Line {
  std::string Raw;
  std::vector<Cell> Cells;
  std::string Visible() const;
};

// What the file should show beside its layout.
struct Expectations {
  const StatTable* Table = nullptr;
  std::string SiteName;
  std::string DateText;
  std::string FooterText;
  const ColourScheme* Colours = nullptr;  // null for the plain file
};

// Splits a file at CR LF and replays the colour switches; every line must end in CR LF, and an
// escape sequence that is not one of `colours` or the fixed ones is a failure.
std::vector<Line> ReadLines(const std::string& bytes, const ColourScheme* colours);

// Checks one bulletin file, plain (`e.Colours` null) or ANSI, against its layout.
void CheckBulletin(Kind kind, const std::string& bytes, const Expectations& e);

}  // namespace layout
