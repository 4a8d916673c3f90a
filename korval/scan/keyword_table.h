#pragma once

#include <array>
#include <string_view>

// How many keywords the callers log is searched for.
constexpr int kKeywordCount = 84;

// The 84 upper-case keywords of the callers log; entry k-1 is keyword number k.
extern const std::array<std::string_view, kKeywordCount> kKeywordTable;

// Keyword numbers the rest of the program refers to by name.
constexpr int kKeywordLocalLogOn = 1;
constexpr int kKeywordFirstCdRom = 30;
constexpr int kKeywordLastCdRom = 37;
constexpr int kKeywordFirstDoor = 60;
constexpr int kKeywordLastDoor = 83;
constexpr int kKeywordImproper = 84;

// The door letters in keyword order: A to Z without G and Q.
constexpr std::string_view kDoorLetters = "ABCDEFHIJKLMNOPRSTUVWXYZ";

// The keyword number counting the lines that report door `letter`; 0 for no door letter.
int DoorKeyword(char letter);
