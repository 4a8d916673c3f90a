#include "korval/bulletins/write_bulletins.h"

#include <string>
#include <string_view>

#include "korval/bulletins/bulletin_file.h"
#include "korval/bulletins/bulletin_table.h"
#include "korval/bulletins/merge_combined_bulletin.h"
#include "korval/bulletins/output_directories.h"
#include "korval/bulletins/remove_placeholder_bulletins.h"
#include "korval/bulletins/written_screens.h"
#include "korval/run_state.h"

void WriteBulletins(Console& console, FileSystem& files, const RunState& state, const WrittenScreens& screens,
                    OutputDirectories& output) {
  StartBulletinStage(console, files, output);
  // Erased on a way out before the merge, after every temporary file and before the marks go.
  PendingWorkFiles work_files(files, state.Config, state.Node, output.Marks);
  for (size_t i = 0; i < kBulletinTable.size(); ++i) {
    const Bulletin& bulletin = kBulletinTable[i];
    const std::string_view name = BulletinBaseName(state.Config, bulletin);
    // DOS makes no file of an empty name (".BBS"): the create fails, and the report says why.
    const std::string why =
        name.empty() ? "line " + std::to_string(ConfigLineOf(bulletin.ConfiguredName)) + " of KORVAL.CFG is empty" : "";
    if (bulletin.BeforePlainFile != nullptr) ShowNotice(console, *bulletin.BeforePlainFile);
    WriteBulletinFile(console, files, BulletinPath(state.Node, name, kPlainExtension), screens.Bulletins[i].Plain, why);
    if (bulletin.BeforeAnsiFile != nullptr) ShowNotice(console, *bulletin.BeforeAnsiFile);
    WriteBulletinFile(console, files, BulletinPath(state.Node, name, kAnsiExtension), screens.Bulletins[i].Ansi, why);
  }
  if (state.Config.AppendMode) MergeCombinedBulletin(console, files, state.Config, state.Node);
  work_files.Merged = true;
  RemovePlaceholderBulletins(console, files, state.Config, state.Node);
  FinishStage(output);
}
