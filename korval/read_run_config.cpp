/*
 * Turns the shell arguments into the settings of one run. The web option is cut out first, the
 * remaining words are split, and the first of them picks the help screen, an append run or a run
 * driven by KORVAL.CFG. Most checks on the number of words wait until the file has been read, so a
 * file that cannot be opened is reported ahead of a wrong word count. Results go into state.Config
 * step by step, so a run that stops part way keeps the fields set up to then.
 */
#include "korval/read_run_config.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "korval/bulletins/bulletin_table.h"
#include "korval/cursor.h"
#include "korval/fatal_stop.h"
#include "korval/web_option.h"
#include "platform/console.h"
#include "platform/cp437_glyphs.h"
#include "platform/dos_error.h"
#include "platform/dos_text_reader.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"

namespace {

// A longer line keeps its first 255 characters and loses the rest, so the next field still starts
// at the next line.
constexpr size_t kConfigLineLength = 255;

// Every bulletin's name is one of the lines of KORVAL.CFG.
static_assert(std::ranges::all_of(kBulletinTable, [](const Bulletin& bulletin) {
  return std::ranges::find(kConfigLines, bulletin.ConfiguredName) != kConfigLines.end();
}));

// Matches whole words only: "/Ab" and "-A" are no switches.
bool IsSwitch(const std::string& word, std::string_view upper, std::string_view lower) {
  return word == upper || word == lower;
}

// A file with fewer than five lines is no error: the lines past its end come back empty, and so do
// their fields.
void ReadConfigFile(KorvalSeams& seams, RunState& state) {
  std::unique_ptr<InputFile> file;
  std::string remark;
  // Every cause of a failed open shows this one message; the error number becomes the exit code
  // and tells the causes apart.
  if (int error = seams.Files.OpenForReading(kRunConfigFileName, file, remark); error != kDosOk) {
    FatalStop(seams, state, " \xfe Sorry... KORVAL.CFG Was Not Found", error, kRunConfigFileName, remark);
  }
  DosTextReader reader = MakeDosTextReader(*file, /*lf_ends_line=*/true);
  RunConfig& config = state.Config;
  for (std::string RunConfig::*line : kConfigLines) {
    if (int error = ReadDosLine(reader, kConfigLineLength, config.*line); error != kDosOk) {
      StopOnIoError(seams.Console, error, "reading", kRunConfigFileName);
    }
  }
  if (int error = file->Close(); error != kDosOk) StopOnIoError(seams.Console, error, "closing", kRunConfigFileName);
}

}  // namespace

void ReadRunConfig(KorvalSeams& seams, RunState& state) {
  // The long option goes first, so that the DOS parameters mean what they mean without it.
  WebOptionResult web = TakeWebOption(seams.Environment.ShellArguments());
  if (web.Missing) ParameterError(seams, "  \xfe You Forgot To Include Your Web Directory!");
  state.Config.WebDirectory = std::move(web.Directory);
  std::vector<std::string> parameters = SplitParameters(web.Rest);
  // Counts from 1. A word that was not given reads as empty, so an empty command line matches no
  // switch.
  auto parameter = [&](size_t n) { return n <= parameters.size() ? parameters[n - 1] : std::string(); };
  const std::string first = parameter(1);

  // ShowHelp does not return, so help needs no KORVAL.CFG and ignores further words.
  if (IsSwitch(first, "/H", "/h")) ShowHelp(seams, state);
  state.Config.AppendMode = IsSwitch(first, "/A", "/a");
  if (!state.Config.AppendMode) ReadConfigFile(seams, state);

  const size_t count = parameters.size();
  // No words at all is the normal run. Two words pass even when the first is no switch: "x y" runs
  // with "y" stored below.
  if (!state.Config.AppendMode && count == 1) ParameterError(seams, "  \xfe You Entered In The Wrong Paramaters!");
  if (count > 2) ParameterError(seams, "  \xfe You Entered In Too Many Paramaters!");
  if (state.Config.AppendMode && count == 1) {
    ParameterError(seams, "  \xfe You Forgot To Include Your Bulletin Name!");
  }
  state.Config.CombinedBulletin = parameter(2);
}

void ShowHelp(KorvalSeams& seams, RunState& state) {
  Console& console = seams.Console;
  console.Clear();
  auto row = [&](std::string_view text) {
    console.Write(text);
    console.LineBreak();
  };
  console.SetColour(kLightBlue);
  row(" KORVAL v2.6 - Command Line Help");
  console.SetColour(kYellow);
  // 31 glyphs underline the 31 characters that follow the title's leading blank.
  row(" " + std::string(31, kHorizontal));
  console.SetColour(kWhite);
  row("");
  row(" Usage = KORVAL.EXE [Option] [Screen Name]");
  row("");
  row("         /H  <--- Display This Help Screen");
  row("         /A  <--- Selects To Append All Statistics");
  row("                   Into One Large Bulletin Of Your Choice!");
  row("");
  row(" Example1 =  KORVAL /A Bullet1");
  row("                       ^---------- Name Of Screen(No Extensions!)");
  row("");
  row(" Example2 =  KORVAL ");
  row("                    ^------------- Notice NO Screen Name!");
  row("                                   This Will Default To Your");
  row("                                   Preset Config File!");
  console.SetColour(kLightGrey);
  RestoreCursor(console, state);
  throw RunStop{0};
}
