#include "korval/bulletins/write_bulletins.h"

#include <string>
#include <string_view>
#include <vector>

#include "korval/bulletins/bulletin_file.h"
#include "korval/bulletins/bulletin_table.h"
#include "korval/bulletins/directory_text.h"
#include "korval/bulletins/merge_combined_bulletin.h"
#include "korval/bulletins/output_directories.h"
#include "korval/bulletins/remove_placeholder_bulletins.h"
#include "korval/bulletins/written_screens.h"
#include "korval/run_state.h"

void WriteBulletins(Console& console, FileSystem& files, const RunState& state, const WrittenScreens& screens,
                    OutputDirectories& output) {
  StartBulletinStage(console, files, output);
  const bool append = state.Config.AppendMode;
  // Erased on a way out before they are merged, after every temporary file and before the marks go.
  PendingWorkFiles work_files(
      files, output.Marks,
      append ? LockOf(output, DosDirectoryOf(BulletinPath(state.Node, kWorkFileNames[0], kPlainExtension))) : nullptr);
  for (size_t i = 0; i < kBulletinTable.size(); ++i) {
    const Bulletin& bulletin = kBulletinTable[i];
    const std::string_view name = BulletinBaseName(state.Config, bulletin);
    // DOS makes no file of an empty name (".BBS"): the create fails, and the report says why.
    const std::string why =
        name.empty() ? "line " + std::to_string(ConfigLineOf(bulletin.ConfiguredName)) + " of KORVAL.CFG is empty" : "";
    // In an append run each is a work file, noted once it is in place.
    auto write = [&](std::string_view extension, const std::vector<std::string>& rows) {
      const std::string path = BulletinPath(state.Node, name, extension);
      WriteBulletinFile(console, files, path, rows, why);
      if (append) NoteWorkFilePlaced(work_files, path, std::string(name) + std::string(extension));
    };
    if (bulletin.BeforePlainFile != nullptr) ShowNotice(console, *bulletin.BeforePlainFile);
    write(kPlainExtension, screens.Bulletins[i].Plain);
    if (bulletin.BeforeAnsiFile != nullptr) ShowNotice(console, *bulletin.BeforeAnsiFile);
    write(kAnsiExtension, screens.Bulletins[i].Ansi);
  }
  if (append) MergeCombinedBulletin(console, files, state.Config, state.Node, work_files);
  RemovePlaceholderBulletins(console, files, state.Config, state.Node);
  FinishBulletinStage(console, files, output);
}
