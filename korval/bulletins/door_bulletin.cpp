#include "korval/bulletins/door_bulletin.h"

#include "korval/run_state.h"
#include "korval/scan/keyword_table.h"

namespace {

// The ANSI title stands one column right of the plain one.
constexpr TitleRowLayout kDoorTitle = {
    .PlainTitle = "DOOR USAGE INFORMATION",
    .PlainBlanksBefore = 13,
    .PlainBlanksAfter = 24,
    .AnsiTitle = "DOOR USAGE INFORMATION",
    .Blue = kResetBrightBlue,
    .AnsiBlanksBefore = 13,
    .AnsiBlanksAfterSwitch = 1,
    .AnsiBlanksAfter = 22,
    .AnsiBlankBeforeEdge = true,
};

// Four doors to a row: "Door A: " in the first field, blanks before the other three.
std::string DoorRow(const RowForm& form, const StatTable& table, std::string_view letters) {
  static constexpr int kBlanksBefore[4] = {0, 7, 8, 8};
  std::vector<StatField> fields;
  for (size_t i = 0; i < letters.size(); ++i) {
    std::string label = Blanks(kBlanksBefore[i]) + "Door " + letters[i] + ": ";
    fields.push_back({label, CountField(table.Counts[static_cast<size_t>(DoorKeyword(letters[i]))])});
  }
  return StatisticsRow(form, Opening::kSwitchFirst, 1, fields, Closing::kBlankFirst);
}

}  // namespace

std::vector<std::string> DoorBulletinRows(const RunState& state, const RowForm& form) {
  const StatTable& t = state.Stats;
  // The busiest door is one character, a blank when no door was chosen: it keeps row 9 at 79
  // columns, and terminal programs that drop a NUL would pull the rest of the row one column left.
  const std::string busiest(1, t.BusiestDoor != '\0' ? t.BusiestDoor : ' ');
  std::vector<std::string> body = {
      BoxTop(form, Opening::kBlankFirst, Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kSwitchFirst, 0,
                    {{" Total Door Usage: ", CountField(t.DoorTotal)},
                     {Blanks(5) + "Most Used Door: ", busiest},
                     {Blanks(5) + "Improper Returns: ", KeywordCountField(t, "IMPROPER")}},
                    Closing::kSwitchFirst),
      BoxDivider(form, Opening::kSwitchFirst, Closing::kSwitchFirst),
  };
  for (size_t first = 0; first < kDoorLetters.size(); first += 4) {
    body.push_back(DoorRow(form, t, kDoorLetters.substr(first, 4)));
  }
  body.push_back(BoxBottom(form, Opening::kBlankFirst, Closing::kSwitchFirst));
  return FramedBulletin(form, TitleRow(form, kDoorTitle), state.SiteName, state.Date.DateText, std::move(body));
}
