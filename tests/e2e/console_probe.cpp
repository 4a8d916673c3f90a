// A small program that drives the POSIX console the way the programs do, for the end-to-end
// tests of the console itself: console_probe draw|count|tone|report.
#include <time.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/pc_colours.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_speaker.h"
#include "platform/run_stop.h"

namespace {

// Column 41 is where the 39-character label begun at column 2 ends. Each number overwrites the one
// before it, and as the count rises no old digit is left over. With 5000 lines the closing message
// reports 5000 * 84 = 420000.
void DrawProgress(Console& console, int lines) {
  console.Clear();
  console.SetCursorShape(CursorShape::kHidden);
  console.SetColour(kLightCyan);
  console.MoveTo(2, 7);
  console.Write("\xFE Please Hold... Scanning Line Number: ");
  console.SetColour(kWhite);
  for (int line = 1; line <= lines; ++line) {
    console.MoveTo(41, 7);
    console.Write(std::to_string(line));
  }
  console.MoveTo(2, 8);
  console.SetColour(kLightMagenta);
  console.Write("\xFE There Were " + std::to_string(lines * 84) + " Calculations Made!");
  console.LineBreak();
}

// Picks the cursor shape by the video mode found at startup, undoing the hidden cursor.
void RestoreCursor(Console& console) {
  console.SetCursorShape(console.StartupVideoMode() == kVideoModeColourText ? CursorShape::kLines6To7
                                                                            : CursorShape::kLines12To13);
}

// Counts until a signal stops the run.
[[noreturn]] void CountForever(Console& console) {
  console.Clear();
  console.SetCursorShape(CursorShape::kHidden);
  console.Write("Counting, process " + std::to_string(getpid()) + ": ");
  for (long count = 1;; ++count) {
    // The label has 20 characters besides the process number, so even a seven-digit number leaves
    // column 30 free for the count.
    console.MoveTo(30, 1);
    console.Write(std::to_string(count));
    // Two milliseconds, given in nanoseconds.
    timespec pause{0, 2 * 1000000L};
    nanosleep(&pause, nullptr);
  }
}

// Returns the exit code for a scenario that runs to its end.
int Run(std::string_view scenario, PosixConsole& console, PosixSpeaker& speaker) {
  if (scenario == "draw") {
    DrawProgress(console, 5000);
    RestoreCursor(console);
    console.MoveTo(1, 12);
    return 0;
  }
  // No return is needed here, as CountForever does not come back.
  if (scenario == "count") CountForever(console);
  if (scenario == "tone") {
    console.Clear();
    console.SetColour(kLightMagenta);
    console.Write(" \xFE Sorry... KORVAL.CFG Was Not Found");
    console.LineBreak();
    speaker.Tone(900, 350);
    console.SetColour(kLightGrey);
    return 0;
  }
  if (scenario == "report") {
    console.Clear();
    console.SetCursorShape(CursorShape::kHidden);
    console.Write("Writing");
    console.LineBreak();
    StopOnIoError(console, 5, "creating", "C:\\BBS\\GEN\\MODEM.BBS");
  }
  // An unknown scenario, or the empty one main passes when no argument is given, ends with exit
  // code 2.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  PosixClock clock;
  PosixEnvironment environment(argc, argv);
  // The order matters: the console is handed the clock and the environment, and the speaker the
  // console.
  PosixConsole console(STDOUT_FILENO, clock, environment);
  PosixSpeaker speaker(console);
  int exit_code = 0;
  try {
    exit_code = Run(argc > 1 ? argv[1] : "", console, speaker);
  } catch (const RunStop& stop) {
    exit_code = stop.ExitCode;
  }
  // Reached after a normal return and after a caught RunStop alike, so both endings finish the
  // console before the process exits.
  console.Finish();
  return exit_code;
}
