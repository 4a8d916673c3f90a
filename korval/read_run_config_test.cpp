/*
 * Runs ReadRunConfig against an in-memory fixture and checks what a user or a scheduler would
 * notice: the exit code, the screen rows and their colours, the warning tone, the failure reports
 * and the fields left in RunState. Most tests walk a table of cases, with a fresh fixture and
 * state for each, so that no log or screen content carries over. ReadConfig turns a thrown stop
 * into a value, which lets one case expect a normal return and the next an exit code. Fields are
 * checked after stops as well, and that pins the order of the steps inside ReadRunConfig.
 */
#include "korval/read_run_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "korval/fatal_stop.h"
#include "korval/testing/korval_fixture.h"
#include "platform/dos_error.h"
#include "platform/memory/stop_code.h"
#include "platform/pc_colours.h"
#include "platform/screen.h"

namespace {

// Runs ReadRunConfig; the exit code when it stopped the run, nothing when it returned.
std::optional<int> ReadConfig(KorvalFixture& fixture, RunState& state) {
  return StopCode([&] { ReadRunConfig(fixture.Seams, state); });
}

// Looks for the attempt, not for success: a failed open is in the event log too, so the cases with
// the file absent still expect true.
bool OpenedRunConfig(const KorvalFixture& fixture) {
  for (const FileEvent& event : fixture.Files.Events) {
    if (event.Operation == FileOperation::kOpen && event.Path == "/bbs/KORVAL.CFG") return true;
  }
  return false;
}

// The spelling belongs to the expected screen text, which is compared byte for byte. The blank
// behind \xfe also ends the hex escape; a hex digit there would be read as part of it.
constexpr const char* kParameterErrorText = "  \xfe Paramater Error, Halting The Program!";
constexpr const char* kWrong = "  \xfe You Entered In The Wrong Paramaters!";
constexpr const char* kTooMany = "  \xfe You Entered In Too Many Paramaters!";
constexpr const char* kForgot = "  \xfe You Forgot To Include Your Bulletin Name!";
constexpr const char* kConfigMissingText = " \xfe Sorry... KORVAL.CFG Was Not Found";

// The ways a case may end; each selects its own group of checks in the switch of a test.
enum class Outcome { kRuns, kHelp, kParameterError, kConfigMissing };

TEST(ReadRunConfig, CommandLineOutcomes) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    // False removes the file, so a case that nevertheless runs or shows help proves that its
    // command line does not need it.
    bool config_present;
    Outcome outcome;
    const char* message;  // second row of a parameter error
    bool reads_config;
    // Expected after a stop too: "/A" alone ends in a parameter error with the mode already set,
    // because the switch is stored before the words are counted.
    bool append_mode;
    // Compared only when the run goes on; a stop comes before the name is stored.
    const char* combined;
  };
  // clang-format off
  const Case cases[] = {
      {"none", {}, true, Outcome::kRuns, "", true, false, ""},
      {"help", {"/H"}, false, Outcome::kHelp, "", false, false, ""},
      {"help lower case with more words", {"/h", "x", "y"}, false, Outcome::kHelp, "", false, false, ""},
      {"--help is no DOS word", {"--help"}, true, Outcome::kParameterError, kWrong, true, false, ""},
      {"other double-dash words keep their meaning", {"--colour"}, true, Outcome::kParameterError, kWrong, true, false,
       ""},
      {"append with a name", {"/A", "Bullet1"}, false, Outcome::kRuns, "", false, true, "Bullet1"},
      {"append lower case", {"/a", "Week"}, true, Outcome::kRuns, "", false, true, "Week"},
      {"append alone, file present", {"/A"}, true, Outcome::kParameterError, kForgot, false, true, ""},
      {"append alone, file absent", {"/A"}, false, Outcome::kParameterError, kForgot, false, true, ""},
      {"append with two words", {"/a", "x", "y"}, true, Outcome::kParameterError, kTooMany, false, true, ""},
      {"one other word", {"x"}, true, Outcome::kParameterError, kWrong, true, false, ""},
      {"one other word, file absent is reported first", {"x"}, false, Outcome::kConfigMissing, "", true, false, ""},
      {"two words, first no switch", {"x", "y"}, true, Outcome::kRuns, "", true, false, "y"},
      {"three words", {"x", "y", "z"}, true, Outcome::kParameterError, kTooMany, true, false, ""},
      {"three words, file absent", {"x", "y", "z"}, false, Outcome::kConfigMissing, "", true, false, ""},
      {"switch with a letter after it", {"/Ab"}, true, Outcome::kParameterError, kWrong, true, false, ""},
      {"dash is no switch", {"-A"}, true, Outcome::kParameterError, kWrong, true, false, ""},
      {"blank-split argument", {"/A Bullet1"}, false, Outcome::kRuns, "", false, true, "Bullet1"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture fixture;
    // The fixture starts with a usable KORVAL.CFG, so absence has to be arranged.
    if (!c.config_present) fixture.Files.Files.erase("/bbs/KORVAL.CFG");
    fixture.Environment.Arguments = c.arguments;
    RunState state;
    std::optional<int> stopped = ReadConfig(fixture, state);

    // Separates the two errors for "/A" alone and "x" alone: the first must stop without touching
    // the file, the second only after reading it.
    EXPECT_EQ(OpenedRunConfig(fixture), c.reads_config);
    EXPECT_EQ(state.Config.AppendMode, c.append_mode);
    const Screen& screen = fixture.Console.Model;
    switch (c.outcome) {
      case Outcome::kRuns:
        EXPECT_FALSE(stopped.has_value());
        EXPECT_EQ(state.Config.CombinedBulletin, c.combined);
        EXPECT_TRUE(fixture.Speaker.Tones.empty());
        break;
      case Outcome::kHelp:
        // An empty optional never equals 0, so this also fails when ReadRunConfig returns instead
        // of stopping.
        EXPECT_EQ(stopped, 0);
        EXPECT_EQ(fixture.Row(1), " KORVAL v2.6 - Command Line Help");
        EXPECT_TRUE(fixture.Speaker.Tones.empty());
        break;
      case Outcome::kParameterError:
        EXPECT_EQ(stopped, kExitParameterError);
        EXPECT_EQ(fixture.Row(1), kParameterErrorText);
        // CellAt takes the column before the row. The text starts with two blanks, so column 3 is
        // its first visible character.
        EXPECT_EQ(CellAt(screen, 3, 1).Colour, kLightMagenta);
        EXPECT_EQ(fixture.Row(2), c.message);
        EXPECT_EQ(CellAt(screen, 3, 2).Colour, kWhite);
        // Two rows were written, so the next output starts on the third.
        EXPECT_EQ(screen.Row, 3);
        EXPECT_EQ(fixture.Speaker.Tones, (std::vector<ToneCall>{{900, 350}}));
        // The cursor has not been hidden at this point of a run, so the stop must not send a
        // cursor shape.
        EXPECT_TRUE(fixture.Console.CursorLog.empty());
        // Both lines are the failure's report, which goes to standard error where no one watches
        // the screen.
        EXPECT_EQ(fixture.Console.Reports, (std::vector<std::string>{kParameterErrorText, c.message}));
        break;
      case Outcome::kConfigMissing:
        EXPECT_EQ(stopped, kDosFileNotFound);
        EXPECT_EQ(fixture.Row(1), kConfigMissingText);
        // This message has one leading blank, not two, which puts its first visible character in
        // column 2.
        EXPECT_EQ(CellAt(screen, 2, 1).Colour, kLightMagenta);
        EXPECT_EQ(screen.Colour, kLightGrey);
        EXPECT_EQ(fixture.Speaker.Tones, (std::vector<ToneCall>{{900, 350}}));
        EXPECT_TRUE(fixture.Console.CursorLog.empty());
        // A file that is simply missing gives the message alone; other causes add a second report,
        // as a later test checks.
        EXPECT_EQ(fixture.Console.Reports, std::vector<std::string>{kConfigMissingText});
        break;
    }
  }
}

// Checks how the text of the file is cut into the five fields, including files that are too short,
// too long or oddly ended.
TEST(ReadRunConfig, ConfigurationFileVariants) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> fields;  // LocalLogons and the four names
  };
  // 45 characters over the limit: they must vanish, and "G" must still land in the third field
  // instead of the remainder of this line.
  const std::string long_line(300, 'x');
  // In the Ctrl-Z case the second line ends at byte 0x1A, so the field holds "MODEM", and the text
  // behind it, with the line after that, is never seen. Blanks and letter case must come through
  // unchanged.
  const Case cases[] = {
      {"five lines", "N\r\nMODEM\r\nGEN\r\nMSG\r\nDOOR\r\n", {"N", "MODEM", "GEN", "MSG", "DOOR"}},
      {"blanks and case kept", " n \r\nMo Dem\r\nnone\r\nNONE\r\n x\r\n", {" n ", "Mo Dem", "none", "NONE", " x"}},
      {"two lines", "Y\r\nMODEM\r\n", {"Y", "MODEM", "", "", ""}},
      {"no line end at the end", "Y\r\nA\r\nB\r\nC\r\nD", {"Y", "A", "B", "C", "D"}},
      {"lines after the fifth ignored", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", {"1", "2", "3", "4", "5"}},
      {"empty file", "", {"", "", "", "", ""}},
      {"a lone LF ends a line too", "N\nMODEM\nGEN\r\nMSG\nDOOR\n", {"N", "MODEM", "GEN", "MSG", "DOOR"}},
      {"Ctrl-Z ends the file", "N\r\nMODEM\x1aGEN\r\nMSG\r\n", {"N", "MODEM", "", "", ""}},
      {"long line keeps 255 characters", "Y\r\n" + long_line + "\r\nG\r\n", {"Y", std::string(255, 'x'), "G", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture fixture;
    fixture.Files.Files["/bbs/KORVAL.CFG"] = c.content;
    RunState state;
    // None of these contents may stop the run, not even the empty file, which leaves all five
    // fields empty.
    EXPECT_FALSE(ReadConfig(fixture, state).has_value());
    const RunConfig& config = state.Config;
    // Listed in the order of the file's lines, so two swapped fields show up as a mismatch.
    EXPECT_EQ((std::vector<std::string>{config.LocalLogons, config.ModemBulletin, config.GeneralBulletin,
                                        config.MessageBulletin, config.DoorBulletin}),
              c.fields);
  }
}

TEST(ReadRunConfig, ConfigThatCannotBeOpenedExitsWithTheOpensErrorNumber) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing; each changes
    // only the fixture it is given.
    void (*arrange)(KorvalFixture&);
    int exit_code;
    const char* report;  // "" for none
  };
  const Case cases[] = {
      {"missing", [](KorvalFixture& f) { f.Files.Files.erase("/bbs/KORVAL.CFG"); }, kDosFileNotFound, ""},
      {"path not found",
       [](KorvalFixture& f) {
         // Operations are counted from 1, and the open is the first one ReadRunConfig makes.
         f.Files.FailOperationNumber = 1;
         f.Files.FailError = kDosPathNotFound;
       },
       kDosPathNotFound, ""},
      {"a device: access denied", [](KorvalFixture& f) { f.Files.Devices.insert("/bbs/KORVAL.CFG"); }, kDosAccessDenied,
       "I/O error 5 (access denied) opening KORVAL.CFG: it is a device, not a file"},
      {"a link another user could change",
       [](KorvalFixture& f) {
         // Replaces the plain file with a link to a readable file elsewhere. The open must be
         // refused because of who could change the link, even though its target exists.
         f.Files.Files.erase("/bbs/KORVAL.CFG");
         f.Files.AddFile("/home/bbs/KORVAL.CFG", "N\r\n");
         f.Files.Links["/bbs/KORVAL.CFG"] = "/home/bbs/KORVAL.CFG";
         f.Files.Foreign.insert("/bbs/KORVAL.CFG");
       },
       kDosAccessDenied,
       "I/O error 5 (access denied) opening KORVAL.CFG: the link KORVAL.CFG could be changed by another user, so "
       "it is not followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture fixture;
    c.arrange(fixture);
    RunState state;
    EXPECT_EQ(ReadConfig(fixture, state), c.exit_code);
    // The message and the tone are the same whatever the cause; a file that is there but cannot be
    // opened is told on the row below.
    EXPECT_EQ(fixture.Row(1), kConfigMissingText);
    EXPECT_EQ(CellAt(fixture.Console.Model, 2, 1).Colour, kLightMagenta);
    EXPECT_EQ(fixture.Speaker.Tones, (std::vector<ToneCall>{{900, 350}}));
    // The screen gets the report as ShortenedToRow returns it, while the reports compared below
    // hold the full text. With no report the row must be blank.
    EXPECT_EQ(fixture.Row(2), ShortenedToRow(c.report));
    std::vector<std::string> reports{kConfigMissingText};
    // Tests the first character: "" adds nothing, so the missing file and the missing path expect
    // one report and the other two cases expect two.
    if (*c.report) reports.emplace_back(c.report);
    EXPECT_EQ(fixture.Console.Reports, reports);
  }
}

// Once the file is open, an error is no longer told as "Not Found": the report names the reading
// step, and the exit code is still the error number.
TEST(ReadRunConfig, ReadFailureAfterOpenStopsWithTheErrorNumber) {
  KorvalFixture fixture;
  fixture.Files.FailOperationNumber = 2;  // the first read after the open
  fixture.Files.FailError = 162;
  RunState state;
  EXPECT_EQ(ReadConfig(fixture, state), 162);
  // Ends the test here if there is no report, since the next line would index an empty vector.
  ASSERT_EQ(fixture.Console.Reports.size(), 1u);
  EXPECT_EQ(fixture.Console.Reports[0], "I/O error 162 (hardware failure) reading KORVAL.CFG");
}

TEST(ReadRunConfig, WebOptionLeavesTheDosParametersAsTheyAre) {
  constexpr const char* kForgotWeb = "  \xfe You Forgot To Include Your Web Directory!";
  struct Case {
    const char* name;
    // One string for each shell argument. The directory "/srv/my board" must stay whole, although
    // "/A Bullet1" given as a single argument is split into two words.
    std::vector<std::string> arguments;
    Outcome outcome;
    const char* message;
    bool reads_config;
    bool append_mode;
    const char* combined;
    // Empty when no directory was stored, which is different from a stored empty name.
    std::optional<std::string> web;
  };
  // clang-format off
  const Case cases[] = {
      {"alone", {"--web", "/srv/www"}, Outcome::kRuns, "", true, false, "", "/srv/www"},
      {"after an append run's words", {"/A", "ALL", "--web", "/srv/www"}, Outcome::kRuns, "", false, true, "ALL",
       "/srv/www"},
      {"before them", {"--web", "/srv/www", "/A", "ALL"}, Outcome::kRuns, "", false, true, "ALL", "/srv/www"},
      {"a directory with a blank", {"--web", "/srv/my board"}, Outcome::kRuns, "", true, false, "", "/srv/my board"},
      {"without it nothing changes", {"/A", "ALL"}, Outcome::kRuns, "", false, true, "ALL", std::nullopt},
      {"one other word beside it", {"--web", "/srv/www", "x"}, Outcome::kParameterError, kWrong, true, false, "",
       "/srv/www"},
      {"help beside it", {"--web", "/srv/www", "/H"}, Outcome::kHelp, "", false, false, "", "/srv/www"},
      {"no directory", {"--web"}, Outcome::kParameterError, kForgotWeb, false, false, "", std::nullopt},
      {"no directory after an append run's words", {"/A", "ALL", "--web"}, Outcome::kParameterError, kForgotWeb,
       false, false, "", std::nullopt},
      {"no directory after help", {"/H", "--web"}, Outcome::kParameterError, kForgotWeb, false, false, "",
       std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture fixture;
    fixture.Environment.Arguments = c.arguments;
    RunState state;
    std::optional<int> stopped = ReadConfig(fixture, state);
    EXPECT_EQ(OpenedRunConfig(fixture), c.reads_config);
    // "/A ALL --web" expects false here: the missing directory stops the run before the switches
    // are looked at.
    EXPECT_EQ(state.Config.AppendMode, c.append_mode);
    // Compared after stops too. "--web /srv/www x" keeps its directory because that is stored
    // before the words are counted, while "--web" alone stops before anything is stored.
    EXPECT_EQ(state.Config.WebDirectory, c.web);
    switch (c.outcome) {
      case Outcome::kRuns:
        EXPECT_FALSE(stopped.has_value());
        EXPECT_EQ(state.Config.CombinedBulletin, c.combined);
        break;
      case Outcome::kHelp: EXPECT_EQ(fixture.Row(1), " KORVAL v2.6 - Command Line Help"); break;
      case Outcome::kParameterError:
        EXPECT_EQ(stopped, kExitParameterError);
        EXPECT_EQ(fixture.Row(1), kParameterErrorText);
        EXPECT_EQ(fixture.Row(2), c.message);
        EXPECT_EQ(fixture.Speaker.Tones, (std::vector<ToneCall>{{900, 350}}));
        break;
      // No case in this table removes KORVAL.CFG, so reaching this branch means the table itself
      // is wrong.
      case Outcome::kConfigMissing: ADD_FAILURE(); break;
    }
  }
}

// The help screen is the DOS program's, row for row: 16 rows and nothing after them, each cell
// written in its row's colour (the trailing blank of row 13 too), the cursor below them.
TEST(ShowHelp, SixteenRowsByteForByteAndNothingElse) {
  struct Row {
    std::string Text;
    uint8_t Colour;
  };
  // The line under the title is spelled with the byte 0xC4 instead of kHorizontal, so a change of
  // that constant shows up here.
  const std::vector<Row> rows = {
      {" KORVAL v2.6 - Command Line Help", kLightBlue},
      {" " + std::string(31, '\xc4'), kYellow},
      {"", kWhite},
      {" Usage = KORVAL.EXE [Option] [Screen Name]", kWhite},
      {"", kWhite},
      {"         /H  <--- Display This Help Screen", kWhite},
      {"         /A  <--- Selects To Append All Statistics", kWhite},
      {"                   Into One Large Bulletin Of Your Choice!", kWhite},
      {"", kWhite},
      {" Example1 =  KORVAL /A Bullet1", kWhite},
      {"                       ^---------- Name Of Screen(No Extensions!)", kWhite},
      {"", kWhite},
      {" Example2 =  KORVAL ", kWhite},
      {"                    ^------------- Notice NO Screen Name!", kWhite},
      {"                                   This Will Default To Your", kWhite},
      {"                                   Preset Config File!", kWhite},
  };
  // Help must look the same in either letter case, with a further word behind it, and with the web
  // option in front.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/H"}, {"/h", "x"}, {"--web", "/srv/www", "/H"}}) {
    SCOPED_TRACE(arguments.back());
    KorvalFixture fixture;
    fixture.Environment.Arguments = arguments;
    RunState state;
    EXPECT_EQ(ReadConfig(fixture, state), 0);
    const Screen& screen = fixture.Console.Model;
    for (int row = 1; row <= kScreenRows; ++row) {
      SCOPED_TRACE(row);
      const size_t index = static_cast<size_t>(row - 1);
      // Rows past the sixteenth expect empty text, which also keeps the column loop below from
      // indexing rows beyond its end.
      const std::string text = index < rows.size() ? rows[index].Text : "";
      // Padding to the full width makes stray characters to the right of a text fail as well.
      EXPECT_EQ(RowText(screen, row), text + std::string(kScreenColumns - text.size(), ' '));
      for (size_t column = 1; column <= text.size(); ++column) {
        EXPECT_EQ(CellAt(screen, static_cast<int>(column), row).Colour, rows[index].Colour) << "column " << column;
      }
    }
    // Each of the 16 rows ends with a line break, which leaves the cursor at the start of row 17.
    EXPECT_EQ(screen.Row, 17);
    EXPECT_EQ(screen.Column, 1);
    EXPECT_EQ(screen.Colour, kLightGrey);
    // Exactly one shape is sent: help restores the cursor without checking whether it was ever
    // hidden.
    EXPECT_EQ(fixture.Console.CursorLog, std::vector<CursorShape>{CursorShape::kLines6To7});
    EXPECT_TRUE(fixture.Speaker.Tones.empty());
  }
}

}  // namespace
