/*
 * Escapes text for HTML and gives the PC text colours as CSS. ReadableOnBlack takes its colour
 * from the same table through CssColour, so a changed entry changes its answer too.
 */
#include "korval/web/html_text.h"

#include <array>
#include <cmath>

namespace {

constexpr std::array<std::string_view, 16> kCssColours = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// Turns two hex digits into linear light from 0 to 1: "AA" is 170 / 255 = 0.667, which gives about
// 0.40.
double Channel(std::string_view hex) {
  const double value = std::stoi(std::string(hex), nullptr, 16) / 255.0;
  return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

}  // namespace

void AppendHtml(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // A single quote passes unchanged, so attributes need double quotes.
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

std::string Html(std::string_view text) {
  std::string out;
  AppendHtml(out, text);
  return out;
}

// The mask keeps the index within the table: 16 gives colour 0.
std::string_view CssColour(int colour) { return kCssColours[static_cast<size_t>(colour & 15)]; }

bool ReadableOnBlack(int colour) {
  const std::string_view css = CssColour(colour);
  // Relative luminance, and its contrast with black's 0.
  const double luminance =
      0.2126 * Channel(css.substr(1, 2)) + 0.7152 * Channel(css.substr(3, 2)) + 0.0722 * Channel(css.substr(5, 2));
  // #AA0000 has luminance 0.085 and a contrast of about 2.7, so it fails.
  return (luminance + 0.05) / 0.05 >= 4.5;
}
