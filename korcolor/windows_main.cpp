// KORCOLOR for Windows: lets the sysop choose the eight colours of the ANSI bulletins and saves
// them to STATCOL.CFG.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "korcolor/run_korcolor.h"
#include "platform/dos_path.h"
#include "platform/windows/console_events.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_environment.h"
#include "platform/windows/windows_file_system.h"
#include "platform/windows/windows_keyboard.h"

namespace {

constexpr const char* kUsage =
    "Usage: korcolor\n"
    "Draws a sample bulletin and lets you choose the colours of its eight elements in turn:\n"
    "+ and - step the colour, Enter accepts it. After the eighth the colours are saved to\n"
    "STATCOL.CFG in the current directory; Ctrl-C breaks off and leaves the old file as it was.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("korcolor %s\n", KORVAL_VERSION);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  InstallConsoleEventHandler();
  WindowsClock clock;
  WindowsConsole console(GetStdHandle(STD_OUTPUT_HANDLE), clock);
  WindowsKeyboard keyboard(GetStdHandle(STD_INPUT_HANDLE), console);
  WindowsEnvironment environment;
  WindowsFileSystem files(DriveMapFromEnvironment(environment));
  return RunKorcolorProgram(console, keyboard, files, clock, environment);
}
