/*
 * Turns the cells of a bulletin screen back into words. TextOfScreen makes each row a string of
 * code page 437 bytes, takes the title from the first framed row with two squares and passes the
 * inside of each statistics row to ReadFigures. Matching is done on the single bytes, and text
 * becomes UTF-8 only when it is stored, so positions and widths stay one byte to a column.
 */
#include "korval/web/screen_figures.h"

#include <string_view>

#include "platform/cp437.h"
#include "platform/cp437_glyphs.h"

namespace {

constexpr std::string_view kRowStart = "\xb3 \xb3";
constexpr std::string_view kRowEnd = " \xb3 \xb3";
constexpr std::string_view kSiteCaption = "BBS STATISTICS FOR:";

std::string RowBytes(const std::vector<Cell>& row) {
  std::string bytes;
  for (const Cell& cell : row) bytes += static_cast<char>(cell.Byte);
  return bytes;
}

std::string_view Trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// "MODEM CONNECTION INFORMATION" as "Modem Connection Information".
std::string TitleCase(std::string_view text) {
  std::string out;
  bool word_start = true;
  for (char c : text) {
    // Only capitals inside a word are lowered, and a hyphen starts a new word: "CD-ROM" becomes
    // "Cd-Rom".
    if (c >= 'A' && c <= 'Z' && !word_start) c = static_cast<char>(c + 32);
    word_start = c == ' ' || c == '-';
    out += c;
  }
  return Cp437ToUtf8(out);
}

// One byte other than NUL passes, as a door letter or a digit; anything longer must be digits
// after an optional minus. "576" and "-12" pass, "Door" and an empty token do not.
bool IsValue(std::string_view token) {
  if (token.size() == 1) return token[0] != '\0';
  const size_t digits = token.starts_with('-') ? 1 : 0;
  return token.size() > digits && token.find_first_not_of("0123456789", digits) == std::string_view::npos;
}

// In "Total: 12  Node8: 5" the first pass takes "Total" and "12", and the next label starts at the
// blanks after 12, which Trimmed removes. Text with no ": " after it is dropped.
void ReadFigures(std::string_view inner, std::vector<ScreenFigure>& figures) {
  size_t at = 0;
  while (at < inner.size()) {
    const size_t colon = inner.find(": ", at);
    if (colon == std::string_view::npos) return;
    const std::string_view label = Trimmed(inner.substr(at, colon - at));
    at = colon + 2;
    while (at < inner.size() && inner[at] == ' ') ++at;
    const size_t value_start = at;
    while (at < inner.size() && inner[at] != ' ') ++at;
    std::string_view value = inner.substr(value_start, at - value_start);
    // A value is a count or a door letter. A door that was not chosen shows nothing, so what
    // follows its label's blanks is the next label.
    if (!IsValue(value)) {
      // Goes back to the start of the word, so it is read again as part of the next label.
      at = value_start;
      value = {};
    }
    figures.push_back(ScreenFigure{Cp437ToUtf8(label), value.empty() ? std::string("none") : Cp437ToUtf8(value)});
  }
}

}  // namespace

ScreenText TextOfScreen(const PageScreen& screen) {
  ScreenText text;
  for (const std::vector<Cell>& cells : screen.Rows) {
    const std::string row = RowBytes(cells);
    const size_t first = row.find(kSquare);
    // Once a title is found, later rows with squares are no longer tried as titles.
    if (text.Title.empty() && first != std::string::npos && !row.empty() && row[0] == kVertical) {
      const size_t second = row.find(kSquare, first + 1);
      if (second != std::string::npos) {
        text.Title = TitleCase(Trimmed(std::string_view(row).substr(first + 1, second - first - 1)));
        continue;
      }
    }
    // The two borders can overlap in a short row: five bytes of bars and blanks match both the
    // start of 3 and the end of 4. The size check keeps the subtraction below from wrapping round.
    if (!row.starts_with(kRowStart) || !row.ends_with(kRowEnd) || row.size() < kRowStart.size() + kRowEnd.size()) {
      continue;
    }
    const std::string_view inner =
        std::string_view(row).substr(kRowStart.size(), row.size() - kRowStart.size() - kRowEnd.size());
    if (inner.find(kSiteCaption) != std::string_view::npos) continue;
    ReadFigures(inner, text.Figures);
  }
  return text;
}
