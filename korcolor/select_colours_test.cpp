/*
 * Drives SelectColours alone, with a scripted keyboard and a memory console, and checks the
 * colours chosen, the prompts and the redraws. Building a Selection plays the whole session: it
 * draws the first preview, runs the selection until the keys run out and keeps the stop code. The
 * tests then read the final choice and screen, or the screens the WatchingKeyboard saved at each
 * read. Scripts must hold fewer than eight Enters, because the eighth would go on to save through
 * a ColourFile that was never opened.
 */
#include "korcolor/select_colours.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/replacement_file.h"
#include "korcolor/draw_preview.h"
#include "platform/keyboard.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/stop_code.h"
#include "platform/run_stop.h"

namespace {

constexpr int kEsc = 27;

// Scripted keys that also keep the screen and the console's call count as they were when each
// key was asked for; once the keys run out it presses Ctrl-Break.
class WatchingKeyboard : public Keyboard {
 public:
  WatchingKeyboard(MemoryConsole& console, std::vector<int> keys) : Console_(console), Keys(keys.begin(), keys.end()) {}

  // Saves the state before answering, so entry n is what the sysop saw while key n was awaited.
  // The closing Ctrl-Break is a read too: a script of three keys leaves four entries.
  int ReadKey() override {
    Screens.push_back(Console_.Model);
    CallsAtRead.push_back(Console_.Calls);
    if (Keys.empty()) return kKeyBreak;
    int key = Keys.front();
    Keys.pop_front();
    return key;
  }

  MemoryConsole& Console_;
  std::deque<int> Keys;
  std::vector<Screen> Screens;
  std::vector<long> CallsAtRead;
};

// Sets by hand what a run would have ready before the first preview: every role white, a blank
// site name of full width and a fixed date.
ColourChoice StartingChoice() {
  ColourChoice choice;
  choice.RoleColours.fill(15);
  choice.SiteName = std::string(30, ' ');
  choice.Stamp.DateText = "03-05-96";
  return choice;
}

// Draws the first preview as the run does, then runs the selection until the keys run out.
struct Selection {
  // Console comes before Keys, which is built with a reference to it, and Choice is ready before
  // the constructor body draws it.
  MemoryConsole Console;
  WatchingKeyboard Keys;
  ColourChoice Choice = StartingChoice();
  ReplacementFile ColourFile;  // never committed here: the keys always run out first
  std::optional<int> ExitCode;

  explicit Selection(std::vector<int> keys) : Keys(Console, std::move(keys)) {
    DrawPreview(Console, Choice);
    // StopCode turns the RunStop thrown by the break into a number the tests can compare.
    ExitCode = StopCode([&] { SelectColours(Console, Keys, Choice, ColourFile); });
  }
};

std::vector<int> Repeated(int key, int count) { return std::vector<int>(static_cast<size_t>(count), key); }

std::vector<int> Then(std::vector<int> keys, const std::vector<int>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

TEST(RolePrompt, HasTheLabelAndTheFixedLength) {
  // Each length is the label plus the same 56 characters: "[EXTERIOR BOX]" has 14, which makes 70.
  const std::vector<size_t> lengths = {70, 64, 71, 67, 66, 62, 71, 73};
  for (int role = 0; role < kColourRoleCount; ++role) {
    SCOPED_TRACE(role);
    const std::string prompt = RolePrompt(static_cast<ColourRole>(role));
    EXPECT_EQ(prompt.size(), lengths[static_cast<size_t>(role)]);
    EXPECT_EQ(prompt.find(ColourRoleLabel(static_cast<ColourRole>(role))), 0u);
  }
  EXPECT_EQ(RolePrompt(ColourRole::ExteriorBox),
            "[EXTERIOR BOX]  Press +/- To Change Color - Press \"ENTER\" When Correct");
  EXPECT_EQ(RolePrompt(ColourRole::InteriorBoxes),
            "[INTERIOR BOXS]  Press +/- To Change Color - Press \"ENTER\" When Correct");
}

TEST(SelectColours, KeysOfOneRoleGiveItsColour) {
  struct Case {
    std::string name;
    std::vector<int> keys;
    int colour;
  };
  // Every script holds a single Enter, so only the first role is decided. "Plus then minus" goes
  // from 0 to 1, then to 0, which wraps to 15; in the last case only the two "+" count, and Enter
  // keeps the 2.
  const std::vector<Case> cases = {
      {"Enter alone accepts white", {kKeyEnter}, 15},
      {"the first plus gives blue", {'+', kKeyEnter}, 1},
      {"the first minus also gives blue", {'-', kKeyEnter}, 1},
      {"two minus wrap from 1 to 15", {'-', '-', kKeyEnter}, 15},
      {"three minus step down to 14", {'-', '-', '-', kKeyEnter}, 14},
      {"three plus give 3", {'+', '+', '+', kKeyEnter}, 3},
      {"fifteen plus give white", Then(Repeated('+', 15), {kKeyEnter}), 15},
      {"sixteen plus end on 1 again", Then(Repeated('+', 16), {kKeyEnter}), 1},
      {"plus then minus wraps to 15", {'+', '-', kKeyEnter}, 15},
      {"ignored keys leave the number alone", {'+', '=', 'a', kEsc, '+', kKeyNoCharacter, kKeyEnter}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Selection run(c.keys);
    EXPECT_EQ(run.ExitCode, kExitBreak);
    EXPECT_EQ(run.Choice.Colour(ColourRole::ExteriorBox), c.colour);
    // The break arrives at the second role's prompt before any step, so the other seven keep their
    // starting white.
    for (size_t role = RoleIndex(ColourRole::Header); role < kColourRoleCount; ++role)
      EXPECT_EQ(run.Choice.RoleColours[role], 15) << role;
    // The last drawing shows the accepted colour; the next role's prompt waits below it.
    EXPECT_EQ(CellAt(run.Console.Model, 1, 1).Colour, c.colour);
    EXPECT_EQ(TrimmedRowText(run.Console.Model, kPromptRow), RolePrompt(ColourRole::Header));
  }
}

TEST(SelectColours, EachRoleStartsFromZeroAgain) {
  // Role 1 ends on 3; role 2's first "-" still gives 1, not 2.
  Selection run({'+', '+', '+', kKeyEnter, '-', kKeyEnter, kKeyEnter});
  EXPECT_EQ(run.Choice.Colour(ColourRole::ExteriorBox), 3);
  EXPECT_EQ(run.Choice.Colour(ColourRole::Header), 1);
  // Enter alone on the third role gives 15 whatever the two roles before it ended on.
  EXPECT_EQ(run.Choice.Colour(ColourRole::InteriorBoxes), 15);
  EXPECT_EQ(TrimmedRowText(run.Console.Model, kPromptRow), RolePrompt(ColourRole::BbsTitle));
}

TEST(SelectColours, OtherKeysOnlyWriteThePromptAgain) {
  const std::vector<int> ignored = {'=', kEsc, 'a', 'Z', ' ', 3, 0, 10, 255, kKeyNoCharacter};
  for (int key : ignored) {
    SCOPED_TRACE(key);
    Selection run({'+', key, key});
    // Three scripted keys and the closing Ctrl-Break; the indexes below rely on it.
    ASSERT_EQ(run.Keys.Screens.size(), 4u);
    // Reads: the first prompt, after "+" (a redraw), after each ignored key.
    EXPECT_GT(run.Keys.CallsAtRead[1] - run.Keys.CallsAtRead[0], 100);
    // Read 1 is the screen after the "+", and both ignored keys must leave it just as it was.
    for (size_t read = 2; read < 4; ++read) {
      EXPECT_EQ(run.Keys.Screens[read], run.Keys.Screens[1]) << "read " << read;
      // Window size, colour, position, prompt and the frame shown before the wait: no Clear,
      // nothing of the preview.
      EXPECT_EQ(run.Keys.CallsAtRead[read] - run.Keys.CallsAtRead[read - 1], 5) << "read " << read;
    }
    EXPECT_EQ(run.Choice.Colour(ColourRole::ExteriorBox), 1);
  }
}

TEST(SelectColours, PromptStandsInWhiteOnRow22OfAFreshScreen) {
  Selection run({'+', '+', kKeyEnter});
  ASSERT_EQ(run.Keys.Screens.size(), 4u);
  for (size_t read = 0; read < run.Keys.Screens.size(); ++read) {
    SCOPED_TRACE(read);
    const Screen& screen = run.Keys.Screens[read];
    // The Enter is handed out at read 2, so reads 0 to 2 wait on the first role and only read 3 on
    // the second.
    const std::string prompt = RolePrompt(read < 3 ? ColourRole::ExteriorBox : ColourRole::Header);
    std::string expected_row = prompt;
    expected_row.resize(kScreenColumns, ' ');
    // After ExteriorBox's 70 characters, Header's 64 leave nothing behind them.
    EXPECT_EQ(RowText(screen, kPromptRow), expected_row);
    for (int column = 1; column <= static_cast<int>(prompt.size()); ++column) {
      EXPECT_EQ(CellAt(screen, column, kPromptRow).Colour, 15) << "column " << column;
    }
    EXPECT_EQ(screen.Row, kPromptRow);
    // The cursor rests right behind the prompt, which is why a break needs a line break before its
    // "^C".
    EXPECT_EQ(screen.Column, static_cast<int>(prompt.size()) + 1);
    for (int row = kPromptRow + 1; row <= kScreenRows; ++row) EXPECT_EQ(TrimmedRowText(screen, row), "");
  }
}

TEST(SelectColours, PreviewShowsAcceptedRolesInTheirColoursAndLaterOnesWhite) {
  // ExteriorBox accepts 1, Header accepts 2, InteriorBoxes is being stepped to 3.
  Selection run({'+', kKeyEnter, '+', '+', kKeyEnter, '+', '+', '+'});
  // The screen at the last read, taken before the break wrote its "^C" under the prompt.
  const Screen& screen = run.Keys.Screens.back();
  struct Spot {
    std::string name;
    int column;
    int row;
    int colour;
  };
  // Eight spots follow a role; the two at the end, in 9 and 8, are fixed colours that no choice
  // may change.
  const std::vector<Spot> spots = {
      {"outer frame", 1, 1, 1}, {"outer edge", 79, 8, 1}, {"title", 15, 2, 2},       {"inner box", 3, 4, 3},
      {"inner edge", 3, 8, 3},  {"caption", 5, 5, 15},    {"site name", 25, 5, 15},  {"date", 55, 5, 15},
      {"label", 4, 8, 15},      {"figure", 21, 8, 15},    {"program name", 3, 2, 9}, {"footer", 3, 20, 8},
  };
  for (const Spot& spot : spots) {
    SCOPED_TRACE(spot.name);
    EXPECT_EQ(CellAt(screen, spot.column, spot.row).Colour, spot.colour);
  }
  // Checks the character as well, so the colour found there belongs to a visible figure and not to
  // a blank.
  EXPECT_EQ(CellAt(screen, 21, 8).Byte, '0');
  EXPECT_EQ(TrimmedRowText(screen, kPromptRow), RolePrompt(ColourRole::InteriorBoxes));
}

TEST(SelectColours, BreakWritesCaretCOnALineOfItsOwn) {
  Selection run({kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_EQ(run.ExitCode, kExitBreak);
  EXPECT_EQ(TrimmedRowText(run.Console.Model, kPromptRow), RolePrompt(ColourRole::BbsTitle));
  EXPECT_EQ(TrimmedRowText(run.Console.Model, kPromptRow + 1), "^C");
  // One line break leaves the prompt row and a second follows "^C", so from row 22 the cursor ends
  // at the start of row 24.
  EXPECT_EQ(run.Console.Model.Row, kPromptRow + 2);
  EXPECT_EQ(run.Console.Model.Column, 1);
}

}  // namespace
