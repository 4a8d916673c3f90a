#include "korval/bulletins/bulletin_file.h"
#include "korval/scan/keyword_table.h"
#include "korval/run_state.h"
#include "korval/bulletins/write_bulletins.h"

namespace {

std::string DoorTitleRow(const RowForm& form) {
  std::string row(kVertical);
  if (!form.Ansi) {
    row += " KORVAL v2.6" + Blanks(13) + "-" + std::string(kSquare) + " DOOR USAGE INFORMATION " +
           std::string(kSquare) + "-" + Blanks(24);
    return row + std::string(kVertical);
  }
  // The ANSI title stands one column right of the plain one.
  row += ' ';
  row += kResetBrightBlue;
  row += "KORVAL v2.6" + Blanks(13);
  row += Switch(form, Header);
  row += " -" + std::string(kSquare) + " DOOR USAGE INFORMATION " + std::string(kSquare) + "-" + Blanks(22);
  row += Switch(form, ExteriorBox);
  return row + " " + std::string(kVertical);
}

// Four doors to a row: "Door A: " in the first field, blanks before the other three.
std::string DoorRow(const RowForm& form, const StatTable& table, std::string_view letters) {
  static constexpr int kBlanksBefore[4] = {0, 7, 8, 8};
  std::vector<StatField> fields;
  for (size_t i = 0; i < letters.size(); ++i) {
    std::string label = Blanks(kBlanksBefore[i]) + "Door " + letters[i] + ": ";
    fields.push_back({label, CountField(table.Counts[static_cast<size_t>(DoorKeyword(letters[i]))])});
  }
  return StatisticsRow(form, Opening::kB, 1, fields, Closing::kB);
}

}  // namespace

std::vector<std::string> DoorBulletinRows(const RunState& state, const RowForm& form) {
  const StatTable& t = state.Stats;
  // The busiest door is one character, a blank when no door was chosen: it keeps row 9 at 79
  // columns, and terminal programs that drop a NUL would pull the rest of the row one column left.
  const std::string busiest(1, t.BusiestDoor != '\0' ? t.BusiestDoor : ' ');
  std::vector<std::string> body = {
      BoxTop(form, Opening::kA, Closing::kA),
      StatisticsRow(form, Opening::kB, 0,
                    {{" Total Door Usage: ", CountField(t.DoorTotal)},
                     {Blanks(5) + "Most Used Door: ", busiest},
                     {Blanks(5) + "Improper Returns: ", KeywordCountField(t, "IMPROPER")}},
                    Closing::kA),
      BoxDivider(form, Opening::kB, Closing::kA),
  };
  for (size_t first = 0; first < kDoorLetters.size(); first += 4) {
    body.push_back(DoorRow(form, t, kDoorLetters.substr(first, 4)));
  }
  body.push_back(BoxBottom(form, Opening::kA, Closing::kA));
  return FramedBulletin(form, DoorTitleRow(form), state.SiteName, state.Date.DateText, std::move(body));
}

void WriteDoorBulletin(Console& console, FileSystem& files, const RunState& state) {
  std::string_view name = BulletinBaseName(state.Config, Bulletin::kDoor);
  WriteBulletinFile(console, files, BulletinPath(state.Node, name, kPlainExtension),
                    DoorBulletinRows(state, PlainForm()));
  WriteBulletinFile(console, files, BulletinPath(state.Node, name, kAnsiExtension),
                    DoorBulletinRows(state, AnsiForm(state.Colours)));
}
