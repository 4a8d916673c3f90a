/*
 * These tests run the whole program against in-memory files, console, speaker, clock and
 * environment, then judge it by its exit code and by what it left behind in them. Each test builds
 * a fixture whose settings and log give a successful run, changes the one thing it is about, runs,
 * and reads the drawn rows, the reports, the tones, the cursor log and the files. However a run
 * ends, a cursor it hid must come back, and the console is finished exactly once where that is
 * checked. A fixture serves one run, because its logs and files keep what the run did.
 */
#include "korval/run_korval.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korval/testing/korval_fixture.h"
#include "platform/dos_error.h"
#include "platform/screen.h"

namespace {

// 45 bytes of rule plus a corner byte at each end give the 47 columns that every banner row must
// have.
const std::string kRule(45, '\xcd');

// The cells are addressed as column, then row: column 47 of row 2 is the banner's right edge.
TEST(RunKorval, ValidFilesShowBannerAndScanAndEndOnRow12) {
  KorvalFixture fixture;
  fixture.Files.Files["/logs/Callers.Log"] = "Caller one\r\nnode 1 executed door a\r\nANSI\r\n";
  EXPECT_EQ(fixture.Run(), 0);

  // Each row is its left edge, 45 columns and its right edge. In the title row the text after the
  // edge takes 12 columns, so 33 spaces fill it up to 45.
  const std::vector<std::string> banner = {
      "\xd5" + kRule + "\xb8",
      "\xb3 KORVAL v2.6" + std::string(33, ' ') + "\xb3",
      "\xb3" + std::string(45, ' ') + "\xb3",
      "\xb3 Callers Log Statistics Bulletin Generator   \xb3",
      "\xb3" + std::string(45, ' ') + "\xb3",
      "\xd4" + kRule + "\xbe",
  };
  for (size_t i = 0; i < banner.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(fixture.Row(static_cast<int>(i + 1)), banner[i]);
    EXPECT_EQ(fixture.Row(static_cast<int>(i + 1)).size(), 47u);
  }
  const Screen& screen = fixture.Console.Model;
  // The edges keep colour 14 while the text between them changes, 9 in the title row and 15 in row
  // 4. Comparing the rows as text would not notice a wrong colour.
  EXPECT_EQ(CellAt(screen, 1, 2).Colour, 14);
  EXPECT_EQ(CellAt(screen, 3, 2).Colour, 9);
  EXPECT_EQ(CellAt(screen, 47, 2).Colour, 14);
  EXPECT_EQ(CellAt(screen, 3, 4).Colour, 15);
  EXPECT_EQ(CellAt(screen, 47, 4).Colour, 14);

  // The log above has three lines, so the counter must stop at 3.
  EXPECT_EQ(fixture.Row(7), " \xfe Please Hold... Scanning Line Number: 3");
  EXPECT_EQ(fixture.Row(8), " \xfe There Were 252 Calculations Made!");
  EXPECT_EQ(fixture.Row(9), " \xfe Creating ASCII Bulletin..... (DONE!)");
  EXPECT_EQ(fixture.Row(10), " \xfe Creating ANSI Bulletin...... (DONE!)");
  EXPECT_EQ(CellAt(screen, 2, 9).Colour, 7);
  EXPECT_EQ(CellAt(screen, 2, 10).Colour, 14);
  // Row 11 stays blank, and the cursor waits at the start of row 12 for whatever is written after
  // the program.
  EXPECT_EQ(fixture.Row(11), "");
  EXPECT_EQ(screen.Column, 1);
  EXPECT_EQ(screen.Row, 12);
  EXPECT_EQ(screen.Colour, 15);
  // Comparing the whole log, not just its last entry, also fails a run that hides or restores the
  // cursor twice.
  EXPECT_EQ(fixture.Console.CursorLog, (std::vector<CursorShape>{CursorShape::kHidden, CursorShape::kLines6To7}));
  EXPECT_EQ(fixture.Console.Finishes, 1);
  EXPECT_TRUE(fixture.Speaker.Tones.empty());
  // A run changes to the directory that SFPATH names, so where it ends up is checked as well.
  EXPECT_EQ(fixture.Files.Current, "/bbs");

  // Everything under /bulletins/ is collected, so a leftover temporary file there fails the test
  // too. The expected names stand in sorted order because that is how the file map is walked.
  std::vector<std::string> bulletins;
  for (const auto& [path, content] : fixture.Files.Files) {
    if (path.starts_with("/bulletins/")) bulletins.push_back(path);
  }
  EXPECT_EQ(bulletins,
            (std::vector<std::string>{"/bulletins/DOORS.BBS", "/bulletins/DOORS.CLR", "/bulletins/GENERAL.BBS",
                                      "/bulletins/GENERAL.CLR", "/bulletins/MESSAGE.BBS", "/bulletins/MESSAGE.CLR",
                                      "/bulletins/MODEM.BBS", "/bulletins/MODEM.CLR"}));
}

TEST(RunKorval, AppendRunLeavesOnlyTheCombinedBulletin) {
  KorvalFixture fixture;
  // Without /A a missing KORVAL.CFG ends the run with 2. Here the run must succeed without it, as
  // the bulletin's name comes from the argument.
  fixture.Files.Files.erase("/bbs/KORVAL.CFG");
  fixture.Environment.Arguments = {"/A", "Bullet1"};
  EXPECT_EQ(fixture.Run(), 0);
  std::vector<std::string> bulletins;
  for (const auto& [path, content] : fixture.Files.Files) {
    if (path.starts_with("/bulletins/")) bulletins.push_back(path);
  }
  EXPECT_EQ(bulletins, (std::vector<std::string>{"/bulletins/Bullet1.BBS", "/bulletins/Bullet1.CLR"}));
  EXPECT_EQ(fixture.Console.Model.Row, 12);
}

TEST(RunKorval, BulletinFailureReportStandsOnItsOwnLine) {
  KorvalFixture fixture;
  // The path is taken out of both the files and the directories, so that nothing is left that a
  // bulletin could be created in.
  fixture.Files.Files.erase("/bulletins");
  fixture.Files.Directories.erase("/bulletins");
  EXPECT_EQ(fixture.Run(), 3);
  EXPECT_EQ(fixture.Row(9), " \xfe Creating ASCII Bulletin..... (DONE!)");
  // The progress row above keeps its (DONE!) and the report starts in column 1 of the next row,
  // not at the end of a half-written one.
  EXPECT_EQ(fixture.Row(10), "I/O error 3 (path not found) creating /bulletins/MODEM.BBS");
  EXPECT_EQ(fixture.Console.CursorLog.back(), CursorShape::kLines6To7);
}

// An empty KORVAL.CFG names no bulletin DOS can make: the run stops at the first with error 3 and
// makes no hidden ".BBS" or ".CLR".
TEST(RunKorval, AnEmptyRunConfigurationMakesNoHiddenFiles) {
  KorvalFixture fixture;
  // The file exists but has no lines, so the run passes the check for a missing file and only
  // fails when it makes the first bulletin.
  fixture.Files.Files["/bbs/KORVAL.CFG"] = "";
  EXPECT_EQ(fixture.Run(), kDosPathNotFound);
  EXPECT_EQ(fixture.Console.Reports,
            std::vector<std::string>{"I/O error 3 (path not found) creating /bulletins/.BBS: line 2 of KORVAL.CFG is "
                                     "empty"});
  for (const auto& [path, content] : fixture.Files.Files) EXPECT_FALSE(path.starts_with("/bulletins/")) << path;
}

TEST(RunKorval, CursorShapeFollowsTheStartupVideoMode) {
  struct Case {
    int video_mode;
    CursorShape restored;
  };
  for (Case c : {Case{3, CursorShape::kLines6To7}, Case{7, CursorShape::kLines12To13},
                 Case{2, CursorShape::kLines12To13}, Case{0x54, CursorShape::kLines12To13}}) {
    SCOPED_TRACE(c.video_mode);
    KorvalFixture fixture;
    fixture.Console.VideoMode = c.video_mode;
    EXPECT_EQ(fixture.Run(), 0);
    EXPECT_EQ(fixture.Console.CursorLog, (std::vector<CursorShape>{CursorShape::kHidden, c.restored}));
  }
}

TEST(RunKorval, StopsBeforeTheBanner) {
  struct Case {
    const char* name;
    const char* erase;   // file removed from the fixture
    const char* sfpath;  // SFPATH value
    int exit_code;
    // Empty means that row 1 is not checked. The callers log is opened after the banner is drawn,
    // so in that case row 1 already holds the banner's top edge.
    const char* first_row;
    bool tone;
    // Empty when the run must end before it touches the cursor, as it does when KORVAL.CFG is
    // missing.
    std::vector<CursorShape> cursor;
  };
  const std::vector<CursorShape> hidden_and_back = {CursorShape::kHidden, CursorShape::kLines6To7};
  // clang-format off
  const Case cases[] = {
      {"KORVAL.CFG missing: cursor left alone", "/bbs/KORVAL.CFG", "/host", 2, " \xfe Sorry... KORVAL.CFG Was Not Found",
       true, {}},
      {"STATCOL.CFG missing", "/bbs/STATCOL.CFG", "/host", 2, " \xfe Sorry... STATCOL.CFG File Was Not Found", true,
       hidden_and_back},
      {"STATCOL.CFG only in the host directory", "/bbs/STATCOL.CFG", "/host", 2,
       " \xfe Sorry... STATCOL.CFG File Was Not Found", true, hidden_and_back},
      {"SFNODE.DAT missing", "/host/SFNODE.DAT", "/host", 2, " \xfe Sorry... SFNODE.DAT Was Not Found", true,
       hidden_and_back},
      {"SFPATH names no directory", "", "/missing", 3, "I/O error 3 (path not found) changing to directory /missing",
       false, hidden_and_back},
      {"callers log missing", "/logs/Callers.Log", "/host", 2, "", false, hidden_and_back},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture fixture;
    // Every case has a colour file in the host directory, so the STATCOL.CFG cases prove that the
    // run does not fall back to it when the one in /bbs is gone.
    fixture.Files.AddFile("/host/STATCOL.CFG", "15\r\n");
    // An empty name removes nothing: that case fails through its SFPATH alone.
    if (*c.erase) fixture.Files.Files.erase(c.erase);
    fixture.Environment.Variables = {{"SFPATH", c.sfpath}};
    EXPECT_EQ(fixture.Run(), c.exit_code);
    if (*c.first_row) {
      EXPECT_EQ(fixture.Row(1), c.first_row);
    }
    // The tone goes with the "Sorry..." messages. The cases that end in an I/O error stay silent.
    EXPECT_EQ(fixture.Speaker.Tones.size(), c.tone ? 1u : 0u);
    EXPECT_EQ(fixture.Console.CursorLog, c.cursor);
    EXPECT_EQ(fixture.Console.Finishes, 1);
    if (c.tone) {
      EXPECT_EQ(fixture.Console.Model.Colour, 7);
      // The message is the failure's report, also on standard error off a terminal.
      EXPECT_EQ(fixture.Console.Reports, std::vector<std::string>{c.first_row});
    }
  }
}

// A settings file or the log behind a link another user could change is not read: a settings
// file keeps its message and says why on the row below, the log reports why; the run ends with 5
// and writes no bulletin.
TEST(RunKorval, ReadRefusedByTheLinkRuleSaysWhy) {
  struct Case {
    const char* name;
    const char* directory;
    const char* file;
    const char* message;  // "" for none
    // The name as the report gives it: bare for the two files read from /bbs, with its full path
    // for the node file and the log.
    const char* reported;
  };
  const Case cases[] = {
      {"run configuration", "/bbs/", "KORVAL.CFG", " \xfe Sorry... KORVAL.CFG Was Not Found", "KORVAL.CFG"},
      {"colour scheme", "/bbs/", "STATCOL.CFG", " \xfe Sorry... STATCOL.CFG File Was Not Found", "STATCOL.CFG"},
      {"node file", "/host/", "SFNODE.DAT", " \xfe Sorry... SFNODE.DAT Was Not Found", "/host/SFNODE.DAT"},
      {"callers log", "/logs/", "Callers.Log", "", "/logs/Callers.Log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture fixture;
    const std::string path = std::string(c.directory) + c.file;
    const std::string moved = std::string("/home/bbs/") + c.file;
    // The content is copied to its new place before the old entry is erased, so the link added
    // below leads to a readable, valid file. Only the link's owner can then be the reason for the
    // refusal.
    fixture.Files.AddFile(moved, fixture.Files.Files.at(path));
    fixture.Files.Files.erase(path);
    fixture.Files.Links[path] = moved;
    // It is the link's own path that is marked as another user's, not the file it leads to.
    fixture.Files.Foreign.insert(path);
    EXPECT_EQ(fixture.Run(), kDosAccessDenied);
    const std::string report = std::string("I/O error 5 (access denied) opening ") + c.reported + ": the link " +
                               c.file + " could be changed by another user, so it is not followed";
    // Order matters: the familiar message comes first and the reason second, as on the screen. The
    // log has no such message, so its reason stands alone.
    std::vector<std::string> reports;
    if (*c.message) reports.emplace_back(c.message);
    reports.push_back(report);
    EXPECT_EQ(fixture.Console.Reports, reports);
    if (*c.message) {
      EXPECT_EQ(fixture.Row(1), c.message);
      // The report is too long for one row, so the screen shows a shortened form while Reports
      // keeps the full text.
      EXPECT_EQ(fixture.Row(2), ShortenedToRow(report));
      EXPECT_EQ(fixture.Speaker.Tones.size(), 1u);
    }
    for (const auto& [name, content] : fixture.Files.Files) EXPECT_FALSE(name.starts_with("/bulletins/")) << name;
  }
}

TEST(RunKorval, MissingCallersLogReportsAfterTheBanner) {
  KorvalFixture fixture;
  fixture.Files.Files.erase("/logs/Callers.Log");
  EXPECT_EQ(fixture.Run(), 2);
  ASSERT_EQ(fixture.Console.Reports.size(), 1u);
  EXPECT_EQ(fixture.Console.Reports[0], "I/O error 2 (file not found) opening /logs/Callers.Log");
  // The banner's top edge is still on row 1, so the log was opened after the banner was drawn and
  // the report did not overwrite it.
  EXPECT_EQ(fixture.Row(1), "\xd5" + kRule + "\xb8");
}

TEST(RunKorval, ColourFileWithAWordThatIsNoNumberStopsWith106) {
  KorvalFixture fixture;
  // 2.5 counts as no number here, since the colours are whole numbers. The cursor is already
  // hidden when the file is read, so this stop must restore it.
  fixture.Files.Files["/bbs/STATCOL.CFG"] = "1\r\n2.5\r\n";
  EXPECT_EQ(fixture.Run(), 106);
  ASSERT_EQ(fixture.Console.Reports.size(), 1u);
  EXPECT_EQ(fixture.Console.Reports[0], "I/O error 106 (invalid numeric format) reading STATCOL.CFG");
  EXPECT_EQ(fixture.Console.CursorLog, (std::vector<CursorShape>{CursorShape::kHidden, CursorShape::kLines6To7}));
}

// SFPATH is first asked for after the cursor is hidden.
class EnvironmentWithoutMemory : public MemoryEnvironment {
 public:
  std::optional<std::string> Variable(std::string_view name) override {
    // Only SFPATH throws. Other variables are answered as usual, so the run gets as far as hiding
    // the cursor before memory runs out.
    if (name == "SFPATH") throw std::bad_alloc();
    return MemoryEnvironment::Variable(name);
  }
};

TEST(RunKorvalProgram, MemoryRunningOutEndsWithErrorEightAndTheCursorBack) {
  KorvalFixture fixture;
  EnvironmentWithoutMemory environment;
  // The seams are put together by hand to swap in the throwing environment. The rest are
  // references to the fixture's own objects, so its console still records the run.
  KorvalSeams seams{fixture.Console, fixture.Speaker, fixture.Files, fixture.Clock, environment};
  EXPECT_EQ(RunKorvalProgram(seams), 8);
  EXPECT_EQ(fixture.Console.Reports, std::vector<std::string>{"I/O error 8 (not enough memory) running"});
  EXPECT_EQ(fixture.Console.CursorLog, (std::vector<CursorShape>{CursorShape::kHidden, CursorShape::kLines6To7}));
  EXPECT_EQ(fixture.Console.Finishes, 1);
}

TEST(RunKorval, CtrlBreakWritesCaretCAndEndsWith255) {
  KorvalFixture fixture;
  fixture.Files.Files["/logs/Callers.Log"] = "CALLER\r\n";
  fixture.Console.BreakBeforeCall = 12;  // while the banner is drawn
  EXPECT_EQ(fixture.Run(), 255);
  const Screen& screen = fixture.Console.Model;
  // After ^C the cursor moves to the start of the next row, so the mark is on the row above it.
  // Only the row's end is compared, because part of the banner may stand before it.
  std::string row = fixture.Row(screen.Row - 1);
  EXPECT_EQ(row.substr(row.size() - 2), "^C");
  EXPECT_EQ(screen.Column, 1);
  EXPECT_EQ(fixture.Console.CursorLog.back(), CursorShape::kLines6To7);
  EXPECT_EQ(fixture.Console.Finishes, 1);
}

TEST(RunKorval, HelpNeedsNoFiles) {
  KorvalFixture fixture;
  // With no settings, node file or log left, any attempt to read one would end the run with an
  // error instead of 0.
  fixture.Files.Files.clear();
  fixture.Environment.Arguments = {"/h"};
  EXPECT_EQ(fixture.Run(), 0);
  EXPECT_EQ(fixture.Row(1), " KORVAL v2.6 - Command Line Help");
  EXPECT_EQ(fixture.Console.Finishes, 1);
}

}  // namespace
