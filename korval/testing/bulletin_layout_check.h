#pragma once

// An independent reading of a bulletin file, for the tests: it rebuilds every visible row from
// the bulletin's column layout (where each label and figure stands, which opening and closing
// each inner row has) and replays the ANSI colour switches cell by cell. It shares no code with
// the bulletin writers, so golden files and fresh output can both be checked against it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/colour_scheme.h"
#include "korval/scan/stat_table.h"
#include "platform/cp437.h"

namespace layout {

inline std::string Cp(std::string_view utf8) { return Utf8ToCp437(utf8); }

enum class Kind { kModem, kGeneral, kMessage, kDoor };

// Colours a cell can have: a role 0 to 7, or one of the fixed sequences.
constexpr int kNoColour = -1;
constexpr int kBrightBlue = 8;
constexpr int kDarkGrey = 9;
constexpr int kReset = 10;

// A figure's source: a keyword number, or one of the derived fields.
constexpr int kCdRom = -1;
constexpr int kDoorSum = -2;
constexpr int kBusiest = -3;

struct Field {
  std::string Label;  // without its leading blanks; ends with the colon
  int Source;
  int First;          // columns of the figure
  int Last;
};

struct InnerRow {
  int Row;
  char Shape;  // 't' box top, 'b' box bottom, 'd' divider, 's' statistics row
  char Opening;
  char Closing;
  int Lead = 0;
  std::vector<Field> Fields = {};
};

struct Layout {
  int RowCount;
  std::string PlainTitle;  // UTF-8
  int PlainTitleColumn;
  std::string AnsiTitle;
  int AnsiTitleColumn;
  std::string BlueSequence;  // before "KORVAL v2.6" in the ANSI title row
  bool AnsiTitleEndsWithBlank;  // ExteriorBox + " │" rather than ExteriorBox + "│"
  int BlanksBeforeHeader;       // after "KORVAL v2.6" in the ANSI title row
  std::string AfterHeader;      // UTF-8, from the Header switch to the ExteriorBox switch
  std::vector<InnerRow> Body;
};

inline std::vector<Field> DoorFields(std::string_view letters) {
  const std::string_view all = "ABCDEFHIJKLMNOPRSTUVWXYZ";
  const int firsts[4] = {13, 32, 52, 72};
  std::vector<Field> fields;
  for (size_t i = 0; i < letters.size(); ++i) {
    int keyword = 60 + static_cast<int>(all.find(letters[i]));
    fields.push_back({std::string("Door ") + letters[i] + ":", keyword, firsts[i], firsts[i] + 3});
  }
  return fields;
}

inline Layout LayoutOf(Kind kind) {
  switch (kind) {
    case Kind::kModem:
      return {23, "-■ MODEM CONNECTION INFORMATION ■-", 24, "-■ MODEM CONNECTION INFORMATION ■-", 23, "\x1b[1;34m", false,
              9, "-■ MODEM CONNECTION INFORMATION ■-" + std::string(22, ' '),
              {
                  {8, 't', 'A', 'A'},
                  {9, 's', 'A', 'A', 1,
                   {{"Total Calls:", 12, 18, 21}, {"ANSI Logons:", 14, 38, 41}, {"RIP Logons:", 15, 57, 60},
                    {"Local:", 1, 72, 75}}},
                  {10, 'd', 'A', 'A'},
                  {11, 's', 'A', 'A', 1,
                   {{"Node1:", 17, 12, 15}, {"Node2:", 18, 32, 35}, {"Node3:", 19, 51, 54}, {"Node4:", 20, 72, 75}}},
                  {12, 's', 'A', 'A', 1,
                   {{"Node5:", 21, 12, 15}, {"Node6:", 22, 32, 35}, {"Node7:", 23, 51, 54}, {"Node8:", 24, 72, 75}}},
                  {13, 'b', 'A', 'A'},
                  {14, 't', 'A', 'A'},
                  {15, 's', 'A', 'A', 2,
                   {{"2400:", 2, 12, 15}, {"9600:", 3, 27, 30}, {"12000:", 4, 41, 44}, {"14400:", 5, 57, 60},
                    {"16800:", 6, 72, 75}}},
                  {16, 's', 'A', 'B', 1,
                   {{"19200:", 7, 12, 15}, {"21600:", 8, 27, 30}, {"24000:", 9, 41, 44}, {"26400:", 10, 57, 60},
                    {"28800:", 11, 72, 75}}},
                  {17, 'd', 'A', 'B'},
                  {18, 's', 'A', 'B', 1,
                   {{"Error Correction:", 25, 23, 26}, {"New Callers:", 13, 45, 48}, {"Dropped Carriers:", 16, 72, 75}}},
                  {19, 'b', 'A', 'B'},
              }};
    case Kind::kGeneral:
      return {23, "-■ GENERAL INFORMATION ■-", 28, "-■ GENERAL  INFORMATION ■-", 27, "\x1b[1;34m", false,
              9, std::string(4, ' ') + "-■ GENERAL  INFORMATION ■-" + std::string(26, ' '),
              {
                  {8, 't', 'A', 'A'},
                  {9, 's', 'B', 'A', 0,
                   {{"Total Uploads:", 26, 23, 26}, {"Total Downloads:", 27, 47, 50}, {"Failed Downloads:", 28, 72, 75}}},
                  {10, 'd', 'A', 'A'},
                  {11, 's', 'A', 'A', 0,
                   {{"Uploads To Sysop:", 29, 23, 26}, {"CD-Rom Requests:", kCdRom, 47, 50},
                    {"SF-Rom Door Used:", 38, 72, 75}}},
                  {12, 's', 'A', 'A', 1,
                   {{"ATM TimeBank Use:", 39, 23, 26}, {"SF TimeBank Use:", 40, 47, 50},
                    {"Comment To SysOp:", 41, 72, 75}}},
                  {13, 'b', 'A', 'A'},
                  {14, 't', 'A', 'A'},
                  {15, 's', 'A', 'A', 3,
                   {{"Requested Chat:", 42, 23, 26}, {"Newsletter Read:", 43, 47, 50}, {"Questionnaires:", 44, 72, 75}}},
                  {16, 's', 'A', 'A', 3,
                   {{"Bulletins Read:", 45, 23, 26}, {"Door Bulletins:", 46, 47, 50}, {"Denied Access:", 47, 72, 75}}},
                  {17, 'd', 'A', 'A'},
                  {18, 's', 'A', 'A', 0,
                   {{"Wrong Passwords:", 48, 23, 26}, {"Change Password:", 49, 47, 50}, {"Sleep Time-Outs:", 50, 72, 75}}},
                  {19, 'b', 'A', 'A'},
              }};
    case Kind::kMessage:
      return {17, "-■ MESSAGE INFORMATION ■-", 28, "-■ MESSAGE INFORMATION ■-", 28, "\x1b[0;1;34m", true,
              13, " -■ MESSAGE INFORMATION ■-" + std::string(25, ' '),
              {
                  {8, 't', 'A', 'A'},
                  {9, 's', 'A', 'A', 0,
                   {{"SF-Quick Mail:", 51, 23, 26}, {"Full Lakota Use:", 52, 47, 50}, {"Public Messages:", 53, 72, 75}}},
                  {10, 'd', 'A', 'A'},
                  {11, 's', 'A', 'A', 0,
                   {{"Net-Mail Entered:", 54, 23, 26}, {"Delete Messages:", 55, 47, 50}, {"Node Chats Used:", 56, 72, 75}}},
                  {12, 's', 'B', 'A', 0,
                   {{"Lakota Exp Used :", 57, 23, 26}, {"Lakota Imp Used:", 58, 47, 50}, {"Non-Public Msgs:", 59, 72, 75}}},
                  {13, 'b', 'A', 'A'},
              }};
    case Kind::kDoor:
      break;
  }
  return {21, "-■ DOOR USAGE INFORMATION ■-", 27, "-■ DOOR USAGE INFORMATION ■-", 28, "\x1b[0;1;34m", true,
          13, " -■ DOOR USAGE INFORMATION ■-" + std::string(22, ' '),
          {
              {8, 't', 'A', 'A'},
              {9, 's', 'B', 'A', 0,
               {{"Total Door Usage:", kDoorSum, 23, 26}, {"Most Used Door:", kBusiest, 48, 48},
                {"Improper Returns:", 84, 72, 75}}},
              {10, 'd', 'B', 'A'},
              {11, 's', 'B', 'B', 1, DoorFields("ABCD")},
              {12, 's', 'B', 'B', 1, DoorFields("EFHI")},
              {13, 's', 'B', 'B', 1, DoorFields("JKLM")},
              {14, 's', 'B', 'B', 1, DoorFields("NOPR")},
              {15, 's', 'B', 'B', 1, DoorFields("STUV")},
              {16, 's', 'B', 'B', 1, DoorFields("WXYZ")},
              {17, 'b', 'A', 'A'},
          }};
}

// The figure as it should stand in its 4 columns (or its one column for the busiest door).
inline std::string ExpectedValue(const StatTable& table, int source) {
  if (source == kBusiest) return std::string(1, table.BusiestDoor != '\0' ? table.BusiestDoor : ' ');
  int64_t value = source == kCdRom ? table.CdRomRequests : source == kDoorSum ? table.DoorTotal : table.Counts[source];
  std::string digits = std::to_string(value);
  while (digits.size() < 4) digits.insert(digits.begin(), ' ');
  return digits;
}

struct Cell {
  char Byte;
  int Colour;
};

// One line: its raw bytes and its visible cells with the colour each was written in.
struct Line {
  std::string Raw;
  std::vector<Cell> Cells;
  std::string Visible() const {
    std::string text;
    for (const Cell& cell : Cells) text += cell.Byte;
    return text;
  }
};

struct Expectations {
  const StatTable* Table;
  std::string SiteName;
  std::string DateText;
  std::string FooterText;
  const ColourScheme* Colours;  // null for the plain file
};

// Splits a file at CR LF and replays the colour switches; every line must end in CR LF.
inline std::vector<Line> ReadLines(const std::string& bytes, const ColourScheme* colours) {
  std::vector<Line> lines;
  int colour = kNoColour;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the last line does not end in CR LF";
      end = bytes.size();
    }
    Line line;
    line.Raw = bytes.substr(start, end - start);
    for (size_t i = 0; i < line.Raw.size(); ++i) {
      if (line.Raw[i] == '\r' || line.Raw[i] == '\n') ADD_FAILURE() << "a lone CR or LF in line " << lines.size() + 1;
      if (line.Raw[i] != '\x1b') {
        line.Cells.push_back({line.Raw[i], colour});
        continue;
      }
      size_t m = line.Raw.find('m', i);
      if (colours == nullptr || m == std::string::npos || line.Raw[i + 1] != '[') {
        ADD_FAILURE() << "an unexpected escape byte in line " << lines.size() + 1;
        continue;
      }
      std::string sequence = line.Raw.substr(i, m - i + 1);
      colour = kNoColour;
      for (int role = 0; role < kColourRoleCount; ++role) {
        if (colours->Sequences[static_cast<size_t>(role)] == sequence) colour = role;
      }
      if (sequence == "\x1b[1;34m" || sequence == "\x1b[0;1;34m") colour = kBrightBlue;
      if (sequence == "\x1b[0;1;30m") colour = kDarkGrey;
      if (sequence == "\x1b[0m") colour = kReset;
      if (colour == kNoColour) ADD_FAILURE() << "an unknown sequence in line " << lines.size() + 1;
      i = m;
    }
    lines.push_back(std::move(line));
    start = end + 2;
  }
  return lines;
}

inline void Place(std::string& row, int column, const std::string& text) { row.replace(column - 1, text.size(), text); }

// Expects every non-blank cell from `first` to `last` in the colour.
inline void ExpectColour(const Line& line, int first, int last, int colour, const char* what) {
  for (int column = first; column <= last && column <= static_cast<int>(line.Cells.size()); ++column) {
    const Cell& cell = line.Cells[static_cast<size_t>(column - 1)];
    if (cell.Byte == ' ') continue;
    EXPECT_EQ(cell.Colour, colour) << what << " at column " << column;
  }
}

inline std::string Seq(const Expectations& e, int role) { return e.Colours->Sequences[static_cast<size_t>(role)]; }

// Checks one bulletin file, plain (`e.Colours` null) or ANSI, against its layout.
inline void CheckBulletin(Kind kind, const std::string& bytes, const Expectations& e) {
  const Layout layout = LayoutOf(kind);
  const bool ansi = e.Colours != nullptr;
  const std::vector<Line> lines = ReadLines(bytes, e.Colours);
  ASSERT_EQ(static_cast<int>(lines.size()), layout.RowCount);

  const std::string v = Cp("│");
  std::vector<std::string> expected(static_cast<size_t>(layout.RowCount));
  auto rule = [](std::string_view left, std::string_view right) {
    std::string row = Cp(left);
    for (int i = 0; i < 77; ++i) row += Cp("═");
    return row + Cp(right);
  };
  expected[1] = rule("╒", "╕");
  expected[2] = v + std::string(77, ' ') + v;
  Place(expected[2], 3, "KORVAL v2.6");
  Place(expected[2], ansi ? layout.AnsiTitleColumn : layout.PlainTitleColumn,
        Cp(ansi ? layout.AnsiTitle : layout.PlainTitle));
  expected[3] = rule("╞", "╡");
  const int n = layout.RowCount;
  expected[static_cast<size_t>(n - 4)] = rule("╞", "╡");
  expected[static_cast<size_t>(n - 3)] = v + " " + e.FooterText + " " + v;
  expected[static_cast<size_t>(n - 2)] = rule("╘", "╛");

  std::vector<InnerRow> inner = {{5, 't', 'A', 'A'}, {6, 'x', 'A', 'A'}, {7, 'b', 'A', 'A'}};
  inner.insert(inner.end(), layout.Body.begin(), layout.Body.end());
  for (const InnerRow& r : inner) {
    std::string row = v + " " + v + std::string(73, ' ') + v + " " + v;
    if (r.Shape != 's' && r.Shape != 'x') {
      std::string ends = r.Shape == 't' ? "┌┐" : r.Shape == 'b' ? "└┘" : "├┤";
      std::string line = Cp(ends.substr(0, 3));
      for (int i = 0; i < 73; ++i) line += Cp("─");
      line += Cp(ends.substr(3));
      Place(row, 3, line);
    }
    if (r.Shape == 'x') {
      Place(row, 5, "BBS STATISTICS FOR:");
      Place(row, 26, e.SiteName);
      Place(row, 68, e.DateText);
    }
    for (const Field& f : r.Fields) {
      // The label's colon stands two columns before the figure, the blank of ": " one column.
      Place(row, f.First - 1 - static_cast<int>(f.Label.size()), f.Label);
      Place(row, f.First, ExpectedValue(*e.Table, f.Source));
    }
    expected[static_cast<size_t>(r.Row - 1)] = row;
  }

  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    const Line& line = lines[static_cast<size_t>(i)];
    if (i == 0) {
      EXPECT_EQ(line.Raw, std::string("\x0c\x02\x03"));
    } else if (i == n - 1) {
      EXPECT_EQ(line.Raw, ansi ? std::string("\x1b[0m\x10") : std::string("\x10"));
    } else {
      EXPECT_EQ(line.Visible(), expected[static_cast<size_t>(i)]);
      EXPECT_EQ(line.Cells.size(), 79u);
    }
  }
  if (!ansi) return;

  // Colours on screen: the outer frame in ExteriorBox throughout.
  for (int i = 1; i < n - 1; ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    const Line& line = lines[static_cast<size_t>(i)];
    bool whole_row = i == 1 || i == 3 || i == n - 4 || i == n - 2;
    ExpectColour(line, 1, whole_row ? 79 : 1, ExteriorBox, "outer frame");
    ExpectColour(line, 79, 79, ExteriorBox, "outer frame");
  }
  {
    SCOPED_TRACE("title row");
    const Line& title = lines[2];
    ExpectColour(title, 3, 13, kBrightBlue, "KORVAL v2.6");
    int first = layout.AnsiTitleColumn;
    ExpectColour(title, first, first + static_cast<int>(Cp(layout.AnsiTitle).size()) - 1, Header, "title");
    EXPECT_EQ(title.Raw, v + " " + layout.BlueSequence + "KORVAL v2.6" +
                             std::string(static_cast<size_t>(layout.BlanksBeforeHeader), ' ') + Seq(e, Header) +
                             Cp(layout.AfterHeader) + Seq(e, ExteriorBox) +
                             (layout.AnsiTitleEndsWithBlank ? " " : "") + v);
  }
  {
    SCOPED_TRACE("footer row");
    ExpectColour(lines[static_cast<size_t>(n - 3)], 3, 77, kDarkGrey, "footer text");
  }
  {
    SCOPED_TRACE("site row");
    const Line& site = lines[5];
    ExpectColour(site, 3, 3, InteriorBoxes, "inner edge");
    ExpectColour(site, 5, 23, BbsTitle, "caption");
    ExpectColour(site, 26, 55, BbsName, "site name");
    ExpectColour(site, 56, 75, ColourRole::Date, "date");
    ExpectColour(site, 77, 77, InteriorBoxes, "inner edge");
    EXPECT_EQ(site.Raw, v + " " + Seq(e, InteriorBoxes) + v + Seq(e, BbsTitle) + " BBS STATISTICS FOR:  " +
                            Seq(e, BbsName) + e.SiteName + Seq(e, ColourRole::Date) + std::string(12, ' ') +
                            e.DateText + Seq(e, InteriorBoxes) + " " + v + Seq(e, ExteriorBox) + " " + v);
  }
  for (const InnerRow& r : inner) {
    SCOPED_TRACE("row " + std::to_string(r.Row));
    const Line& line = lines[static_cast<size_t>(r.Row - 1)];
    ExpectColour(line, 3, 3, InteriorBoxes, "inner edge");
    ExpectColour(line, 77, 77, InteriorBoxes, "inner edge");
    if (r.Shape != 's' && r.Shape != 'x') ExpectColour(line, 3, 77, InteriorBoxes, "inner box");
    for (const Field& f : r.Fields) {
      ExpectColour(line, f.First - 1 - static_cast<int>(f.Label.size()), f.First - 1, InteriorText, "label");
      ExpectColour(line, f.First, f.Last, InteriorTotals, "figure");
    }
    // Opening A: "│ " + InteriorBoxes; B: "│" + InteriorBoxes + " ". Closing A: ExteriorBox + " │";
    // B: " " + ExteriorBox + "│".
    std::string opening = r.Opening == 'A' ? v + " " + Seq(e, InteriorBoxes) : v + Seq(e, InteriorBoxes) + " ";
    std::string closing = r.Closing == 'A' ? Seq(e, ExteriorBox) + " " + v : " " + Seq(e, ExteriorBox) + v;
    ASSERT_GE(line.Raw.size(), opening.size() + closing.size());
    EXPECT_EQ(line.Raw.substr(0, opening.size()), opening) << "opening " << r.Opening;
    EXPECT_EQ(line.Raw.substr(line.Raw.size() - closing.size()), closing) << "closing " << r.Closing;
    if (r.Shape != 's') continue;
    // The lead's blanks come before the first switch to InteriorText; the inner edge after the
    // last figure is switched back to InteriorBoxes.
    std::string lead = opening + v + std::string(static_cast<size_t>(r.Lead), ' ') + Seq(e, InteriorText);
    EXPECT_EQ(line.Raw.substr(0, lead.size()), lead) << "lead " << r.Lead;
    std::string tail = Seq(e, InteriorBoxes) + " " + v + closing;
    EXPECT_EQ(line.Raw.substr(line.Raw.size() - tail.size()), tail);
  }
}

}  // namespace layout
