/*
 * Loads the colours of the bulletin screens and turns each number into the ANSI sequence sent to a
 * caller. LoadColourFile takes the values one after another in role order; each is cut out of the
 * text by ReadColourValue, checked by ParseColourWord and looked up by AnsiColourSequence. The
 * label table and the file share the order of ColourRole, so a change to that order changes the
 * meaning of existing files.
 */
#include "common/colour_scheme.h"

#include <limits>
#include <memory>

#include "platform/dos_error.h"
#include "platform/dos_text_reader.h"
#include "platform/file_system.h"

std::string_view ColourRoleLabel(ColourRole role) {
  // clang-format off
  static constexpr std::array<std::string_view, kColourRoleCount> kLabels = {
      "[EXTERIOR BOX]", "[HEADER]",    "[INTERIOR BOXS]", "[BBS TITLE]",
      "[BBS NAME]",     "[DATE]",      "[INTERIOR TEXT]", "[INTERIOR TOTALS]"};
  // clang-format on
  return kLabels[RoleIndex(role)];
}

// PC and ANSI colours number red and blue the other way round: PC 1 is blue, ANSI 34, and PC 4 is
// red, ANSI 31. Each sequence starts with a reset, so the bold of 8 to 15 does not carry over into
// a later dark colour.
std::string_view AnsiColourSequence(int colour_number) {
  // clang-format off
  static constexpr std::array<std::string_view, 16> kSequences = {
      "",            "\x1b[0;34m",   "\x1b[0;32m",   "\x1b[0;36m",   "\x1b[0;31m",   "\x1b[0;35m",
      "\x1b[0;33m",  "\x1b[0m",      "\x1b[0;1;30m", "\x1b[0;1;34m", "\x1b[0;1;32m", "\x1b[0;1;36m",
      "\x1b[0;1;31m", "\x1b[0;1;35m", "\x1b[0;1;33m", "\x1b[0;1m"};
  // clang-format on
  if (colour_number < 1 || colour_number > 15) return "";
  return kSequences[static_cast<size_t>(colour_number)];
}

bool ParseColourWord(std::string_view word, uint8_t& colour_number) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
    negative = word[i] == '-';
    ++i;
  }
  // An empty word or a sign alone is no integer.
  if (i == word.size()) return false;
  // The magnitude must fit a signed 64-bit integer, as the number reader's integer does.
  uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t value = 0;
  for (; i < word.size(); ++i) {
    char c = word[i];
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests value * 10 + digit against the limit without computing it, as it could overflow. With
    // 922337203685477580 read so far, a 7 still fits the positive limit and an 8 does not.
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (negative) value = ~value + 1;  // two's complement keeps the low 8 bits right
  // 271 becomes 15, and so does -241, since 256 - 241 = 15.
  colour_number = static_cast<uint8_t>(value & 0xFF);
  return true;
}

namespace {

// Reads the next colour value of the file the DOS number-reading way.
int ReadColourValue(DosTextReader& reader, uint8_t& colour_number) {
  int byte = 0;
  for (;;) {
    if (int error = PeekDosByte(reader, byte); error != kDosOk) return error;
    // Line ends are skipped here too, so a blank line does not count as a value.
    if (byte < 0 || byte > 32) break;
    SkipDosByte(reader);
  }
  colour_number = 0;
  if (byte < 0) return kDosOk;
  std::string word;
  for (;;) {
    if (int error = PeekDosByte(reader, byte); error != kDosOk) return error;
    if (byte <= 32) break;  // also the end of the file (-1)
    word.push_back(static_cast<char>(byte));
    SkipDosByte(reader);
  }
  if (!ParseColourWord(word, colour_number)) return kDosInvalidNumber;
  std::string rest_of_line;
  // Takes the rest of the line with its end, so that "15 blue" gives one value and the next read
  // starts on a new line.
  return ReadDosLine(reader, 0, rest_of_line);
}

}  // namespace

ColourFileResult LoadColourFile(FileSystem& files, ColourScheme& scheme, int& dos_error, std::string& operation,
                                std::string& remark) {
  dos_error = kDosOk;
  std::unique_ptr<InputFile> file;
  dos_error = files.OpenForReading(kColourFileName, file, remark);
  if (dos_error != kDosOk) {
    operation = "opening";
    // Any failure to open ends here, not just a missing file, so the caller has to look at
    // dos_error to tell them apart.
    return ColourFileResult::kNotFound;
  }
  DosTextReader reader = MakeDosTextReader(*file, /*lf_ends_line=*/true);
  for (size_t role = 0; role < kColourRoleCount; ++role) {
    dos_error = ReadColourValue(reader, scheme.Numbers[role]);
    if (dos_error != kDosOk) {
      operation = "reading";
      // kLoaded only says that the file was opened. The roles before this one already have their
      // new colours, while this one and those after it keep their old sequences.
      return ColourFileResult::kLoaded;
    }
    scheme.Sequences[role] = std::string(AnsiColourSequence(scheme.Numbers[role]));
  }
  dos_error = file->Close();
  if (dos_error != kDosOk) operation = "closing";
  return ColourFileResult::kLoaded;
}
