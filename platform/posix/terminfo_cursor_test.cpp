/*
 * Checks the cursor sequences derived from terminfo entries against tables that pair a TERM value
 * with the four texts expected for it. The fixture first takes TERMINFO, TERMINFO_DIRS and HOME
 * out of play, so the first two tests meet the system's entries or none. The last test compiles
 * entries of its own and points TERMINFO at them. Each table row goes through ExpectSequences, and
 * a row expecting CursorSequences{} asks for the xterm sequences.
 */
#include "platform/posix/terminfo_cursor.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/test_scoped_variable.h"

namespace {

// A std::string rather than a bare literal, so that kEsc + "[?25l" concatenates.
const std::string kEsc = "\x1b";

struct Case {
  const char* name;
  const char* term;
  CursorSequences expected;
};

// EXPECT rather than ASSERT: one run reports all four fields of a row, and the trace names the
// row.
void ExpectSequences(const Case& c) {
  SCOPED_TRACE(c.name);
  const CursorSequences got = TerminfoCursorSequences(c.term);
  EXPECT_EQ(got.Hide, c.expected.Hide);
  EXPECT_EQ(got.Show, c.expected.Show);
  EXPECT_EQ(got.DefaultShape, c.expected.DefaultShape);
  EXPECT_EQ(got.UnderlineShape, c.expected.UnderlineShape);
}

class TerminfoCursorTest : public ::testing::Test {
 protected:
  // Built before each test body and destroyed after it, so the variables are put back between
  // tests.
  SystemTerminfoOnly Terminfo;  // Debian's ncurses-base
};

TEST_F(TerminfoCursorTest, SystemEntriesGiveWhatTheTerminalUnderstands) {
  const Case cases[] = {
      {"xterm-256color: the bytes of the xterm fallback", "xterm-256color", CursorSequences{}},
      {"xterm", "xterm", CursorSequences{}},
      {"tmux-256color: shapes too", "tmux-256color", CursorSequences{}},
      {"screen: no shape", "screen", {kEsc + "[?25l", kEsc + "[?25h", "", ""}},
      {"vt100: no visibility, no shape", "vt100", {"", "", "", ""}},
      {"linux: its own visibility, no shape",
       "linux",
       {kEsc + "[?25l" + kEsc + "[?1c", kEsc + "[?25h" + kEsc + "[?0c", "", ""}},
      {"xterm-mono: nothing", "xterm-mono", {"", "", "", ""}},
  };
  for (const Case& c : cases) ExpectSequences(c);
}

TEST_F(TerminfoCursorTest, TermWithoutAnEntryGetsTheXtermSequences) {
  // The defaults are spelled out here because rows that compare with CursorSequences{} would
  // follow a changed default unnoticed.
  EXPECT_EQ(CursorSequences{}.Hide, kEsc + "[?25l");
  EXPECT_EQ(CursorSequences{}.Show, kEsc + "[?25h");
  EXPECT_EQ(CursorSequences{}.DefaultShape, kEsc + "[0 q");
  EXPECT_EQ(CursorSequences{}.UnderlineShape, kEsc + "[3 q");
  const Case cases[] = {
      {"unknown name", "korval-no-such-terminal", CursorSequences{}},
      {"empty TERM", "", CursorSequences{}},
      {"a path, not a name", "../../lib/terminfo/v/vt100", CursorSequences{}},
  };
  for (const Case& c : cases) ExpectSequences(c);
}

// Entries of our own, compiled with tic into a directory that TERMINFO names.
TEST_F(TerminfoCursorTest, OwnEntriesPaddingMissingShowAndResetOnly) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("korval-terminfo-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  {
    // The inner block closes the stream, so the text is on disk before tic reads it.
    std::ofstream source(directory / "entries.src");
    // tic reads \E as the escape byte and $<5> as a delay. In Ss, %p1%d prints the shape number,
    // so 0 gives ESC[0 q and 3 gives ESC[3 q.
    source << "korval-padded|padding in every capability,\n"
              "\tcivis=\\E[?1c$<5>, cnorm=\\E[?0c$<2/>, Ss=\\E[%p1%d q$<1>,\n"
              "korval-hide-only|can hide the cursor but not show it,\n"
              "\tcivis=\\E[?25l,\n"
              "korval-reset-only|resets the shape but cannot set one,\n"
              "\tcivis=\\E[?25l, cnorm=\\E[?12l\\E[?25h, Se=\\E[5 q,\n"
              "korval-blink|a show that also stops blinking,\n"
              "\tcivis=\\E[?25l\\E[?12l, cnorm=\\E[?12l\\E[?25h,\n";
  }
  // Without -x tic would drop Ss and Se, which are extended capabilities.
  const std::string compile =
      "tic -x -o '" + directory.string() + "' '" + (directory / "entries.src").string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(compile.c_str()), 0) << "tic (ncurses-bin) is needed";
  // Overrides the fixture's unset TERMINFO and is undone before the fixture goes.
  ScopedVariable terminfo("TERMINFO", directory.c_str());
  // In korval-reset-only the hide is plain ESC[?25l, so only ESC[?25h is expected of its longer
  // cnorm; korval-blink also changes mode 12 when hiding, so its cnorm is expected whole.
  const Case cases[] = {
      {"padding left out", "korval-padded", {kEsc + "[?1c", kEsc + "[?0c", kEsc + "[0 q", kEsc + "[3 q"}},
      {"never hidden where it cannot be shown", "korval-hide-only", {"", "", "", ""}},
      {"the plain show after the plain hide; Se for the default shape",
       "korval-reset-only",
       {kEsc + "[?25l", kEsc + "[?25h", kEsc + "[5 q", ""}},
      {"the entry's own show after another hide",
       "korval-blink",
       {kEsc + "[?25l" + kEsc + "[?12l", kEsc + "[?12l" + kEsc + "[?25h", "", ""}},
  };
  for (const Case& c : cases) ExpectSequences(c);
  std::filesystem::remove_all(directory);
}

}  // namespace
