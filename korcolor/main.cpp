// KORCOLOR: lets the sysop choose the eight colours of the ANSI bulletins and saves them to
// STATCOL.CFG.
#include <unistd.h>

#include <optional>

#include "korcolor/run_korcolor.h"
#include "korcolor/version_and_help.h"
#include "platform/dos_path.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_keyboard.h"

// Answers --version and --help before any platform object exists, then builds the POSIX ones and
// runs the session on them. The console comes before the keyboard, which is given it.
int main(int argc, char** argv) {
  if (const std::optional<int> answered = AnswerKorcolorVersionOrHelp(argc, argv)) return *answered;
  PosixClock clock;
  PosixEnvironment environment(argc, argv);
  PosixConsole console(STDOUT_FILENO, clock, environment);
  PosixKeyboard keyboard(STDIN_FILENO, console);
  PosixFileSystem files(DriveMapFromEnvironment(environment));
  // The callback refers to console, which is declared before files and so destroyed after it.
  files.FollowSignalsWith([&console] { console.FollowWhileWaiting(); });
  KorcolorSeams seams{console, keyboard, files, clock, environment};
  return RunKorcolorProgram(seams);
}
