#include "korcolor/window_size_notice.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "common/replacement_file.h"
#include "korcolor/draw_preview.h"
#include "korcolor/select_colours.h"
#include "platform/keyboard.h"
#include "platform/memory/memory_console.h"
#include "platform/pc_colours.h"
#include "platform/run_stop.h"

namespace {

// One step of the sysop: the window takes this size while the program waits, then the key comes
// (a new size alone gives a key without character, as the terminal's keyboard does).
struct Step {
  int Key;
  int Columns = kScreenColumns;
  int Rows = kScreenRows;
};

class ResizingKeyboard : public Keyboard {
 public:
  ResizingKeyboard(MemoryConsole& console, std::vector<Step> steps)
      : Console(console), Steps(steps.begin(), steps.end()) {}

  int ReadKey() override {
    Screens.push_back(Console.Model);
    if (Steps.empty()) return kKeyBreak;
    const Step step = Steps.front();
    Steps.pop_front();
    Console.WindowColumns = step.Columns;
    Console.WindowRows = step.Rows;
    return step.Key;
  }

  MemoryConsole& Console;
  std::deque<Step> Steps;
  std::vector<Screen> Screens;  // the screen at each wait for a key
};

std::vector<Screen> ScreensOfSelection(std::vector<Step> steps, int columns = kScreenColumns, int rows = kScreenRows) {
  MemoryConsole console;
  console.WindowColumns = columns;
  console.WindowRows = rows;
  ResizingKeyboard keys(console, std::move(steps));
  ColourChoice choice;
  choice.RoleColours.fill(15);
  choice.SiteName = std::string(30, ' ');
  choice.Stamp.DateText = "03-05-96";
  ReplacementFile colour_file;
  DrawPreview(console, choice);
  EXPECT_THROW(SelectColours(console, keys, choice, colour_file), RunStop);
  return keys.Screens;
}

TEST(WindowSizeNotice, FitsAFortyColumnWindow) {
  EXPECT_EQ(WindowSizeNotice(40, 10), "Window Is 40x10, KORCOLOR Needs 80x25");
  EXPECT_LE(WindowSizeNotice(999, 999).size(), 40u);
}

TEST(FollowWindowSize, NoticeStandsWhileTheWindowIsSmallAndGoesOnceItFits) {
  const std::vector<Screen> undisturbed = ScreensOfSelection({{'+'}, {'+'}});
  const std::vector<Screen> resized = ScreensOfSelection(
      {{'+', 40, 10}, {kKeyNoCharacter, 79, 25}, {kKeyNoCharacter, 80, 24}, {kKeyNoCharacter}, {'+'}});
  ASSERT_EQ(undisturbed.size(), 3u);
  ASSERT_EQ(resized.size(), 6u);
  EXPECT_EQ(resized[0], undisturbed[0]) << "no notice in an 80x25 window";
  const struct {
    size_t wait;
    const char* notice;
  } small[] = {{1, "Window Is 40x10, KORCOLOR Needs 80x25"},
               {2, "Window Is 79x25, KORCOLOR Needs 80x25"},
               {3, "Window Is 80x24, KORCOLOR Needs 80x25"}};
  for (const auto& s : small) {
    SCOPED_TRACE(s.notice);
    EXPECT_EQ(TrimmedRowText(resized[s.wait], 1), s.notice);
    EXPECT_EQ(CellAt(resized[s.wait], 1, 1).Colour, kLightMagenta);
    // Everything but the top row is the preview and the prompt as they were.
    for (int row = 2; row <= kScreenRows; ++row) EXPECT_EQ(RowText(resized[s.wait], row), RowText(undisturbed[1], row));
  }
  // Once the window fits, the screen is the one an undisturbed run shows, cursor and all.
  EXPECT_EQ(resized[4], undisturbed[1]);
  EXPECT_EQ(resized[5], undisturbed[2]);
}

TEST(FollowWindowSize, SmallWindowFromTheStartGetsTheNoticeBeforeTheFirstKey) {
  const std::vector<Screen> screens = ScreensOfSelection({{kKeyNoCharacter}}, 80, 11);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(TrimmedRowText(screens[0], 1), "Window Is 80x11, KORCOLOR Needs 80x25");
  EXPECT_EQ(TrimmedRowText(screens[1], 1).find("Window Is"), std::string::npos) << "gone once it fits";
}

}  // namespace
