#include "korval/bulletins/write_bulletins.h"

#include <stdexcept>

#include "korval/scan/keyword_table.h"
#include "korval/bulletins/merge_combined_bulletin.h"
#include "korval/bulletins/remove_leftover_temporary_files.h"
#include "korval/bulletins/remove_placeholder_bulletins.h"
#include "korval/run_state.h"
#include "platform/console.h"

void ShowBulletinNotice(Console& console, int colour, int row, std::string_view text) {
  console.SetColour(colour);
  console.MoveTo(kNoticeColumn, row);
  console.Write(text);
}

std::string KeywordCountField(const StatTable& table, std::string_view keyword) {
  for (size_t index = 0; index < kKeywordTable.size(); ++index) {
    if (kKeywordTable[index] == keyword) return CountField(table.Counts[index + 1]);
  }
  throw std::logic_error("no such keyword: " + std::string(keyword));
}

void WriteBulletins(Console& console, FileSystem& files, const RunState& state) {
  RemoveLeftoverTemporaryFiles(console, files, state.Config, state.Node);
  WriteModemBulletin(console, files, state);
  WriteGeneralBulletin(console, files, state);
  WriteMessageBulletin(console, files, state);
  WriteDoorBulletin(console, files, state);
  if (state.Config.AppendMode) MergeCombinedBulletin(console, files, state.Config, state.Node);
  RemovePlaceholderBulletins(console, files, state.Config, state.Node);
}
