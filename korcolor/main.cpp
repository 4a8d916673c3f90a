// KORCOLOR: lets the sysop choose the eight colours of the ANSI bulletins and saves them to
// STATCOL.CFG.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "korcolor/run_korcolor.h"
#include "platform/dos_path.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_keyboard.h"

namespace {

constexpr const char* kUsage =
    "Usage: korcolor\n"
    "Draws a sample bulletin and lets you choose the colours of its eight elements in turn:\n"
    "+ and - step the colour, Enter accepts it. After the eighth the colours are saved to\n"
    "STATCOL.CFG in the current directory; Ctrl-C breaks off and leaves the old file as it was.\n";

}  // namespace

int main(int argc, char** argv) {
  // The conventions of Linux tools, answered without touching the screen or any file.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("korcolor %s\n", KORVAL_VERSION);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  PosixClock clock;
  PosixEnvironment environment(argc, argv);
  PosixConsole console(STDOUT_FILENO, clock, environment);
  PosixKeyboard keyboard(STDIN_FILENO, console);
  PosixFileSystem files(DriveMapFromEnvironment(environment));
  files.FollowSignalsWith([&console] { console.FollowWhileWaiting(); });
  return RunKorcolorProgram(console, keyboard, files, clock, environment);
}
