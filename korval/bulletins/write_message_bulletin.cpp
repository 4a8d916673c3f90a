/*
 * Builds the message bulletin as rows of text and writes it twice, once plain and once with colour
 * codes. The title row and the count rows are made for the same form, then framed with the site
 * name and date into one screen. The counts are read from the run's statistics and not changed
 * here, so they must be final before the writer is called.
 */
#include "korval/bulletins/bulletin_file.h"
#include "korval/run_state.h"
#include "korval/bulletins/write_bulletins.h"

namespace {

// Both forms come to 79 columns; the plain one is 1 + 12 + 14 + 25 + 26 + 1, the 25 being the
// title with its dashes and squares.
std::string MessageTitleRow(const RowForm& form) {
  std::string row(1, kVertical);
  if (!form.Ansi) {
    row += " KORVAL v2.6" + Blanks(14) + "-" + std::string(1, kSquare) + " MESSAGE INFORMATION " + std::string(1, kSquare) +
           "-" + Blanks(26);
    return row + kVertical;
  }
  row += ' ';
  row += kResetBrightBlue;
  // Colour changes split the blanks here: 13 + 1 before the title match the plain row's 14, and 25
  // + 1 after it match its 26. Change one number and its partner must follow, or the right border
  // moves.
  row += "KORVAL v2.6" + Blanks(13);
  row += Switch(form, ColourRole::Header);
  row += Blanks(1) + "-" + std::string(1, kSquare) + " MESSAGE INFORMATION " + std::string(1, kSquare) + "-" + Blanks(25);
  row += Switch(form, ColourRole::ExteriorBox);
  return row + " " + kVertical;
}

}  // namespace

std::vector<std::string> MessageBulletinRows(const RunState& state, const RowForm& form) {
  const StatTable& t = state.Stats;
  // Keywords must keep their exact spelling: the leading blank of " PUBLIC" sets it apart from
  // "NON-PUBLIC", where a hyphen precedes the word.
  auto count = [&t](std::string_view keyword) { return KeywordCountField(t, keyword); };
  // Every label ends in column 22, 46 or 71; "Lakota Exp Used :" carries a blank before its colon.
  std::vector<std::string> body = {
      BoxTop(form, Opening::kA, Closing::kA),
      StatisticsRow(form, Opening::kA, 0,
                    {{Blanks(4) + "SF-Quick Mail: ", count("ENTERED SF-QUICK")},
                     {Blanks(3) + "Full Lakota Use: ", count("LAKOTA STARTED")},
                     {Blanks(4) + "Public Messages: ", count(" PUBLIC")}},
                    Closing::kA),
      BoxDivider(form, Opening::kA, Closing::kA),
      StatisticsRow(form, Opening::kA, 0,
                    {{Blanks(1) + "Net-Mail Entered: ", count("NET-MAIL")},
                     {Blanks(3) + "Delete Messages: ", count("DELETED")},
                     {Blanks(4) + "Node Chats Used: ", count("ENTERED NODE CHAT")}},
                    Closing::kA),
      StatisticsRow(form, Opening::kB, 0,
                    {{Blanks(1) + "Lakota Exp Used : ", count("EXPORT")},
                     {Blanks(3) + "Lakota Imp Used: ", count("IMPORT")},
                     {Blanks(4) + "Non-Public Msgs: ", count("NON-PUBLIC")}},
                    Closing::kA),
      BoxBottom(form, Opening::kA, Closing::kA),
  };
  // The rows are moved out of body here, so nothing may read it afterwards.
  return FramedBulletin(form, MessageTitleRow(form), state.SiteName, state.Date.DateText, std::move(body));
}

void WriteMessageBulletin(Console& console, FileSystem& files, const RunState& state) {
  std::string_view name = BulletinBaseName(state.Config, Bulletin::kMessage);
  WriteBulletinFile(console, files, BulletinPath(state.Node, name, kPlainExtension),
                    MessageBulletinRows(state, PlainForm()));
  WriteBulletinFile(console, files, BulletinPath(state.Node, name, kAnsiExtension),
                    MessageBulletinRows(state, AnsiForm(state.Colours)));
}
