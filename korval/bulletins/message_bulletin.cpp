/*
 * Lays out the message bulletin as one box of nine counts. Each count is looked up by keyword in
 * the run's statistics and set behind its label; FramedBulletin then gets the body together with
 * the title, site name and date. `form` is handed to every row builder, so one function serves
 * both the plain and the ANSI screen.
 */
#include "korval/bulletins/message_bulletin.h"

#include "korval/run_state.h"

namespace {

// The ANSI title stands in the same columns as the plain one.
constexpr TitleRowLayout kMessageTitle = {
    .PlainTitle = "MESSAGE INFORMATION",
    .PlainBlanksBefore = 14,
    .PlainBlanksAfter = 26,
    .AnsiTitle = "MESSAGE INFORMATION",
    .Blue = kResetBrightBlue,
    .AnsiBlanksBefore = 13,
    .AnsiBlanksAfterSwitch = 1,
    .AnsiBlanksAfter = 25,
    .AnsiBlankBeforeEdge = true,
};

}  // namespace

// Blanks in front of the labels keep the columns: with its trailing blank each first label is 19
// wide (4 + 15 for "SF-Quick Mail: ", 1 + 18 for "Net-Mail Entered: "), so a reworded label needs
// its Blanks changed by as much.
std::vector<std::string> MessageBulletinRows(const RunState& state, const RowForm& form) {
  const StatTable& t = state.Stats;
  // The keyword is passed on as written: " PUBLIC" starts with a blank, and in that form it does
  // not occur inside "NON-PUBLIC".
  auto count = [&t](std::string_view keyword) { return KeywordCountField(t, keyword); };
  // Every label ends in column 22, 46 or 71; "Lakota Exp Used :" carries a blank before its colon.
  std::vector<std::string> body = {
      BoxTop(form, Opening::kBlankFirst, Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kBlankFirst, 0,
                    {{Blanks(4) + "SF-Quick Mail: ", count("ENTERED SF-QUICK")},
                     {Blanks(3) + "Full Lakota Use: ", count("LAKOTA STARTED")},
                     {Blanks(4) + "Public Messages: ", count(" PUBLIC")}},
                    Closing::kSwitchFirst),
      BoxDivider(form, Opening::kBlankFirst, Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kBlankFirst, 0,
                    {{Blanks(1) + "Net-Mail Entered: ", count("NET-MAIL")},
                     {Blanks(3) + "Delete Messages: ", count("DELETED")},
                     {Blanks(4) + "Node Chats Used: ", count("ENTERED NODE CHAT")}},
                    Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kSwitchFirst, 0,
                    {{Blanks(1) + "Lakota Exp Used : ", count("EXPORT")},
                     {Blanks(3) + "Lakota Imp Used: ", count("IMPORT")},
                     {Blanks(4) + "Non-Public Msgs: ", count("NON-PUBLIC")}},
                    Closing::kSwitchFirst),
      BoxBottom(form, Opening::kBlankFirst, Closing::kSwitchFirst),
  };
  return FramedBulletin(form, TitleRow(form, kMessageTitle), state.SiteName, state.Date.DateText, std::move(body));
}
