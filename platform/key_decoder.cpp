#include "platform/key_decoder.h"

#include <string>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace {

constexpr unsigned char kEsc = 27;
constexpr int kUnknownCharacter = '?';

unsigned char ByteAt(std::string_view bytes, size_t index) { return static_cast<unsigned char>(bytes[index]); }

// What a key cut short at the end of the bytes gives: a wait for more, or the key as it stands.
DecodedKey CutShort(std::string_view bytes, bool more_may_follow, int key) {
  if (more_may_follow) return {key, 0};
  return {key, bytes.size()};
}

// The characters of the numeric keypad in application mode, sent as Esc O and this final byte.
int KeypadCharacter(unsigned char final_byte) {
  if (final_byte >= 'p' && final_byte <= 'y') return '0' + (final_byte - 'p');
  switch (final_byte) {
    case 'M': return kKeyEnter;
    case 'X': return '=';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    default: return kKeyNoCharacter;
  }
}

size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;  // ASCII, or a byte that begins no UTF-8 character
}

// The UTF-8 character at `start`: its code page 437 code when `as_character`, else a key
// without a character (Alt with that character).
DecodedKey DecodeUtf8(std::string_view bytes, size_t start, bool more_may_follow, bool as_character) {
  const size_t length = Utf8Length(ByteAt(bytes, start));
  if (length == 1) return {as_character ? kUnknownCharacter : kKeyNoCharacter, start + 1};
  for (size_t i = 1; i < length; ++i) {
    if (start + i >= bytes.size()) {
      return CutShort(bytes, more_may_follow, as_character ? kUnknownCharacter : kKeyNoCharacter);
    }
    if ((ByteAt(bytes, start + i) & 0xC0) != 0x80) {
      return {as_character ? kUnknownCharacter : kKeyNoCharacter, start + i};
    }
  }
  if (!as_character) return {kKeyNoCharacter, start + length};
  const std::string cp437 = Utf8ToCp437(bytes.substr(start, length));
  return {static_cast<unsigned char>(cp437[0]), start + length};
}

// Esc [ parameters intermediates final, or the Linux console's function keys Esc [ [ letter.
DecodedKey DecodeCsi(std::string_view bytes, bool more_may_follow) {
  // An X10 mouse report: Esc [ M and three bytes (button, column, row), any of which may look
  // like a key.
  if (bytes.size() > 2 && bytes[2] == 'M') {
    constexpr size_t kMouseReportLength = 6;
    if (bytes.size() < kMouseReportLength) return CutShort(bytes, more_may_follow, kKeyNoCharacter);
    return {kKeyNoCharacter, kMouseReportLength};
  }
  if (bytes.size() > 2 && bytes[2] == '[') {
    if (bytes.size() < 4) return CutShort(bytes, more_may_follow, kKeyNoCharacter);
    return {kKeyNoCharacter, 4};
  }
  for (size_t i = 2; i < bytes.size(); ++i) {
    const unsigned char c = ByteAt(bytes, i);
    if (c >= 0x40 && c <= 0x7E) return {kKeyNoCharacter, i + 1};
    // A byte that cannot be part of the sequence ends it and begins the next key.
    if (c < 0x20 || c > 0x3F) return {kKeyNoCharacter, i};
  }
  return CutShort(bytes, more_may_follow, kKeyNoCharacter);
}

// Esc O, optional modifier parameters, final byte: F1 to F4, arrows, the keypad.
DecodedKey DecodeSs3(std::string_view bytes, bool more_may_follow) {
  size_t i = 2;
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
  if (i == bytes.size()) return CutShort(bytes, more_may_follow, kKeyNoCharacter);
  const unsigned char c = ByteAt(bytes, i);
  if (c < 0x40 || c > 0x7E) return {kKeyNoCharacter, i};
  // A keypad key with a modifier held is no plain character.
  const int key = i == 2 ? KeypadCharacter(c) : kKeyNoCharacter;
  return {key, i + 1};
}

}  // namespace

DecodedKey DecodeKey(std::string_view bytes, bool more_may_follow) {
  if (bytes.empty()) return {kKeyNoCharacter, 0};
  const unsigned char first = ByteAt(bytes, 0);
  if (first == kEsc) {
    if (bytes.size() == 1) return more_may_follow ? DecodedKey{kKeyNoCharacter, 0} : DecodedKey{kEsc, 1};
    const unsigned char second = ByteAt(bytes, 1);
    // Two Esc bytes are two Esc keys: the second one begins the next key.
    if (second == kEsc) return {kEsc, 1};
    if (second == '[') return DecodeCsi(bytes, more_may_follow);
    if (second == 'O') return DecodeSs3(bytes, more_may_follow);
    // Alt with a key: Esc and the key's character, ASCII or UTF-8.
    if (second < 0x80) return {kKeyNoCharacter, 2};
    return DecodeUtf8(bytes, 1, more_may_follow, /*as_character=*/false);
  }
  // A terminal that turns CR into LF on input still means the Enter key.
  if (first == '\n') return {kKeyEnter, 1};
  if (first < 0x80) return {first, 1};
  return DecodeUtf8(bytes, 0, more_may_follow, /*as_character=*/true);
}
