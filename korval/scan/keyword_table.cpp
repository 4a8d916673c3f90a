/*
 * Holds the searched strings in number order and turns a door letter into its number. An entry's
 * place, counted from one, is its number, so putting one in or moving one shifts the numbers
 * behind it and the header's constants must follow. One entry too few still compiles and leaves an
 * empty string at the end.
 */
#include "korval/scan/keyword_table.h"

// clang-format off
const std::array<std::string_view, kKeywordCount> kKeywordTable = {
    // connections
    "LOCAL LOG ON", "2400 BPS", "9600 BPS", "12000 BPS", "14400 BPS", "16800 BPS", "19200 BPS",
    "21600 BPS", "24000 BPS", "26400 BPS", "28800 BPS",
    // callers and nodes
    "CALLER", "NEW USER", "ANSI", "RIP ", "DROPPED", "NODE 1", "NODE 2", "NODE 3", "NODE 4", "NODE 5",
    "NODE 6", "NODE 7", "NODE 8", "ERROR CORRECTION",
    // general activity
    "UPLOADED", "DOWNLOADED", "DL FAILURE", "FOR SYSOP ONLY", "REQUESTED D:\\", "REQUESTED E:\\",
    "REQUESTED F:\\", "REQUESTED G:\\", "REQUESTED H:\\", "REQUESTED I:\\", "REQUESTED J:\\",
    "REQUESTED K:\\", "ENTERED SF-ROM", "SFATM", "SFTBANK", "COMMENT", "REQUESTED CHAT", "NEWSLETTER",
    "SFORDER", "BULLETIN NO", "DOOR BUL", "DENIED ACCESS", "INCORRECT PASSWORD", "CHANGED PASSWORD",
    "NO ACTIVITY",
    // messages
    "ENTERED SF-QUICK", "LAKOTA STARTED", " PUBLIC", "NET-MAIL", "DELETED", "ENTERED NODE CHAT", "EXPORT",
    "IMPORT", "NON-PUBLIC",
    // doors
    "EXECUTED DOOR A", "EXECUTED DOOR B", "EXECUTED DOOR C", "EXECUTED DOOR D", "EXECUTED DOOR E",
    "EXECUTED DOOR F", "EXECUTED DOOR H", "EXECUTED DOOR I", "EXECUTED DOOR J", "EXECUTED DOOR K",
    "EXECUTED DOOR L", "EXECUTED DOOR M", "EXECUTED DOOR N", "EXECUTED DOOR O", "EXECUTED DOOR P",
    "EXECUTED DOOR R", "EXECUTED DOOR S", "EXECUTED DOOR T", "EXECUTED DOOR U", "EXECUTED DOOR V",
    "EXECUTED DOOR W", "EXECUTED DOOR X", "EXECUTED DOOR Y", "EXECUTED DOOR Z",
    // door returns
    "IMPROPER",
};
// clang-format on

int DoorKeyword(char letter) {
  // The match is exact: a lower-case 'a' is not found, just like 'G' and 'Q'.
  size_t index = kDoorLetters.find(letter);
  // 'H' is at index 6, since G is left out, and gives 60 + 6 = 66. 0 can mean no door because
  // numbering starts at 1.
  return index == std::string_view::npos ? 0 : kKeywordFirstDoor + static_cast<int>(index);
}
