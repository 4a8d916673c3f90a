/*
 * Runs a table of TERM values through TerminalVideoMode and compares the mode.
 */
#include "platform/posix/terminal_video_mode.h"

#include <gtest/gtest.h>

#include "platform/console.h"

namespace {

TEST(TerminalVideoMode, MonochromeTermNamesGiveMode7) {
  struct Case {
    const char* name;
    bool is_terminal;
    const char* term;
    int mode;
  };
  // "vt100-m-w" holds "-m" but does not end in it, and "xterm" ends in m without the dash, so both
  // stay colour; "xterm-mono" gives colour when the output is no terminal, as that is checked
  // before the name.
  const Case cases[] = {
      {"colour terminal", true, "xterm-256color", kVideoModeColourText},
      {"plain vt100", true, "vt100", kVideoModeColourText},
      {"mono suffix", true, "xterm-mono", kVideoModeMonochrome},
      {"m suffix", true, "vt100-m", kVideoModeMonochrome},
      {"mono inside", true, "monoterm", kVideoModeMonochrome},
      {"m not at the end", true, "vt100-m-w", kVideoModeColourText},
      {"m without dash", true, "xterm", kVideoModeColourText},
      {"no TERM", true, "", kVideoModeColourText},
      {"not a terminal", false, "xterm-mono", kVideoModeColourText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TerminalVideoMode(c.is_terminal, c.term), c.mode);
  }
}

}  // namespace
