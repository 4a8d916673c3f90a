// KORVAL for Windows: counts the keywords of the BBS callers log and writes the statistics
// bulletins, in a console window or from the Task Scheduler.
#include <windows.h>

#include <optional>

#include "korval/run_korval.h"
#include "korval/version_and_help.h"
#include "platform/dos_path.h"
#include "platform/windows/console_events.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_environment.h"
#include "platform/windows/windows_file_system.h"
#include "platform/windows/windows_speaker.h"

int main(int argc, char** argv) {
  if (const std::optional<int> answered = AnswerKorvalVersionOrHelp(argc, argv)) return *answered;
  InstallConsoleEventHandler();
  WindowsClock clock;
  WindowsConsole console(GetStdHandle(STD_OUTPUT_HANDLE), clock);
  WindowsSpeaker speaker(console);
  WindowsEnvironment environment;
  WindowsFileSystem files(DriveMapFromEnvironment(environment));
  KorvalSeams seams{console, speaker, files, clock, environment};
  return RunKorvalProgram(seams);
}
