/*
 * Builds temporary names from a random number and recognises them again, in a bare name or at the
 * end of a path, using the same digit set for both.
 */
#include "platform/temporary_name.h"

#include "platform/ascii.h"

namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool IsTemporaryDigit(char c) { return kDigits.find(AsciiUpper(c)) != std::string_view::npos; }

}  // namespace

std::string TemporaryName(uint64_t random) {
  std::string name(kTemporaryPrefix);
  for (size_t i = 0; i < kTemporaryRandomLength; ++i) {
    // The lowest digit is written first: 37 gives "1" (37 % 36) and leaves 1 for the next round.
    name += kDigits[random % kDigits.size()];
    random /= kDigits.size();
  }
  name += kTemporaryExtension;
  return name;
}

bool IsTemporaryName(std::string_view name) {
  const size_t length = kTemporaryPrefix.size() + kTemporaryRandomLength + kTemporaryExtension.size();
  // Checked first so that the pieces cut out below lie within the name.
  if (name.size() != length) return false;
  if (!EqualIgnoringAsciiCase(name.substr(0, kTemporaryPrefix.size()), kTemporaryPrefix)) return false;
  if (!EqualIgnoringAsciiCase(name.substr(length - kTemporaryExtension.size()), kTemporaryExtension)) return false;
  for (char c : name.substr(kTemporaryPrefix.size(), kTemporaryRandomLength)) {
    if (!IsTemporaryDigit(c)) return false;
  }
  return true;
}

bool IsTemporaryPath(std::string_view path) {
  // The colon counts as a separator, so a name directly after a drive is found too.
  const size_t separator = path.find_last_of("\\/:");
  return IsTemporaryName(separator == std::string_view::npos ? path : path.substr(separator + 1));
}
