/*
 * Runs each table entry's row builder in both forms, then copies from those results, so Bulletins
 * stays complete whichever pairs are shown.
 */
#include "korval/bulletins/written_screens.h"

#include "korval/bulletins/bulletin_table.h"
#include "korval/bulletins/remove_placeholder_bulletins.h"
#include "korval/run_state.h"

WrittenScreens BuildWrittenScreens(const RunState& state) {
  WrittenScreens screens;
  for (const Bulletin& bulletin : kBulletinTable) {
    screens.Bulletins.push_back({bulletin.Rows(state, PlainForm()), bulletin.Rows(state, AnsiForm(state.Colours))});
  }
  // An append run does not ask IsSwitchedOff: every pair is joined, in table order.
  if (state.Config.AppendMode) {
    ScreenFiles& combined = screens.Shown.emplace_back();
    for (const ScreenFiles& files : screens.Bulletins) {
      combined.Plain.insert(combined.Plain.end(), files.Plain.begin(), files.Plain.end());
      combined.Ansi.insert(combined.Ansi.end(), files.Ansi.begin(), files.Ansi.end());
    }
    return screens;
  }
  // One index fits both lists because the first loop pushed one pair per table entry.
  for (size_t i = 0; i < kBulletinTable.size(); ++i) {
    if (!IsSwitchedOff(state.Config, kBulletinTable[i])) screens.Shown.push_back(screens.Bulletins[i]);
  }
  return screens;
}
