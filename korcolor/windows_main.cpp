// KORCOLOR for Windows: lets the sysop choose the eight colours of the ANSI bulletins and saves
// them to STATCOL.CFG.
#include <windows.h>

#include <optional>

#include "korcolor/run_korcolor.h"
#include "korcolor/version_and_help.h"
#include "platform/dos_path.h"
#include "platform/windows/console_events.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_environment.h"
#include "platform/windows/windows_file_system.h"
#include "platform/windows/windows_keyboard.h"

int main(int argc, char** argv) {
  if (const std::optional<int> answered = AnswerKorcolorVersionOrHelp(argc, argv)) return *answered;
  InstallConsoleEventHandler();
  WindowsClock clock;
  WindowsConsole console(GetStdHandle(STD_OUTPUT_HANDLE), clock);
  WindowsKeyboard keyboard(GetStdHandle(STD_INPUT_HANDLE), console);
  WindowsEnvironment environment;
  WindowsFileSystem files(DriveMapFromEnvironment(environment));
  KorcolorSeams seams{console, keyboard, files, clock, environment};
  return RunKorcolorProgram(seams);
}
