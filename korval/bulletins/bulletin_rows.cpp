/*
 * Builds the rows of a bulletin as text in which colour is a running state: a switch stays in
 * force until the next one, across row ends too. HeaderRule, FooterRule and BottomRule carry no
 * switch of their own and rely on the row before them having ended in the ExteriorBox colour, as
 * do the left edges of the rows inside the frame. FramedBulletin puts the rows in the order this
 * needs. In the plain form the switches are empty, so most builders need no separate branch for
 * it.
 */
#include "korval/bulletins/bulletin_rows.h"

#include <stdexcept>

#include "korval/scan/keyword_table.h"

namespace {

constexpr int kRuleWidth = 77;   // between the outer frame's corners
constexpr int kInnerWidth = 73;  // between an inner box's corners
constexpr int kCountFieldWidth = 4;

// The dark grey of the footer text is fixed; the scheme has no role for it.
constexpr std::string_view kFooterGrey = "\x1b[0;1;30m";
constexpr std::string_view kResetAll = "\x1b[0m";

// In the plain form the switch is empty, so both kinds of opening give the same two characters;
// only the ANSI bytes differ.
std::string OpeningText(const RowForm& form, Opening opening) {
  std::string text(1, kVertical);
  if (opening == Opening::kBlankFirst) {
    text += ' ';
    text += Switch(form, ColourRole::InteriorBoxes);
  } else {
    text += Switch(form, ColourRole::InteriorBoxes);
    text += ' ';
  }
  return text;
}

std::string ClosingText(const RowForm& form, Closing closing) {
  std::string text;
  if (closing == Closing::kSwitchFirst) {
    text += Switch(form, ColourRole::ExteriorBox);
    text += ' ';
  } else {
    text += ' ';
    text += Switch(form, ColourRole::ExteriorBox);
  }
  text += kVertical;
  return text;
}

// The widths add up to the frame's: 2 for the opening, 1 + 73 + 1 for the rule and its corners and
// 2 for the closing make 79, the same as DoubleRule's 1 + 77 + 1.
std::string InnerRule(const RowForm& form, Opening opening, char left, char right, Closing closing) {
  return OpeningText(form, opening) + left + std::string(kInnerWidth, kHorizontal) + right + ClosingText(form, closing);
}

std::string FramedTitle(std::string_view title) {
  return std::string("-") + kSquare + " " + std::string(title) + " " + kSquare + "-";
}

std::string DoubleRule(char left, char right) { return left + std::string(kRuleWidth, kDoubleHorizontal) + right; }

}  // namespace

// An ANSI form without Colours gets no switches either, but AnsiOnly looks at `Ansi` alone, so the
// footer's grey and the final reset are still written.
std::string_view Switch(const RowForm& form, ColourRole role) {
  if (!form.Ansi || form.Colours == nullptr) return {};
  return form.Colours->Sequence(role);
}

std::string_view AnsiOnly(const RowForm& form, std::string_view sequence) {
  return form.Ansi ? sequence : std::string_view{};
}

std::string CountField(int64_t value) {
  std::string digits = std::to_string(value);
  // Returning here also keeps the count given to Blanks above zero, as a negative one would become
  // a huge size. 42 becomes two blanks and "42"; 12345 stays five characters long.
  if (digits.size() >= kCountFieldWidth) return digits;
  return Blanks(kCountFieldWidth - static_cast<int>(digits.size())) + digits;
}

std::string KeywordCountField(const StatTable& table, std::string_view keyword) {
  for (size_t index = 0; index < kKeywordTable.size(); ++index) {
    // A counter stands one place after its keyword: the keyword at index 0 is counted in
    // Counts[1].
    if (kKeywordTable[index] == keyword) return CountField(table.Counts[index + 1]);
  }
  // A keyword is checked only when its row is built, so a misspelt one ends the build here.
  throw std::logic_error("no such keyword: " + std::string(keyword));
}

std::string LeadInLine() { return std::string(kLeadInBytes); }

std::string TopRule(const RowForm& form) {
  return std::string(Switch(form, ColourRole::ExteriorBox)) + DoubleRule(kDoubleTopLeft, kDoubleTopRight);
}

std::string HeaderRule() { return DoubleRule(kDoubleLeftTee, kDoubleRightTee); }

std::string BoxTop(const RowForm& form, Opening opening, Closing closing) {
  return InnerRule(form, opening, kTopLeft, kTopRight, closing);
}

// Nothing measures the row. Beside the blanks it has 2 + 11 + 1 columns and the title with 6 more
// around it, so a layout's blanks must total 59 less the title's length: 40 for a title of 19.
std::string TitleRow(const RowForm& form, const TitleRowLayout& title) {
  std::string row{kVertical, ' '};
  if (!form.Ansi) {
    return row + "KORVAL v2.6" + Blanks(title.PlainBlanksBefore) + FramedTitle(title.PlainTitle) +
           Blanks(title.PlainBlanksAfter) + kVertical;
  }
  row += title.Blue;
  row += "KORVAL v2.6" + Blanks(title.AnsiBlanksBefore);
  row += Switch(form, ColourRole::Header);
  row += Blanks(title.AnsiBlanksAfterSwitch) + FramedTitle(title.AnsiTitle) + Blanks(title.AnsiBlanksAfter);
  // The right edge and the header rule in the next row both take their colour from this switch.
  row += Switch(form, ColourRole::ExteriorBox);
  if (title.AnsiBlankBeforeEdge) row += ' ';
  return row + kVertical;
}

// The fixed parts fill 41 columns, so the row is 79 wide only when the site name and the date text
// have 38 characters together; neither is padded or cut here.
std::string SiteRow(const RowForm& form, std::string_view site_name, std::string_view date_text) {
  std::string row(1, kVertical);
  row += ' ';
  row += Switch(form, ColourRole::InteriorBoxes);
  row += kVertical;
  row += Switch(form, ColourRole::BbsTitle);
  row += " BBS STATISTICS FOR:  ";
  row += Switch(form, ColourRole::BbsName);
  row += site_name;
  row += Switch(form, ColourRole::Date);
  row += Blanks(12);
  row += date_text;
  row += Switch(form, ColourRole::InteriorBoxes);
  row += ' ';
  row += kVertical;
  row += ClosingText(form, Closing::kSwitchFirst);
  return row;
}

std::string BoxBottom(const RowForm& form, Opening opening, Closing closing) {
  return InnerRule(form, opening, kBottomLeft, kBottomRight, closing);
}

std::string BoxDivider(const RowForm& form, Opening opening, Closing closing) {
  return InnerRule(form, opening, kLeftTee, kRightTee, closing);
}

// Edges and blanks outside the fields take 7 columns, so `lead`, labels and values must total 72
// to keep the right edge in column 79.
std::string StatisticsRow(const RowForm& form, Opening opening, int lead, const std::vector<StatField>& fields,
                          Closing closing) {
  std::string row = OpeningText(form, opening);
  row += kVertical;
  row += Blanks(lead);
  for (const StatField& field : fields) {
    row += Switch(form, ColourRole::InteriorText);
    row += field.Label;
    row += Switch(form, ColourRole::InteriorTotals);
    row += field.Value;
  }
  row += Switch(form, ColourRole::InteriorBoxes);
  row += ' ';
  row += kVertical;
  row += ClosingText(form, closing);
  return row;
}

std::string FooterRule() { return DoubleRule(kDoubleLeftTee, kDoubleRightTee); }

std::string FooterRow(const RowForm& form) {
  std::string row(1, kVertical);
  row += ' ';
  row += AnsiOnly(form, kFooterGrey);
  row += kFooterText;
  // Ends the grey before the edge is drawn; BottomRule, which follows, has no switch to do it.
  row += Switch(form, ColourRole::ExteriorBox);
  row += ' ';
  row += kVertical;
  return row;
}

std::string BottomRule() { return DoubleRule(kDoubleBottomLeft, kDoubleBottomRight); }

std::string TrailerLine(const RowForm& form) {
  // The reset leaves the caller's terminal in its own colours once the screen is shown.
  std::string row(AnsiOnly(form, kResetAll));
  row += kTrailerByte;
  return row;
}

std::vector<std::string> FramedBulletin(const RowForm& form, std::string title_row, std::string_view site_name,
                                        std::string_view date_text, std::vector<std::string> body_rows) {
  std::vector<std::string> rows;
  // Room for the seven rows before the body and the four after it.
  rows.reserve(body_rows.size() + 11);
  rows.push_back(LeadInLine());
  rows.push_back(TopRule(form));
  rows.push_back(std::move(title_row));
  rows.push_back(HeaderRule());
  rows.push_back(BoxTop(form, Opening::kBlankFirst, Closing::kSwitchFirst));
  rows.push_back(SiteRow(form, site_name, date_text));
  rows.push_back(BoxBottom(form, Opening::kBlankFirst, Closing::kSwitchFirst));
  for (std::string& row : body_rows) rows.push_back(std::move(row));
  rows.push_back(FooterRule());
  rows.push_back(FooterRow(form));
  rows.push_back(BottomRule());
  rows.push_back(TrailerLine(form));
  return rows;
}
