#pragma once

#include <array>

// The sixteen text colours of the PC by number, as the console and the colour files give them.
constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kBrown = 6;
constexpr int kLightGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kWhite = 15;

// The PC orders the colour bits blue, green, red from bit 0; ANSI's colours 30 to 37 order them
// red, green, blue. Swapping red and blue turns either order into the other, so one table serves
// both ways: ANSI colour 30 + n shows PC colour kPcAnsiOrder[n], and the dark PC colour n is ANSI
// colour 30 + kPcAnsiOrder[n].
constexpr std::array<int, 8> kPcAnsiOrder = {kBlack, kRed, kGreen, kBrown, kBlue, kMagenta, kCyan, kLightGrey};
static_assert([] {
  for (int n = 0; n < 8; ++n) {
    if (kPcAnsiOrder[static_cast<size_t>(kPcAnsiOrder[static_cast<size_t>(n)])] != n) return false;
  }
  return true;
}());
