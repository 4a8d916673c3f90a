/*
 * Builds the general bulletin from the run's statistics: two boxes of three rows each, three
 * figures to a row, handed to FramedBulletin with the title and the site's details. The state is
 * only read, so the same figures can be built once plain and once ANSI, with `form` deciding
 * which.
 */
#include "korval/bulletins/general_bulletin.h"

#include "korval/run_state.h"

namespace {

// The ANSI title has two blanks after GENERAL: it starts one column left of the plain one and
// ends in the same column.
constexpr TitleRowLayout kGeneralTitle = {
    .PlainTitle = "GENERAL INFORMATION",
    .PlainBlanksBefore = 14,
    .PlainBlanksAfter = 26,
    .AnsiTitle = "GENERAL  INFORMATION",
    .Blue = kBrightBlue,
    .AnsiBlanksBefore = 9,
    .AnsiBlanksAfterSwitch = 4,
    .AnsiBlanksAfter = 26,
};

}  // namespace

// Labels carry their own alignment. In the first row they take 19, 20 and 21 columns and the three
// counts 12, which makes the 72 that StatisticsRow needs. When a label changes length, its leading
// blanks must change by the same amount the other way, or the colons and the right edge move.
std::vector<std::string> GeneralBulletinRows(const RunState& state, const RowForm& form) {
  const StatTable& t = state.Stats;
  // Every figure but CdRomRequests is found by this text, which must match an entry of the keyword
  // table exactly; otherwise KeywordCountField throws and no bulletin is returned.
  auto count = [&t](std::string_view keyword) { return KeywordCountField(t, keyword); };
  // The labels stand right-aligned on their colons in columns 21, 45 and 70.
  std::vector<std::string> body = {
      BoxTop(form, Opening::kBlankFirst, Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kSwitchFirst, 0,
                    {{Blanks(4) + "Total Uploads: ", count("UPLOADED")},
                     {Blanks(3) + "Total Downloads: ", count("DOWNLOADED")},
                     {Blanks(3) + "Failed Downloads: ", count("DL FAILURE")}},
                    Closing::kSwitchFirst),
      BoxDivider(form, Opening::kBlankFirst, Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kBlankFirst, 0,
                    {{Blanks(1) + "Uploads To Sysop: ", count("FOR SYSOP ONLY")},
                     {Blanks(3) + "CD-Rom Requests: ", CountField(t.CdRomRequests)},
                     {Blanks(3) + "SF-Rom Door Used: ", count("ENTERED SF-ROM")}},
                    Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kBlankFirst, 1,
                    {{"ATM TimeBank Use: ", count("SFATM")},
                     {Blanks(3) + "SF TimeBank Use: ", count("SFTBANK")},
                     {Blanks(3) + "Comment To SysOp: ", count("COMMENT")}},
                    Closing::kSwitchFirst),
      BoxBottom(form, Opening::kBlankFirst, Closing::kSwitchFirst),
      BoxTop(form, Opening::kBlankFirst, Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kBlankFirst, 3,
                    {{"Requested Chat: ", count("REQUESTED CHAT")},
                     {Blanks(3) + "Newsletter Read: ", count("NEWSLETTER")},
                     {Blanks(5) + "Questionnaires: ", count("SFORDER")}},
                    Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kBlankFirst, 3,
                    {{"Bulletins Read: ", count("BULLETIN NO")},
                     {Blanks(4) + "Door Bulletins: ", count("DOOR BUL")},
                     {Blanks(6) + "Denied Access: ", count("DENIED ACCESS")}},
                    Closing::kSwitchFirst),
      BoxDivider(form, Opening::kBlankFirst, Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kBlankFirst, 0,
                    {{Blanks(2) + "Wrong Passwords: ", count("INCORRECT PASSWORD")},
                     {Blanks(3) + "Change Password: ", count("CHANGED PASSWORD")},
                     {Blanks(4) + "Sleep Time-Outs: ", count("NO ACTIVITY")}},
                    Closing::kSwitchFirst),
      BoxBottom(form, Opening::kBlankFirst, Closing::kSwitchFirst),
  };
  // The title row must reach column 79 by its own blanks: 13 + 14 + 25 + 26 + 1 in the plain form
  // and 13 + 9 + 4 + 26 + 26 + 1 in the ANSI one, where 25 and 26 are the framed titles. `body` is
  // given away here and must not be used afterwards.
  return FramedBulletin(form, TitleRow(form, kGeneralTitle), state.SiteName, state.Date.DateText, std::move(body));
}
