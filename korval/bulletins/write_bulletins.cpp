#include "korval/bulletins/write_bulletins.h"

#include "korval/bulletins/merge_combined_bulletin.h"
#include "korval/bulletins/remove_leftover_temporary_files.h"
#include "korval/bulletins/remove_placeholder_bulletins.h"
#include "korval/bulletins/write_door_bulletin.h"
#include "korval/bulletins/write_general_bulletin.h"
#include "korval/bulletins/write_message_bulletin.h"
#include "korval/bulletins/write_modem_bulletin.h"
#include "korval/run_state.h"

void WriteBulletins(Console& console, FileSystem& files, const RunState& state) {
  RemoveLeftoverTemporaryFiles(console, files, state.Config, state.Node);
  WriteModemBulletin(console, files, state);
  WriteGeneralBulletin(console, files, state);
  WriteMessageBulletin(console, files, state);
  WriteDoorBulletin(console, files, state);
  if (state.Config.AppendMode) MergeCombinedBulletin(console, files, state.Config, state.Node);
  RemovePlaceholderBulletins(console, files, state.Config, state.Node);
}
