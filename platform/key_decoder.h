#pragma once

#include <cstddef>
#include <string_view>

// The first key in the bytes a terminal sent.
struct DecodedKey {
  int Key = 0;        // a code page 437 character code, or kKeyNoCharacter (platform/keyboard.h)
  size_t Length = 0;  // bytes the key took; 0 when they only begin a key and more must be read
};

// Decodes the first key of terminal input. A terminal sends a key without a character (an arrow,
// a function key, Alt with a key) as Esc followed by a CSI or SS3 sequence or by one character;
// such a key is taken whole and gives kKeyNoCharacter, as is an X10 mouse report (Esc [ M and
// three bytes). The numeric keypad in application mode
// gives its characters ("+", "-", digits, Enter), LF gives Enter (13), and a UTF-8 character
// gives its code page 437 code ("?" when it has none there). While `more_may_follow`, a key cut
// short asks for more bytes; otherwise it is taken as it stands, so a lone Esc is 27.
DecodedKey DecodeKey(std::string_view bytes, bool more_may_follow);
