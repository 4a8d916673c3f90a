#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/colour_scheme.h"
#include "korval/scan/stat_table.h"
#include "platform/cp437_glyphs.h"

// The rows every bulletin screen is made of. Each builder returns one row without its line end,
// either plain (code page 437 text only) or ANSI (the same screen with colour switches). Inside
// the frame every row shows 79 columns as long as every figure fits in 4 characters.

// Which of the two files a row is built for. The ANSI form takes its switches from `Colours`; a
// role whose sequence is empty switches nothing.
struct RowForm {
  bool Ansi = false;
  const ColourScheme* Colours = nullptr;
};

inline RowForm PlainForm() { return RowForm{}; }
inline RowForm AnsiForm(const ColourScheme& colours) { return RowForm{true, &colours}; }

// The role's colour sequence in the ANSI form; nothing in the plain form.
std::string_view Switch(const RowForm& form, ColourRole role);
// A fixed escape sequence that only the ANSI form carries.
std::string_view AnsiOnly(const RowForm& form, std::string_view sequence);

// The bytes the BBS host acts on before a caller's screen sees them: the lead-in line's form feed
// (the host clears the screen for it), 2 and 3, and the trailer line's 16. No cell shows them.
constexpr std::string_view kHostControls = "\x0c\x02\x03\x10";
constexpr std::string_view kLeadInBytes = kHostControls.substr(0, 3);
constexpr char kFormFeed = kHostControls[0];
constexpr char kTrailerByte = kHostControls[3];

// "KORVAL v2.6" in the title rows is bright blue by one of these, whatever the colour scheme.
constexpr std::string_view kBrightBlue = "\x1b[1;34m";
constexpr std::string_view kResetBrightBlue = "\x1b[0;1;34m";

// The footer row's text, the same in every bulletin and both files, shown in dark grey.
constexpr std::string_view kFooterText = "         KORVAL v2.6 statistics, counted from the BBS callers log          ";
static_assert(kFooterText.size() == 75);

inline std::string Blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

// A figure in decimal, "-" in front when negative, right-aligned by blanks in 4 characters; a
// longer figure is written whole and pushes the rest of its row right.
std::string CountField(int64_t value);

// The count field of the counter of a keyword, named by its text in the keyword table.
std::string KeywordCountField(const StatTable& table, std::string_view keyword);

// Where one bulletin's title row puts its framed title "-■ title ■-". The plain row is "│ KORVAL
// v2.6", blanks, the framed title, blanks, "│"; the ANSI row writes "KORVAL v2.6" in bright blue by
// `Blue`, then blanks, the Header switch, blanks, the framed title, blanks, the ExteriorBox switch.
struct TitleRowLayout {
  std::string_view PlainTitle;
  int PlainBlanksBefore = 0;  // after "KORVAL v2.6"
  int PlainBlanksAfter = 0;   // before the closing "│"
  std::string_view AnsiTitle;
  std::string_view Blue;
  int AnsiBlanksBefore = 0;          // after "KORVAL v2.6", before the Header switch
  int AnsiBlanksAfterSwitch = 0;     // after the Header switch
  int AnsiBlanksAfter = 0;           // before the ExteriorBox switch
  bool AnsiBlankBeforeEdge = false;  // " │" after the ExteriorBox switch rather than "│"
};

// How an inner-box row's outer edge and blank meet the colour switch: the opening shows "│ " and
// switches to InteriorBoxes, the closing shows " │" and switches to ExteriorBox. On screen both
// kinds look the same; they differ in whether the blank comes before or after the switch.
enum class Opening {
  kBlankFirst,   // "│ " + InteriorBoxes
  kSwitchFirst,  // "│" + InteriorBoxes + " "
};
enum class Closing {
  kSwitchFirst,  // ExteriorBox + " │"
  kBlankFirst,   // " " + ExteriorBox + "│"
};

// One figure of a statistics row: its label (written after the label colour switch, blanks at
// its start included) and its value as written.
struct StatField {
  std::string Label;
  std::string Value;
};

std::string LeadInLine();
std::string TopRule(const RowForm& form);
std::string HeaderRule();
std::string BoxTop(const RowForm& form, Opening opening, Closing closing);
std::string TitleRow(const RowForm& form, const TitleRowLayout& title);
std::string SiteRow(const RowForm& form, std::string_view site_name, std::string_view date_text);
std::string BoxBottom(const RowForm& form, Opening opening, Closing closing);
std::string BoxDivider(const RowForm& form, Opening opening, Closing closing);
// `lead` blanks between the inner edge and the first label come before the first label switch.
std::string StatisticsRow(const RowForm& form, Opening opening, int lead, const std::vector<StatField>& fields,
                          Closing closing);
std::string FooterRule();
std::string FooterRow(const RowForm& form);
std::string BottomRule();
std::string TrailerLine(const RowForm& form);

// A whole bulletin screen: the frame's first rows (lead-in, top rule, the title row, header rule
// and the site box), the body rows, then the closing rows (footer rule, footer row, bottom rule,
// trailer line).
std::vector<std::string> FramedBulletin(const RowForm& form, std::string title_row, std::string_view site_name,
                                        std::string_view date_text, std::vector<std::string> body_rows);
