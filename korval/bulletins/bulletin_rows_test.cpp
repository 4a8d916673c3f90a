/*
 * Pins the exact bytes of the rows that make up a bulletin, first one row at a time and then
 * assembled by FramedBulletin. Expected rows are spelled as readable box characters and passed
 * through Cp, while colour switches appear as the short tags of LetterScheme, so an ANSI
 * expectation shows both the text and the point where a switch falls. The plain form of a row is
 * the same text without the tags. The tests share no state; each builds its own scheme and forms.
 */
#include "korval/bulletins/bulletin_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "korval/testing/bulletin_fixture.h"
#include "platform/cp437.h"

namespace {

// Rows are compared as code page 437 bytes built from readable UTF-8 text.
std::string Cp(std::string_view utf8) { return Utf8ToCp437(utf8); }

// Converts on each pass, so a box character that takes three bytes in UTF-8 adds one byte:
// Times(77, "═") is 77 bytes long, which with two corners makes a row of 79.
std::string Times(int n, std::string_view utf8) {
  std::string text;
  for (int i = 0; i < n; ++i) text += Cp(utf8);
  return text;
}

// Short stand-ins for the eight roles, so expected ANSI rows stay readable.
ColourScheme LetterScheme() {
  ColourScheme scheme;
  // The order matters: each tag is stored by position, so it must follow the numbering that
  // RoleIndex gives the roles. A role added or moved without the same change here would put the
  // wrong tag in the expected rows.
  const char* names[kColourRoleCount] = {"<EB>", "<HD>", "<IB>", "<BT>", "<BN>", "<DT>", "<IT>", "<IV>"};
  for (int role = 0; role < kColourRoleCount; ++role) scheme.Sequences[static_cast<size_t>(role)] = names[role];
  return scheme;
}

TEST(CountField, RightAlignsInFourAndWritesWiderValuesWhole) {
  struct Case {
    const char* name;
    int64_t value;
    std::string field;
  };
  // Four is a minimum width and the minus sign counts towards it: -999 just fills the field, while
  // -1000 takes five characters and pushes the rest of its row right. 40000 lies above 32767, so a
  // count narrowed to a signed 16-bit value would show here.
  const Case cases[] = {
      {"zero", 0, "   0"},
      {"two digits", 57, "  57"},
      {"negative", -7, "  -7"},
      {"four digits", 9999, "9999"},
      {"negative four", -999, "-999"},
      {"five digits", 10000, "10000"},
      {"negative five", -1000, "-1000"},
      {"seven digits", 1234567, "1234567"},
      {"beyond 16 bits", 40000, "40000"},
      {"largest", std::numeric_limits<int64_t>::max(), "9223372036854775807"},
      {"smallest", std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountField(c.value), c.field);
  }
}

TEST(BulletinRows, FrameRowsInBothForms) {
  const ColourScheme scheme = LetterScheme();
  const RowForm plain = PlainForm();
  const RowForm ansi = AnsiForm(scheme);
  struct Case {
    const char* name;
    std::string row;
    std::string expected;
  };
  // The opening and closing arguments decide on which side of the blank between the two frames the
  // colour switch falls: kBlankFirst opens with "│ <IB>┌", kSwitchFirst with "│<IB> ┌". The
  // visible text is the same either way. The full-width rows come to 79 columns; the box top is 3
  // + 73 + 3. The footer text has a fixed escape sequence of its own instead of a role from the
  // scheme, yet returns to the exterior colour before the closing blank.
  const Case cases[] = {
      {"lead-in", LeadInLine(), std::string("\x0c\x02\x03")},
      {"top rule plain", TopRule(plain), Cp("╒") + Times(77, "═") + Cp("╕")},
      {"top rule ansi", TopRule(ansi), "<EB>" + Cp("╒") + Times(77, "═") + Cp("╕")},
      {"header rule", HeaderRule(), Cp("╞") + Times(77, "═") + Cp("╡")},
      {"footer rule", FooterRule(), Cp("╞") + Times(77, "═") + Cp("╡")},
      {"bottom rule", BottomRule(), Cp("╘") + Times(77, "═") + Cp("╛")},
      {"box top plain", BoxTop(plain, Opening::kSwitchFirst, Closing::kBlankFirst),
       Cp("│ ┌") + Times(73, "─") + Cp("┐ │")},
      {"box top, blank first, switch first", BoxTop(ansi, Opening::kBlankFirst, Closing::kSwitchFirst),
       Cp("│ ") + "<IB>" + Cp("┌") + Times(73, "─") + Cp("┐") + "<EB>" + Cp(" │")},
      {"box bottom, switch first, blank first", BoxBottom(ansi, Opening::kSwitchFirst, Closing::kBlankFirst),
       Cp("│") + "<IB> " + Cp("└") + Times(73, "─") + Cp("┘") + " <EB>" + Cp("│")},
      {"divider, blank first, blank first", BoxDivider(ansi, Opening::kBlankFirst, Closing::kBlankFirst),
       Cp("│ ") + "<IB>" + Cp("├") + Times(73, "─") + Cp("┤") + " <EB>" + Cp("│")},
      {"site plain", SiteRow(plain, "BOARD" + std::string(25, ' '), "03-05-96"),
       Cp("│ │ BBS STATISTICS FOR:  BOARD") + std::string(25 + 12, ' ') + Cp("03-05-96 │ │")},
      {"site ansi", SiteRow(ansi, "BOARD" + std::string(25, ' '), "03-05-96"),
       Cp("│ ") + "<IB>" + Cp("│") + "<BT> BBS STATISTICS FOR:  <BN>BOARD" + std::string(25, ' ') + "<DT>" +
           std::string(12, ' ') + "03-05-96<IB>" + Cp(" │") + "<EB>" + Cp(" │")},
      {"footer plain", FooterRow(plain), Cp("│ ") + std::string(kFooterText) + Cp(" │")},
      {"footer ansi", FooterRow(ansi), Cp("│ ") + "\x1b[0;1;30m" + std::string(kFooterText) + "<EB>" + Cp(" │")},
      {"trailer plain", TrailerLine(plain), "\x10"},
      {"trailer ansi", TrailerLine(ansi), "\x1b[0m\x10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.row, c.expected);
  }
}

TEST(BulletinRows, StatisticsRowPutsLeadBeforeTheFirstSwitchAndEachFieldInItsColours) {
  const ColourScheme scheme = LetterScheme();
  // Labels and values arrive already padded, and the row joins them as they are. "12345" is one
  // wider than the usual four, so the row grows by a column and nothing is cut.
  const std::vector<StatField> fields = {{"Total Calls: ", "  12"}, {"   Local: ", "12345"}};
  EXPECT_EQ(StatisticsRow(PlainForm(), Opening::kBlankFirst, 1, fields, Closing::kBlankFirst),
            Cp("│ │ Total Calls:   12   Local: 12345 │ │"));
  EXPECT_EQ(StatisticsRow(AnsiForm(scheme), Opening::kBlankFirst, 1, fields, Closing::kSwitchFirst),
            Cp("│ ") + "<IB>" + Cp("│") + " <IT>Total Calls: <IV>  12<IT>   Local: <IV>12345<IB>" + Cp(" │") + "<EB>" +
                Cp(" │"));
  // With a lead of 0 the first label follows the inner frame directly. The value is a single NUL
  // built by length, since a C string literal would end at it; the byte has to reach the row.
  EXPECT_EQ(
      StatisticsRow(AnsiForm(scheme), Opening::kSwitchFirst, 0, {{" Door: ", std::string(1, '\0')}},
                    Closing::kBlankFirst),
      Cp("│") + "<IB> " + Cp("│") + "<IT> Door: <IV>" + std::string(1, '\0') + "<IB>" + Cp(" │") + " <EB>" + Cp("│"));
}

// A cleared sequence adds no bytes, so with both box roles empty the ANSI box top equals the plain
// one. The item roles are still set, which shows that each role is switched independently.
TEST(BulletinRows, EmptyRoleSwitchesNothing) {
  ColourScheme scheme = LetterScheme();
  scheme.Sequences[RoleIndex(ColourRole::InteriorBoxes)].clear();
  scheme.Sequences[RoleIndex(ColourRole::ExteriorBox)].clear();
  EXPECT_EQ(BoxTop(AnsiForm(scheme), Opening::kBlankFirst, Closing::kSwitchFirst),
            BoxTop(PlainForm(), Opening::kBlankFirst, Closing::kSwitchFirst));
  EXPECT_EQ(StatisticsRow(AnsiForm(scheme), Opening::kSwitchFirst, 2, {{"A: ", "   1"}}, Closing::kSwitchFirst),
            Cp("│ │  ") + "<IT>A: <IV>   1" + Cp(" │ │"));
}

TEST(FramedBulletin, OrdersFrameTitleSiteBodyAndClosingRows) {
  const std::vector<std::string> rows =
      FramedBulletin(PlainForm(), "TITLE", std::string(30, 'S'), "03-05-96", {"BODY1", "BODY2"});
  // Eleven fixed rows plus the two body rows. The assertion ends the test on a wrong count, before
  // the indexing below could run past the end.
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[0], LeadInLine());
  EXPECT_EQ(rows[1], TopRule(PlainForm()));
  // Title and body rows are passed through unchanged; the caller must have framed them already.
  EXPECT_EQ(rows[2], "TITLE");
  EXPECT_EQ(rows[3], HeaderRule());
  EXPECT_EQ(rows[4], BoxTop(PlainForm(), Opening::kBlankFirst, Closing::kSwitchFirst));
  EXPECT_EQ(rows[5], SiteRow(PlainForm(), std::string(30, 'S'), "03-05-96"));
  EXPECT_EQ(rows[6], BoxBottom(PlainForm(), Opening::kBlankFirst, Closing::kSwitchFirst));
  EXPECT_EQ(rows[7], "BODY1");
  EXPECT_EQ(rows[8], "BODY2");
  EXPECT_EQ(rows[9], FooterRule());
  EXPECT_EQ(rows[10], FooterRow(PlainForm()));
  EXPECT_EQ(rows[11], BottomRule());
  EXPECT_EQ(rows[12], TrailerLine(PlainForm()));
}

}  // namespace
