/*
 * Lays out the modem bulletin as two boxes: calls, logons and nodes in the first; connection
 * speeds, error correction, new callers and dropped carriers in the second. Every figure comes
 * from the run's statistics through one keyword lookup, and the finished body goes to
 * FramedBulletin with the title, site name and date. The caller gets the rows back; nothing is
 * written here.
 */
#include "korval/bulletins/modem_bulletin.h"

#include "korval/run_state.h"

namespace {

// The ANSI title stands one column left of the plain one.
constexpr TitleRowLayout kModemTitle = {
    .PlainTitle = "MODEM CONNECTION INFORMATION",
    .PlainBlanksBefore = 10,
    .PlainBlanksAfter = 21,
    .AnsiTitle = "MODEM CONNECTION INFORMATION",
    .Blue = kBrightBlue,
    .AnsiBlanksBefore = 9,
    .AnsiBlanksAfter = 22,
};

}  // namespace

// The two speed rows keep equal label widths, lead included: 2 + 6 for "2400: " and 1 + 7 for
// "19200: " both give 8, and 5 + 6 for "9600: " and 4 + 7 for "21600: " both give 11. A changed
// label needs its blanks changed by as much.
std::vector<std::string> ModemBulletinRows(const RunState& state, const RowForm& form) {
  const StatTable& t = state.Stats;
  // The keyword, not the label, decides what is counted: "RIP Logons" looks up "RIP " with its
  // trailing blank, and "Total Calls" looks up "CALLER".
  auto count = [&t](std::string_view keyword) { return KeywordCountField(t, keyword); };
  // The first box closes its rows with kSwitchFirst, while the second goes over to kBlankFirst
  // from its 19200 row down, so a row moved between them does not simply keep its closing.
  std::vector<std::string> body = {
      BoxTop(form, Opening::kBlankFirst, Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kBlankFirst, 1,
                    {{"Total Calls: ", count("CALLER")},
                     {Blanks(3) + "ANSI Logons: ", count("ANSI")},
                     {Blanks(3) + "RIP Logons: ", count("RIP ")},
                     {Blanks(4) + "Local: ", count("LOCAL LOG ON")}},
                    Closing::kSwitchFirst),
      BoxDivider(form, Opening::kBlankFirst, Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kBlankFirst, 1,
                    {{"Node1: ", count("NODE 1")},
                     {Blanks(9) + "Node2: ", count("NODE 2")},
                     {Blanks(8) + "Node3: ", count("NODE 3")},
                     {Blanks(10) + "Node4: ", count("NODE 4")}},
                    Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kBlankFirst, 1,
                    {{"Node5: ", count("NODE 5")},
                     {Blanks(9) + "Node6: ", count("NODE 6")},
                     {Blanks(8) + "Node7: ", count("NODE 7")},
                     {Blanks(10) + "Node8: ", count("NODE 8")}},
                    Closing::kSwitchFirst),
      BoxBottom(form, Opening::kBlankFirst, Closing::kSwitchFirst),
      BoxTop(form, Opening::kBlankFirst, Closing::kSwitchFirst),
      // Two blanks of lead right-align "2400:" with "19200:" below it.
      StatisticsRow(form, Opening::kBlankFirst, 2,
                    {{"2400: ", count("2400 BPS")},
                     {Blanks(5) + "9600: ", count("9600 BPS")},
                     {Blanks(3) + "12000: ", count("12000 BPS")},
                     {Blanks(5) + "14400: ", count("14400 BPS")},
                     {Blanks(4) + "16800: ", count("16800 BPS")}},
                    Closing::kSwitchFirst),
      StatisticsRow(form, Opening::kBlankFirst, 1,
                    {{"19200: ", count("19200 BPS")},
                     {Blanks(4) + "21600: ", count("21600 BPS")},
                     {Blanks(3) + "24000: ", count("24000 BPS")},
                     {Blanks(5) + "26400: ", count("26400 BPS")},
                     {Blanks(4) + "28800: ", count("28800 BPS")}},
                    Closing::kBlankFirst),
      BoxDivider(form, Opening::kBlankFirst, Closing::kBlankFirst),
      StatisticsRow(form, Opening::kBlankFirst, 1,
                    {{"Error Correction: ", count("ERROR CORRECTION")},
                     {Blanks(5) + "New Callers: ", count("NEW USER")},
                     {Blanks(5) + "Dropped Carriers: ", count("DROPPED")}},
                    Closing::kBlankFirst),
      BoxBottom(form, Opening::kBlankFirst, Closing::kBlankFirst),
  };
  // Both title forms add up to 59 columns, 10 + 28 + 21 plain and 9 + 28 + 22 ANSI: the column
  // lost before the ANSI title is made up after it.
  return FramedBulletin(form, TitleRow(form, kModemTitle), state.SiteName, state.Date.DateText, std::move(body));
}
