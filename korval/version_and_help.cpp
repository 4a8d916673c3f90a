/*
 * Puts the help text together from fixed pieces, two of which depend on the platform, and passes
 * it with the version string to the shared AnswerVersionOrHelp, whose answer is returned
 * unchanged. The text is built on each call, even when the command line asks for neither.
 */
#include "korval/version_and_help.h"

#include "common/version_and_help.h"

namespace {

// The tests search this layout: an option or variable starts its row after two blanks and is
// followed by at least one more, and a row stays under 80 characters. A variable newly read by the
// program needs a row here.
constexpr std::string_view kCommandLine =
    "Usage: korval [/A NAME] [--web DIR]\n"
    "       korval /H | --help | --version\n"
    "Reads the BBS callers log that the host's SFNODE.DAT names and writes the\n"
    "modem, general, message and door bulletins that KORVAL.CFG names, each as\n"
    "NAME.BBS (code page 437 text) and NAME.CLR (with ANSI colours). Run it in the\n"
    "directory that holds KORVAL.CFG and STATCOL.CFG.\n"
    "\n"
    "  /A NAME    one combined bulletin, NAME.BBS and NAME.CLR; KORVAL.CFG unread\n"
    "  /H, /h     the DOS program's help screen\n"
    "  --web DIR  also the web page DIR/index.html, the figures DIR/stats.json and\n"
    "             the board's history DIR/history.json and DIR/history.csv\n"
    "  --help     this text\n"
    "  --version  the program name and version\n"
    "\n"
    "Environment:\n"
    "  SFPATH             the directory of SFNODE.DAT (unset: the current one)\n"
    "  KORVAL_DRIVE_C     the directory standing for DOS drive C: (any letter A-Z)\n"
    "  KORVAL_SITENAME    the BBS name in the bulletins (UTF-8, 30 characters)\n"
    "  KORVAL_LOCK_WAIT   seconds to wait for a locked bulletin directory (600)\n"
    "  KORVAL_MATCH_PATH  the keyword matcher's path: portable, avx2, avx512 or neon\n"
    "  KORVAL_SCAN_LANES  the lanes a big log is read in, 1 to 4 (unset: by the\n"
    "                     processors the run may use)\n";

// The Windows console reads no TERM, NO_COLOR or locale, and Windows has no manual pages.
#ifdef _WIN32
constexpr std::string_view kConsoleSettings = "";
constexpr std::string_view kMore = "Every option, setting, file and exit code: README.md beside korval.exe.\n";
#else
// These rows continue the environment list that ends kCommandLine, so they keep its indent and
// have no heading.
constexpr std::string_view kConsoleSettings =
    "  NO_COLOR           set and not empty: no colours on the console\n"
    "  TERM               the terminfo entry; dumb: the screen's rows as plain lines\n"
    "  LANG, LC_ALL       a UTF-8 locale shows the screen's frame in UTF-8\n";
constexpr std::string_view kMore = "Every option, setting, file and exit code: see korval(1).\n";
#endif

// The leading empty line parts the exit codes from the environment list, whether or not console
// settings come between.
constexpr std::string_view kExitCodes =
    "\n"
    "Exit codes: 0 a complete run or the help screen, 1 bad parameters, else the\n"
    "DOS error number of what failed (2 file not found, 3 path not found, 5 access\n"
    "denied, 13 a history.json that cannot be read, kept as it is, 15 invalid\n"
    "drive, 32 a directory locked too long, 101 disk full and others), 255 Ctrl-C,\n"
    "128 and the signal's number after SIGTERM, SIGHUP or SIGQUIT.\n";

}  // namespace

std::string KorvalUsage() {
  // Order matters: the settings must directly follow the environment rows, and the pointer to the
  // manual comes last, where a test expects it.
  std::string usage(kCommandLine);
  usage += kConsoleSettings;
  usage += kExitCodes;
  usage += kMore;
  return usage;
}

std::optional<int> AnswerKorvalVersionOrHelp(int argc, char** argv) {
  // KORVAL_VERSION has to be a string literal, because it is joined to "korval " at compile time.
  return AnswerVersionOrHelp(argc, argv, "korval " KORVAL_VERSION, KorvalUsage());
}
