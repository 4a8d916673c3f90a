/*
 * Checks DecodeKey against tables of terminal byte strings. ExpectDecodes decodes each case once,
 * from its first byte, and compares the key and the number of bytes taken. What follows the first
 * key is not decoded; the length alone shows where the next key would begin. The cases share no
 * state, so their order does not matter.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace {

// The tables fill the fields by position, so their order matters. A literal ends at its first zero
// byte here, and a hex escape takes in any hex digits after it, so "\x1b" followed by a letter
// from a to f must be written as two literals.
struct Case {
  std::string name;
  std::string bytes;
  bool more_may_follow;
  int key;
  size_t length;
};

void ExpectDecodes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedKey decoded = DecodeKey(c.bytes, c.more_may_follow);
    // A length of 0 asks for more bytes and the key then means nothing, so the key column of such
    // cases is only a filler.
    if (c.length != 0) {
      EXPECT_EQ(decoded.Key, c.key);
    }
    EXPECT_EQ(decoded.Length, c.length);
  }
}

// An ASCII byte other than Esc settles its key at once, even while more may follow. The last case
// takes 1 byte of 3 and leaves "-" and CR for later calls.
TEST(DecodeKey, PlainCharactersAreTheirOwnCode) {
  ExpectDecodes({
      {"plus", "+", true, '+', 1},
      {"minus", "-", true, '-', 1},
      {"CR is Enter", "\r", true, kKeyEnter, 1},
      {"LF from a terminal that maps CR is Enter too", "\n", true, kKeyEnter, 1},
      {"equals sign", "=", true, '=', 1},
      {"blank", " ", true, ' ', 1},
      {"Ctrl-C typed as a key", "\x03", true, 3, 1},
      {"Backspace", "\x7f", true, 127, 1},
      {"one key at a time from typed-ahead input", "+-\r", true, '+', 1},
  });
}

// A complete sequence does not wait although more may follow. In the last case CR is below 0x20
// and cannot belong to the sequence, so the length is 3 and CR remains to be read as Enter.
TEST(DecodeKey, EscapeSequencesAreTakenWholeAsKeysWithoutCharacter) {
  ExpectDecodes({
      {"up arrow", "\x1b[A", true, kKeyNoCharacter, 3},
      {"left arrow in cursor key mode", "\x1bOD", true, kKeyNoCharacter, 3},
      {"F1", "\x1bOP", true, kKeyNoCharacter, 3},
      {"F5", "\x1b[15~", true, kKeyNoCharacter, 5},
      {"F12", "\x1b[24~", true, kKeyNoCharacter, 5},
      {"Linux console F1", "\x1b[[A", true, kKeyNoCharacter, 4},
      {"Ctrl and right arrow", "\x1b[1;5C", true, kKeyNoCharacter, 6},
      {"Shift and F1 as SS3 with a modifier", "\x1bO2P", true, kKeyNoCharacter, 4},
      {"Delete", "\x1b[3~", true, kKeyNoCharacter, 4},
      {"a sequence followed by a plus", "\x1b[B+", true, kKeyNoCharacter, 3},
      {"Alt and a letter", "\x1bx", true, kKeyNoCharacter, 2},
      {"Alt and plus is no plus", "\x1b+", true, kKeyNoCharacter, 2},
      {"Alt and a UTF-8 letter", "\x1b\xc3\xa9", true, kKeyNoCharacter, 3},
      {"a sequence broken off by a control byte", "\x1b[1\r", true, kKeyNoCharacter, 3},
  });
}

// Keypad digits count up from 'p': 'w' is seven further on and gives '7'. A modifier digit before
// the final byte takes the character away.
TEST(DecodeKey, KeypadInApplicationModeGivesItsCharacters) {
  ExpectDecodes({
      {"keypad plus", "\x1bOk", true, '+', 3},
      {"keypad minus", "\x1bOm", true, '-', 3},
      {"keypad Enter", "\x1bOM", true, kKeyEnter, 3},
      {"keypad 7", "\x1bOw", true, '7', 3},
      {"keypad plus with Ctrl held", "\x1bO5k", true, kKeyNoCharacter, 4},
  });
}

// The second of two Esc bytes settles the first, so that case does not wait.
TEST(DecodeKey, KeyCutShortWaitsForMoreOrIsTakenAsItStands) {
  ExpectDecodes({
      {"nothing read", "", true, 0, 0},
      {"Esc alone, more may follow", "\x1b", true, 0, 0},
      {"Esc alone, nothing followed in time", "\x1b", false, 27, 1},
      {"two Esc keys", "\x1b\x1b", true, 27, 1},
      {"Esc and a sequence", "\x1b\x1b[A", true, 27, 1},
      {"CSI without its final byte", "\x1b[1;5", true, 0, 0},
      {"CSI without its final byte, nothing followed", "\x1b[1;5", false, kKeyNoCharacter, 5},
      {"Esc [ alone is Alt and [ once nothing follows", "\x1b[", false, kKeyNoCharacter, 2},
      {"SS3 without its final byte", "\x1bO", true, 0, 0},
      {"Esc O alone, nothing followed", "\x1bO", false, kKeyNoCharacter, 2},
      {"Linux console F1 cut short", "\x1b[[", true, 0, 0},
  });
}

// A mouse report's payload is three bytes from 32 up: a "+", "-" or CR among them must not step a
// colour.
TEST(DecodeKey, X10MouseReportIsTakenWholeWhateverItsPayload) {
  // The length is fixed at 6 once M is seen. If M were taken as an ordinary final byte, the key
  // would end at length 3 and the payload would be read as keys.
  ExpectDecodes({
      {"button press at column 1, row 1", "\x1b[M !!", true, kKeyNoCharacter, 6},
      {"payload holding + and -", "\x1b[M+-+", true, kKeyNoCharacter, 6},
      {"payload of high bytes (far column)", "\x1b[M#\xff\xc3", true, kKeyNoCharacter, 6},
      {"payload holding CR and Esc", "\x1b[M \r\x1b", true, kKeyNoCharacter, 6},
      {"a plus after the report is a key of its own", "\x1b[M !!+", true, kKeyNoCharacter, 6},
      {"two bytes of payload, more may follow", "\x1b[M!+", true, 0, 0},
      {"two bytes of payload, nothing followed", "\x1b[M!+", false, kKeyNoCharacter, 5},
      {"Esc [ M alone, more may follow", "\x1b[M", true, 0, 0},
  });
}

// A broken character takes only the bytes that fit it: in the last case 0xC3 wants a continuation
// byte, so it gives "?" with length 1 and "+" stays a key of its own.
TEST(DecodeKey, Utf8CharactersGiveTheirCodePage437Code) {
  ExpectDecodes({
      {"e with acute accent", "\xc3\xa9", true, 0x82, 2},
      {"pound sign", "\xc2\xa3", true, 0x9c, 2},
      {"a character code page 437 lacks", "\xe2\x82\xac", true, '?', 3},
      {"cut short", "\xe2\x82", true, 0, 0},
      {"cut short, nothing followed", "\xe2\x82", false, '?', 2},
      {"a stray continuation byte", "\xa9+", true, '?', 1},
      {"a lead byte followed by ASCII", "\xc3+", true, '?', 1},
  });
}

}  // namespace
