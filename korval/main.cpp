// KORVAL: counts the keywords of the BBS callers log and writes the statistics bulletins.
#include <unistd.h>

#include <optional>

#include "korval/run_korval.h"
#include "korval/version_and_help.h"
#include "platform/dos_path.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_speaker.h"

int main(int argc, char** argv) {
  // Answered before the platform objects exist, so such a call returns its code without building a
  // console or drive map.
  if (const std::optional<int> answered = AnswerKorvalVersionOrHelp(argc, argv)) return *answered;
  PosixClock clock;
  PosixEnvironment environment(argc, argv);
  // The order of declarations matters: console takes clock and environment, and speaker takes
  // console.
  PosixConsole console(STDOUT_FILENO, clock, environment);
  PosixSpeaker speaker(console);
  PosixFileSystem files(DriveMapFromEnvironment(environment));
  // The callback keeps a reference to console, which must stay declared before files so that it
  // outlives it.
  files.FollowSignalsWith([&console] { console.FollowWhileWaiting(); });
  KorvalSeams seams{console, speaker, files, clock, environment};
  return RunKorvalProgram(seams);
}
