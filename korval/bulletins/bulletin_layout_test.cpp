// The bulletins against their column layout, read independently of the writers: the fixture's
// output, an all-zero table and the checked-in golden files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korval/bulletins/door_bulletin.h"
#include "korval/bulletins/general_bulletin.h"
#include "korval/bulletins/message_bulletin.h"
#include "korval/bulletins/modem_bulletin.h"
#include "korval/testing/bulletin_disk_fixture.h"
#include "korval/testing/bulletin_fixture.h"
#include "korval/testing/bulletin_layout_check.h"

namespace {

// The function pointer lets one loop run all four writers, in either form. The golden name gets
// .BBS for the plain file and .CLR for the ANSI one.
struct BulletinCase {
  const char* name;
  layout::Kind kind;
  std::vector<std::string> (*rows)(const RunState&, const RowForm&);
  const char* golden;  // base name of its golden files
};

const BulletinCase kBulletins[] = {
    {"modem", layout::Kind::kModem, ModemBulletinRows, "MODEM"},
    {"general", layout::Kind::kGeneral, GeneralBulletinRows, "GENERAL"},
    {"message", layout::Kind::kMessage, MessageBulletinRows, "MESSAGE"},
    {"door", layout::Kind::kDoor, DoorBulletinRows, "DOORS"},
};

// Ends each row with CR LF, as WriteBulletinFile does, so rows from memory reach the layout check
// in the same shape as a file's bytes.
std::string Joined(const std::vector<std::string>& rows) {
  std::string bytes;
  for (const std::string& row : rows) bytes += row + "\r\n";
  return bytes;
}

// The expectations keep pointers to the Stats and Colours of the state, so it must outlive both
// checks. A null Colours stands for the plain form; the ANSI expectations are a copy that differs
// in this pointer alone.
void CheckBothForms(const BulletinCase& c, const RunState& state, const std::string& plain, const std::string& ansi) {
  layout::Expectations plain_expect{&state.Stats, state.SiteName, state.Date.DateText, std::string(kFooterText),
                                    nullptr};
  layout::Expectations ansi_expect = plain_expect;
  ansi_expect.Colours = &state.Colours;
  {
    SCOPED_TRACE("plain");
    layout::CheckBulletin(c.kind, plain, plain_expect);
  }
  {
    SCOPED_TRACE("ansi");
    layout::CheckBulletin(c.kind, ansi, ansi_expect);
  }
}

TEST(BulletinLayout, FixtureBulletinsStandInTheirColumns) {
  const RunState state = FixtureRunState();
  for (const BulletinCase& c : kBulletins) {
    SCOPED_TRACE(c.name);
    CheckBothForms(c, state, Joined(c.rows(state, PlainForm())), Joined(c.rows(state, AnsiForm(state.Colours))));
  }
}

TEST(BulletinLayout, AllCountersZeroKeepEveryRowAt79Columns) {
  RunState state = FixtureRunState();
  // Only the counters are cleared; site name, date and colours stay those of the fixture, and the
  // expectations are taken from this same changed state.
  state.Stats = StatTable{};
  for (const BulletinCase& c : kBulletins) {
    SCOPED_TRACE(c.name);
    CheckBothForms(c, state, Joined(c.rows(state, PlainForm())), Joined(c.rows(state, AnsiForm(state.Colours))));
  }
  // No door was chosen: the busiest door is a blank in column 48, and no row holds a NUL.
  for (const RowForm& form : {PlainForm(), AnsiForm(state.Colours)}) {
    SCOPED_TRACE(form.Ansi ? "ANSI" : "plain");
    const std::vector<std::string> rows = DoorBulletinRows(state, form);
    for (const std::string& row : rows) EXPECT_EQ(row.find('\0'), std::string::npos) << row;
  }
  // Both indexes count from 0: [8][47] is row 9, column 48. The plain form is used because there a
  // byte's index in the row is its screen column.
  EXPECT_EQ(DoorBulletinRows(state, PlainForm())[8][47], ' ');
}

// No writer runs here: the files on disk are measured against the fixture's values, so a change to
// the fixture's counters, site name or date can fail this test although the writers are unchanged.
TEST(BulletinLayout, GoldenFilesStandInTheirColumns) {
  const RunState state = FixtureRunState();
  for (const BulletinCase& c : kBulletins) {
    SCOPED_TRACE(c.name);
    CheckBothForms(c, state, ReadGoldenFile("normal/" + std::string(c.golden) + ".BBS"),
                   ReadGoldenFile("normal/" + std::string(c.golden) + ".CLR"));
  }
}

TEST(BulletinLayout, PlainAndAnsiFilesShowTheSameScreenButTheTitle) {
  const RunState state = FixtureRunState();
  for (const BulletinCase& c : kBulletins) {
    SCOPED_TRACE(c.name);
    const std::vector<layout::Line> plain = layout::ReadLines(Joined(c.rows(state, PlainForm())), nullptr);
    const std::vector<layout::Line> ansi =
        layout::ReadLines(Joined(c.rows(state, AnsiForm(state.Colours))), &state.Colours);
    // This must be an ASSERT, which ends the test: the loop below runs to the size of plain and
    // would read past the end of a shorter ansi.
    ASSERT_EQ(plain.size(), ansi.size());
    for (size_t i = 0; i < plain.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i + 1));
      if (i == 2) continue;  // the title row: checked against each form's own title column
      EXPECT_EQ(plain[i].Visible(), ansi[i].Visible());
    }
  }
}

}  // namespace
