/*
 * Checks a finished bulletin against a layout held as data: which label and figure stand in which
 * columns of which row. CheckBulletin takes the layout from LayoutOf, lets ReadLines split the
 * bytes into cells that carry the colour in force, and compares the visible rows with text built
 * by ExpectedInnerRow. For an ANSI file it goes on to the cell colours and the raw order of blanks
 * and escape sequences, with CheckAnsiInnerRow doing this for the inner rows. Rows and columns in
 * the layouts count from 1, the vectors from 0.
 */
#include "korval/testing/bulletin_layout_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "platform/cp437.h"

namespace layout {
namespace {

// Titles and frame characters are written here in UTF-8, where ■ or │ takes three bytes; in CP437
// each takes one. Sizes stand for screen columns only after this conversion.
std::string Cp(std::string_view utf8) { return Utf8ToCp437(utf8); }

// What an inner row shows between its inner edges.
enum class RowShape { kBoxTop, kBoxBottom, kDivider, kSite, kStatistics };

// Which comes first in an inner row's opening ("│ " and the InteriorBoxes switch) or closing
// (the ExteriorBox switch and " │"): the blank or the colour switch.
enum class Side { kBlankFirst, kSwitchFirst };

const char* SideName(Side side) { return side == Side::kBlankFirst ? "blank first" : "switch first"; }

// A figure's source: a keyword number, or one of the derived fields.
constexpr int kCdRom = -1;
// The derived sources are negative so that they cannot collide with keyword numbers, which index
// Counts directly.
constexpr int kDoorSum = -2;
constexpr int kBusiest = -3;

// One label and its figure: {label, source, first column, last column of the figure}.
struct Field {
  std::string Label;  // without its leading blanks; ends with the colon
  int Source = 0;
  // Both columns are inclusive: a counter takes four, the busiest door one, with First equal to
  // Last.
  int First = 0;
  int Last = 0;
};

// The defaults describe a statistics row, so the layouts name just what departs from them.
// Opening, Closing and Lead leave the visible text unchanged and matter in the ANSI check alone.
struct InnerRow {
  int Row = 0;
  RowShape Shape = RowShape::kStatistics;
  Side Opening = Side::kBlankFirst;
  Side Closing = Side::kSwitchFirst;
  // Counts the blanks written before the switch to InteriorText. The row with "Total Uploads:" has
  // a lead of 0 although its label starts at column 8: its four blanks follow the switch.
  int Lead = 0;  // blanks between the inner edge and the first label
  std::vector<Field> Fields = {};
};

struct Layout {
  // Must be the last body row plus 4, for the lower rule, the footer, the bottom edge and the
  // trailer. The modem body ends at row 19, which gives 23.
  int RowCount = 0;
  std::string PlainTitle;  // UTF-8, as in every title below
  int PlainTitleColumn = 0;
  std::string AnsiTitle;
  int AnsiTitleColumn = 0;
  std::string BlueSequence;             // before "KORVAL v2.6" in the ANSI title row
  bool AnsiTitleEndsWithBlank = false;  // ExteriorBox + " │" rather than ExteriorBox + "│"
  int BlanksBeforeHeader = 0;           // after "KORVAL v2.6" in the ANSI title row
  std::string AfterHeader;              // from the Header switch to the ExteriorBox switch
  // Starts at row 8 and must run without a gap, since a row left out would be expected to be
  // empty. CheckBulletin adds rows 5 to 7, which the bulletins share.
  std::vector<InnerRow> Body;
};

// The letters skip G and Q while the keywords run on without a gap, so the keyword comes from the
// position in the list: H is at index 6 and has keyword 66. The letters passed must occur in the
// list, and there may be at most four, one for each column in `firsts`.
std::vector<Field> DoorFields(std::string_view letters) {
  const std::string_view all = "ABCDEFHIJKLMNOPRSTUVWXYZ";
  const int firsts[4] = {13, 32, 52, 72};
  std::vector<Field> fields;
  for (size_t i = 0; i < letters.size(); ++i) {
    int keyword = 60 + static_cast<int>(all.find(letters[i]));
    fields.push_back({std::string("Door ") + letters[i] + ":", keyword, firsts[i], firsts[i] + 3});
  }
  return fields;
}

// The ANSI title row has to add up to 79 columns: the name ends at 13, 9 blanks reach 22, the 34
// characters of the title fill 23 to 56, 22 blanks reach 78 and the edge stands at 79.
// AnsiTitleColumn must be changed together with the blanks.
Layout ModemLayout() {
  using enum RowShape;
  using enum Side;
  return {
      .RowCount = 23,
      .PlainTitle = "-■ MODEM CONNECTION INFORMATION ■-",
      .PlainTitleColumn = 24,
      .AnsiTitle = "-■ MODEM CONNECTION INFORMATION ■-",
      .AnsiTitleColumn = 23,
      .BlueSequence = "\x1b[1;34m",
      .BlanksBeforeHeader = 9,
      .AfterHeader = "-■ MODEM CONNECTION INFORMATION ■-" + std::string(22, ' '),
      .Body =
          {
              {.Row = 8, .Shape = kBoxTop},
              {.Row = 9,
               .Lead = 1,
               .Fields = {{"Total Calls:", 12, 18, 21},
                          {"ANSI Logons:", 14, 38, 41},
                          {"RIP Logons:", 15, 57, 60},
                          {"Local:", 1, 72, 75}}},
              {.Row = 10, .Shape = kDivider},
              {.Row = 11,
               .Lead = 1,
               .Fields =
                   {{"Node1:", 17, 12, 15}, {"Node2:", 18, 32, 35}, {"Node3:", 19, 51, 54}, {"Node4:", 20, 72, 75}}},
              {.Row = 12,
               .Lead = 1,
               .Fields =
                   {{"Node5:", 21, 12, 15}, {"Node6:", 22, 32, 35}, {"Node7:", 23, 51, 54}, {"Node8:", 24, 72, 75}}},
              {.Row = 13, .Shape = kBoxBottom},
              {.Row = 14, .Shape = kBoxTop},
              {.Row = 15,
               .Lead = 2,
               .Fields = {{"2400:", 2, 12, 15},
                          {"9600:", 3, 27, 30},
                          {"12000:", 4, 41, 44},
                          {"14400:", 5, 57, 60},
                          {"16800:", 6, 72, 75}}},
              {.Row = 16,
               .Closing = kBlankFirst,
               .Lead = 1,
               .Fields = {{"19200:", 7, 12, 15},
                          {"21600:", 8, 27, 30},
                          {"24000:", 9, 41, 44},
                          {"26400:", 10, 57, 60},
                          {"28800:", 11, 72, 75}}},
              {.Row = 17, .Shape = kDivider, .Closing = kBlankFirst},
              {.Row = 18,
               .Closing = kBlankFirst,
               .Lead = 1,
               .Fields = {{"Error Correction:", 25, 23, 26},
                          {"New Callers:", 13, 45, 48},
                          {"Dropped Carriers:", 16, 72, 75}}},
              {.Row = 19, .Shape = kBoxBottom, .Closing = kBlankFirst},
          },
  };
}

// The ANSI title has two blanks between its words and the plain one has one, so it starts at
// column 27 instead of 28 and both end at 52. Four of the blanks before it come after the Header
// switch and therefore belong to AfterHeader, not to BlanksBeforeHeader.
Layout GeneralLayout() {
  using enum RowShape;
  using enum Side;
  return {
      .RowCount = 23,
      .PlainTitle = "-■ GENERAL INFORMATION ■-",
      .PlainTitleColumn = 28,
      .AnsiTitle = "-■ GENERAL  INFORMATION ■-",
      .AnsiTitleColumn = 27,
      .BlueSequence = "\x1b[1;34m",
      .BlanksBeforeHeader = 9,
      .AfterHeader = std::string(4, ' ') + "-■ GENERAL  INFORMATION ■-" + std::string(26, ' '),
      .Body =
          {
              {.Row = 8, .Shape = kBoxTop},
              {.Row = 9,
               .Opening = kSwitchFirst,
               .Fields = {{"Total Uploads:", 26, 23, 26},
                          {"Total Downloads:", 27, 47, 50},
                          {"Failed Downloads:", 28, 72, 75}}},
              {.Row = 10, .Shape = kDivider},
              {.Row = 11,
               .Fields = {{"Uploads To Sysop:", 29, 23, 26},
                          {"CD-Rom Requests:", kCdRom, 47, 50},
                          {"SF-Rom Door Used:", 38, 72, 75}}},
              {.Row = 12,
               .Lead = 1,
               .Fields = {{"ATM TimeBank Use:", 39, 23, 26},
                          {"SF TimeBank Use:", 40, 47, 50},
                          {"Comment To SysOp:", 41, 72, 75}}},
              {.Row = 13, .Shape = kBoxBottom},
              {.Row = 14, .Shape = kBoxTop},
              {.Row = 15,
               .Lead = 3,
               .Fields = {{"Requested Chat:", 42, 23, 26},
                          {"Newsletter Read:", 43, 47, 50},
                          {"Questionnaires:", 44, 72, 75}}},
              {.Row = 16,
               .Lead = 3,
               .Fields = {{"Bulletins Read:", 45, 23, 26},
                          {"Door Bulletins:", 46, 47, 50},
                          {"Denied Access:", 47, 72, 75}}},
              {.Row = 17, .Shape = kDivider},
              {.Row = 18,
               .Fields = {{"Wrong Passwords:", 48, 23, 26},
                          {"Change Password:", 49, 47, 50},
                          {"Sleep Time-Outs:", 50, 72, 75}}},
              {.Row = 19, .Shape = kBoxBottom},
          },
  };
}

// The title row differs in its bytes from the modem and general ones: the blue sequence begins
// with a reset, and the last blank follows the ExteriorBox switch. AfterHeader therefore ends at
// column 77: one blank at 27, the title from 28 to 52, then 25 blanks.
Layout MessageLayout() {
  using enum RowShape;
  using enum Side;
  return {
      .RowCount = 17,
      .PlainTitle = "-■ MESSAGE INFORMATION ■-",
      .PlainTitleColumn = 28,
      .AnsiTitle = "-■ MESSAGE INFORMATION ■-",
      .AnsiTitleColumn = 28,
      .BlueSequence = "\x1b[0;1;34m",
      .AnsiTitleEndsWithBlank = true,
      .BlanksBeforeHeader = 13,
      .AfterHeader = " -■ MESSAGE INFORMATION ■-" + std::string(25, ' '),
      .Body =
          {
              {.Row = 8, .Shape = kBoxTop},
              {.Row = 9,
               .Fields = {{"SF-Quick Mail:", 51, 23, 26},
                          {"Full Lakota Use:", 52, 47, 50},
                          {"Public Messages:", 53, 72, 75}}},
              {.Row = 10, .Shape = kDivider},
              {.Row = 11,
               .Fields = {{"Net-Mail Entered:", 54, 23, 26},
                          {"Delete Messages:", 55, 47, 50},
                          {"Node Chats Used:", 56, 72, 75}}},
              {.Row = 12,
               .Opening = kSwitchFirst,
               .Fields = {{"Lakota Exp Used :", 57, 23, 26},
                          {"Lakota Imp Used:", 58, 47, 50},
                          {"Non-Public Msgs:", 59, 72, 75}}},
              {.Row = 13, .Shape = kBoxBottom},
          },
  };
}

// The 24 doors fill rows 11 to 16, four to a row. The plain title starts one column before the
// ANSI one, at 27 against 28.
Layout DoorLayout() {
  using enum RowShape;
  using enum Side;
  return {
      .RowCount = 21,
      .PlainTitle = "-■ DOOR USAGE INFORMATION ■-",
      .PlainTitleColumn = 27,
      .AnsiTitle = "-■ DOOR USAGE INFORMATION ■-",
      .AnsiTitleColumn = 28,
      .BlueSequence = "\x1b[0;1;34m",
      .AnsiTitleEndsWithBlank = true,
      .BlanksBeforeHeader = 13,
      .AfterHeader = " -■ DOOR USAGE INFORMATION ■-" + std::string(22, ' '),
      .Body =
          {
              {.Row = 8, .Shape = kBoxTop},
              {.Row = 9,
               .Opening = kSwitchFirst,
               .Fields = {{"Total Door Usage:", kDoorSum, 23, 26},
                          {"Most Used Door:", kBusiest, 48, 48},
                          {"Improper Returns:", 84, 72, 75}}},
              {.Row = 10, .Shape = kDivider, .Opening = kSwitchFirst},
              {.Row = 11, .Opening = kSwitchFirst, .Closing = kBlankFirst, .Lead = 1, .Fields = DoorFields("ABCD")},
              {.Row = 12, .Opening = kSwitchFirst, .Closing = kBlankFirst, .Lead = 1, .Fields = DoorFields("EFHI")},
              {.Row = 13, .Opening = kSwitchFirst, .Closing = kBlankFirst, .Lead = 1, .Fields = DoorFields("JKLM")},
              {.Row = 14, .Opening = kSwitchFirst, .Closing = kBlankFirst, .Lead = 1, .Fields = DoorFields("NOPR")},
              {.Row = 15, .Opening = kSwitchFirst, .Closing = kBlankFirst, .Lead = 1, .Fields = DoorFields("STUV")},
              {.Row = 16, .Opening = kSwitchFirst, .Closing = kBlankFirst, .Lead = 1, .Fields = DoorFields("WXYZ")},
              {.Row = 17, .Shape = kBoxBottom},
          },
  };
}

// The door kind leaves the switch for the final return, so that every path returns a layout.
Layout LayoutOf(Kind kind) {
  switch (kind) {
    case Kind::kModem: return ModemLayout();
    case Kind::kGeneral: return GeneralLayout();
    case Kind::kMessage: return MessageLayout();
    case Kind::kDoor: break;
  }
  return DoorLayout();
}

// The figure as it should stand in its 4 columns (or its one column for the busiest door).
std::string ExpectedValue(const StatTable& table, int source) {
  // A NUL would be a byte of its own in the expected row; with no door chosen the bulletin has to
  // show a blank.
  if (source == kBusiest) return std::string(1, table.BusiestDoor != '\0' ? table.BusiestDoor : ' ');
  int64_t value = source == kCdRom ? table.CdRomRequests : source == kDoorSum ? table.DoorTotal : table.Counts[source];
  // Pads on the left, so 7 becomes three blanks and a 7. Longer numbers are not cut: a five-digit
  // figure would overwrite the column after its field, so test tables should keep their figures to
  // four digits.
  std::string digits = std::to_string(value);
  while (digits.size() < 4) digits.insert(digits.begin(), ' ');
  return digits;
}

// Overwrites as many cells as the text has bytes, so the text must already be CP437 and must end
// within the row; past the end, replace would lengthen the row. Columns count from 1, and column 0
// makes replace throw.
void Place(std::string& row, int column, const std::string& text) { row.replace(column - 1, text.size(), text); }

// Expects every non-blank cell from `first` to `last` in the colour.
void ExpectColour(const Line& line, int first, int last, int colour, const char* what) {
  // The bound on the cells keeps a row that is too short from being read past its end; its length
  // is reported by CheckBulletin.
  for (int column = first; column <= last && column <= static_cast<int>(line.Cells.size()); ++column) {
    const Cell& cell = line.Cells[static_cast<size_t>(column - 1)];
    // The colour of a blank cannot be seen on the screen. Where a switch stands among the blanks
    // is settled by comparing the raw bytes.
    if (cell.Byte == ' ') continue;
    EXPECT_EQ(cell.Colour, colour) << what << " at column " << column;
  }
}

// ReadLines stores a role as its index, in the same int that also holds the fixed colours such as
// kBrightBlue, so the role is turned into that index here.
void ExpectColour(const Line& line, int first, int last, ColourRole role, const char* what) {
  ExpectColour(line, first, last, static_cast<int>(RoleIndex(role)), what);
}

// Needs Colours to be set, so it may be called for ANSI files only.
std::string Seq(const Expectations& e, ColourRole role) { return e.Colours->Sequence(role); }

// The row's visible text: both edges, the inner rule or the site row's texts, the labels and
// figures in their columns.
std::string ExpectedInnerRow(const InnerRow& r, const Expectations& e) {
  const std::string v = Cp("│");
  // The row is 79 columns wide: outer edges at 1 and 79, inner edges at 3 and 77, and 73 cells
  // between the inner ones.
  std::string row = v + " " + v + std::string(73, ' ') + v + " " + v;
  if (r.Shape == RowShape::kBoxTop || r.Shape == RowShape::kBoxBottom || r.Shape == RowShape::kDivider) {
    std::string ends = r.Shape == RowShape::kBoxTop ? "┌┐" : r.Shape == RowShape::kBoxBottom ? "└┘" : "├┤";
    // The pair of ends is still UTF-8, three bytes to a character, so the left one is bytes 0 to 2
    // and the right one starts at 3. The finished line has 75 cells and covers the inner edges at
    // 3 and 77 as well.
    std::string line = Cp(ends.substr(0, 3));
    for (int i = 0; i < 73; ++i) line += Cp("─");
    line += Cp(ends.substr(3));
    Place(row, 3, line);
  }
  if (r.Shape == RowShape::kSite) {
    Place(row, 5, "BBS STATISTICS FOR:");
    Place(row, 26, e.SiteName);
    Place(row, 68, e.DateText);
  }
  // For "Total Calls:" with First = 18 the 12 characters start at 18 - 1 - 12 = 5 and end at 16;
  // column 17 stays blank and the figure fills 18 to 21.
  for (const Field& f : r.Fields) {
    // The label's colon stands two columns before the figure, the blank of ": " one column.
    Place(row, f.First - 1 - static_cast<int>(f.Label.size()), f.Label);
    Place(row, f.First, ExpectedValue(*e.Table, f.Source));
  }
  return row;
}

// The colours and the order of switches and blanks of one inner row of the ANSI file.
void CheckAnsiInnerRow(const InnerRow& r, const Line& line, const Expectations& e) {
  const std::string v = Cp("│");
  ExpectColour(line, 3, 3, ColourRole::InteriorBoxes, "inner edge");
  ExpectColour(line, 77, 77, ColourRole::InteriorBoxes, "inner edge");
  if (r.Shape != RowShape::kStatistics && r.Shape != RowShape::kSite) {
    ExpectColour(line, 3, 77, ColourRole::InteriorBoxes, "inner box");
  }
  for (const Field& f : r.Fields) {
    ExpectColour(line, f.First - 1 - static_cast<int>(f.Label.size()), f.First - 1, ColourRole::InteriorText, "label");
    ExpectColour(line, f.First, f.Last, ColourRole::InteriorTotals, "figure");
  }
  std::string opening = r.Opening == Side::kBlankFirst ? v + " " + Seq(e, ColourRole::InteriorBoxes)
                                                       : v + Seq(e, ColourRole::InteriorBoxes) + " ";
  std::string closing = r.Closing == Side::kSwitchFirst ? Seq(e, ColourRole::ExteriorBox) + " " + v
                                                        : " " + Seq(e, ColourRole::ExteriorBox) + v;
  // Without this check the start of the closing part could wrap below zero, and substr would
  // throw. A failed ASSERT leaves this function only, so the caller goes on to the next row.
  ASSERT_GE(line.Raw.size(), opening.size() + closing.size());
  EXPECT_EQ(line.Raw.substr(0, opening.size()), opening) << "opening " << SideName(r.Opening);
  EXPECT_EQ(line.Raw.substr(line.Raw.size() - closing.size()), closing) << "closing " << SideName(r.Closing);
  // Box rows have no labels or figures, and CheckBulletin compares the site row's raw bytes in
  // full.
  if (r.Shape != RowShape::kStatistics) return;
  // The lead's blanks come before the first switch to InteriorText; the inner edge after the
  // last figure is switched back to InteriorBoxes.
  std::string lead = opening + v + std::string(static_cast<size_t>(r.Lead), ' ') + Seq(e, ColourRole::InteriorText);
  EXPECT_EQ(line.Raw.substr(0, lead.size()), lead) << "lead " << r.Lead;
  std::string tail = Seq(e, ColourRole::InteriorBoxes) + " " + v + closing;
  EXPECT_EQ(line.Raw.substr(line.Raw.size() - tail.size()), tail);
}

}  // namespace

// Escape sequences are not stored as cells, so this is the text as seen, one byte to a column.
std::string Line::Visible() const {
  std::string text;
  for (const Cell& cell : Cells) text += cell.Byte;
  return text;
}

std::vector<Line> ReadLines(const std::string& bytes, const ColourScheme* colours) {
  std::vector<Line> lines;
  // Declared outside the loop because a colour stays in force across line ends, as on a terminal,
  // until the next sequence.
  int colour = kNoColour;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    // The unfinished rest is reported but still kept as a line, so that its content is checked
    // too. Setting `end` to the size also lets the loop finish.
    if (end == std::string::npos) {
      ADD_FAILURE() << "the last line does not end in CR LF";
      end = bytes.size();
    }
    Line line;
    line.Raw = bytes.substr(start, end - start);
    for (size_t i = 0; i < line.Raw.size(); ++i) {
      // The CR LF pair has been cut off by now, so any CR or LF found here stands alone. The
      // current line is not yet in `lines`, hence the + 1 in the messages.
      if (line.Raw[i] == '\r' || line.Raw[i] == '\n') ADD_FAILURE() << "a lone CR or LF in line " << lines.size() + 1;
      if (line.Raw[i] != '\x1b') {
        line.Cells.push_back({line.Raw[i], colour});
        continue;
      }
      size_t m = line.Raw.find('m', i);
      // A plain file has no colours, so any escape byte in it is a failure. Just the escape byte
      // is skipped: the rest of the sequence lands in the cells and makes the row's text differ as
      // well.
      if (colours == nullptr || m == std::string::npos || line.Raw[i + 1] != '[') {
        ADD_FAILURE() << "an unexpected escape byte in line " << lines.size() + 1;
        continue;
      }
      std::string sequence = line.Raw.substr(i, m - i + 1);
      // Cleared first so that a sequence matching nothing below can be told from a known one.
      colour = kNoColour;
      for (int role = 0; role < kColourRoleCount; ++role) {
        // Sequences are compared as a whole and not interpreted. If two roles shared a sequence,
        // the later role would be recorded, and checks for the earlier one would fail.
        if (colours->Sequences[static_cast<size_t>(role)] == sequence) colour = role;
      }
      // The fixed sequences are tested after the roles and win over a role that uses the same one,
      // so a test's scheme must avoid them.
      if (sequence == "\x1b[1;34m" || sequence == "\x1b[0;1;34m") colour = kBrightBlue;
      if (sequence == "\x1b[0;1;30m") colour = kFooterGrey;
      if (sequence == "\x1b[0m") colour = kReset;
      if (colour == kNoColour) ADD_FAILURE() << "an unknown sequence in line " << lines.size() + 1;
      // Stops on the 'm'; the loop's own step then moves to the first byte after the sequence.
      i = m;
    }
    lines.push_back(std::move(line));
    start = end + 2;
  }
  return lines;
}

void CheckBulletin(Kind kind, const std::string& bytes, const Expectations& e) {
  const Layout layout = LayoutOf(kind);
  const bool ansi = e.Colours != nullptr;
  const std::vector<Line> lines = ReadLines(bytes, e.Colours);
  // The rows below are read by index, so a wrong number of lines ends the check here.
  ASSERT_EQ(static_cast<int>(lines.size()), layout.RowCount);

  const std::string v = Cp("│");
  // Row r stands at index r - 1. The first and last entries stay empty, because those rows are
  // compared as raw bytes.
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
  // The closing rows are placed from the end, since the bulletins differ in length: with 17 rows
  // the lower rule is row 14, right below a body that ends at 13.
  expected[static_cast<size_t>(n - 4)] = rule("╞", "╡");
  // FooterText has to be 75 columns wide, because two edges and two blanks make up the rest of the
  // 79.
  expected[static_cast<size_t>(n - 3)] = v + " " + e.FooterText + " " + v;
  expected[static_cast<size_t>(n - 2)] = rule("╘", "╛");

  std::vector<InnerRow> inner = {
      {.Row = 5, .Shape = RowShape::kBoxTop},
      {.Row = 6, .Shape = RowShape::kSite},
      {.Row = 7, .Shape = RowShape::kBoxBottom},
  };
  inner.insert(inner.end(), layout.Body.begin(), layout.Body.end());
  for (const InnerRow& r : inner) expected[static_cast<size_t>(r.Row - 1)] = ExpectedInnerRow(r, e);

  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    const Line& line = lines[static_cast<size_t>(i)];
    if (i == 0) {
      // The first and last rows carry control bytes and no frame, so the 79-column rule does not
      // apply to them.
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
    // These indexes are the four rules that run the full width; in the other rows the outer frame
    // has just columns 1 and 79.
    bool whole_row = i == 1 || i == 3 || i == n - 4 || i == n - 2;
    ExpectColour(line, 1, whole_row ? 79 : 1, ColourRole::ExteriorBox, "outer frame");
    ExpectColour(line, 79, 79, ColourRole::ExteriorBox, "outer frame");
  }
  {
    SCOPED_TRACE("title row");
    const Line& title = lines[2];
    ExpectColour(title, 3, 13, kBrightBlue, "KORVAL v2.6");
    int first = layout.AnsiTitleColumn;
    // The title's width is taken after conversion; in UTF-8 its two squares would add four columns
    // that do not exist.
    ExpectColour(title, first, first + static_cast<int>(Cp(layout.AnsiTitle).size()) - 1, ColourRole::Header, "title");
    EXPECT_EQ(title.Raw, v + " " + layout.BlueSequence + "KORVAL v2.6" +
                             std::string(static_cast<size_t>(layout.BlanksBeforeHeader), ' ') +
                             Seq(e, ColourRole::Header) + Cp(layout.AfterHeader) + Seq(e, ColourRole::ExteriorBox) +
                             (layout.AnsiTitleEndsWithBlank ? " " : "") + v);
  }
  {
    SCOPED_TRACE("footer row");
    ExpectColour(lines[static_cast<size_t>(n - 3)], 3, 77, kFooterGrey, "footer text");
  }
  {
    SCOPED_TRACE("site row");
    const Line& site = lines[5];
    ExpectColour(site, 3, 3, ColourRole::InteriorBoxes, "inner edge");
    ExpectColour(site, 5, 23, ColourRole::BbsTitle, "caption");
    ExpectColour(site, 26, 55, ColourRole::BbsName, "site name");
    // The range begins with the 12 blanks at 56 to 67, which are written after the Date switch;
    // the date itself fills 68 to 75.
    ExpectColour(site, 56, 75, ColourRole::Date, "date");
    ExpectColour(site, 77, 77, ColourRole::InteriorBoxes, "inner edge");
    EXPECT_EQ(site.Raw, v + " " + Seq(e, ColourRole::InteriorBoxes) + v + Seq(e, ColourRole::BbsTitle) +
                            " BBS STATISTICS FOR:  " + Seq(e, ColourRole::BbsName) + e.SiteName +
                            Seq(e, ColourRole::Date) + std::string(12, ' ') + e.DateText +
                            Seq(e, ColourRole::InteriorBoxes) + " " + v + Seq(e, ColourRole::ExteriorBox) + " " + v);
  }
  // Rows 5 to 7 pass through here too, so the order of blanks and switches is also checked for the
  // box around the site row.
  for (const InnerRow& r : inner) {
    SCOPED_TRACE("row " + std::to_string(r.Row));
    CheckAnsiInnerRow(r, lines[static_cast<size_t>(r.Row - 1)], e);
  }
}

}  // namespace layout
