/*
 * Checks the code page 437 translations in three ways: known pairs from tables, sweeps over all
 * 256 byte values, and a round trip through UTF-8 and back. The sweeps guard what a table of
 * samples cannot: that no byte shares another's glyph and that no control byte gets through to the
 * output.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Both ends are included. The counter is an int because an unsigned char could never exceed 255,
// and the loop up to 0xFF would not end.
std::string AllBytes(int from, int to) {
  std::string text;
  for (int byte = from; byte <= to; ++byte) text += static_cast<char>(byte);
  return text;
}

TEST(Cp437ToUnicode, KnownGlyphs) {
  struct Case {
    const char* name;
    unsigned char byte;
    char32_t glyph;
  };
  // clang-format off
  const Case cases[] = {
      {"nul shows blank", 0x00, U' '},   {"smiling face", 0x01, U'\u263A'}, {"bullet", 0x07, U'\u2022'},
      {"escape arrow", 0x1B, U'\u2190'}, {"space", 0x20, U' '},             {"letter", 'A', U'A'},
      {"house", 0x7F, U'\u2302'},        {"C cedilla", 0x80, U'\u00C7'},    {"light shade", 0xB0, U'\u2591'},
      {"vertical line", 0xB3, U'\u2502'}, {"double line", 0xCD, U'\u2550'}, {"corner", 0xDA, U'\u250C'},
      {"square", 0xFE, U'\u25A0'},       {"no-break space", 0xFF, U'\u00A0'},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph);
  }
}

TEST(Cp437ToUnicode, EveryByteShowsAPrintableGlyphOfItsOwn) {
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char32_t glyph = Cp437ToUnicode(static_cast<unsigned char>(byte));
    EXPECT_GE(glyph, U' ');
    // Unicode keeps 0x7F to 0x9F for control characters. The glyph of byte 0xFF, U+00A0, lies just
    // past that range.
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << "a control character";
    // Byte 0 shows the same blank as byte 0x20, so it is left out of the check for shared glyphs.
    if (byte != 0) {
      EXPECT_TRUE(seen.insert(glyph).second) << "glyph shared with another byte";
    }
  }
}

TEST(AppendUtf8, EncodesEveryLength) {
  struct Case {
    const char* name;
    char32_t code_point;
    std::string utf8;
  };
  // For example, U+2550 splits into the bits 0010, 010101 and 010000, which give E2, 95 and 90.
  const Case cases[] = {
      {"one byte", U'A', "A"},
      {"two bytes", U'\u00C7', "\xC3\x87"},
      {"three bytes", U'\u2550', "\xE2\x95\x90"},
      {"four bytes", U'\U0001F600', "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Text already in the string shows that the function appends and does not overwrite.
    std::string out = "x";
    AppendUtf8(out, c.code_point);
    EXPECT_EQ(out, "x" + c.utf8);
  }
}

TEST(Cp437ToUtf8, RoundTripsEveryPrintableByte) {
  // 0x7F is left out: it becomes the house glyph, and the way back never yields a control byte.
  const std::string printable = AllBytes(0x20, 0x7E) + AllBytes(0x80, 0xFF);
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(printable)), printable);
}

TEST(Cp437ToUtf8, ControlBytesBecomeGlyphs) {
  EXPECT_EQ(Cp437ToUtf8("\x01\x1b\x7f"), "\u263A\u2190\u2302");
  const std::string utf8 = Cp437ToUtf8(AllBytes(0, 255));
  // Bytes of a longer UTF-8 sequence are 0x80 or above, so a byte found here could only be a
  // control byte passed through untranslated.
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "raw control byte " << int{byte};
  }
}

TEST(Utf8ToCp437, UnmappableAndMalformedBecomeQuestionMarks) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp437;
  };
  // A broken sequence costs one question mark, and reading goes on at the byte that broke it: C3
  // followed by "(" gives "?(", while E2 95 at the end gives a single "?".
  const Case cases[] = {
      {"box drawing", "\u2554\u2550\u2557", "\xC9\xCD\xBB"},
      {"accented", "K\u00F6rval", "K\x94rval"},
      {"no glyph in the code page", "\u20AC", "?"},
      {"emoji", "a\U0001F600b", "a?b"},
      {"control character", "a\tb\x1b", "a?b?"},
      {"delete", "\x7f", "?"},
      {"lone continuation byte", "a\x80z", "a?z"},
      {"truncated sequence", "\xE2\x95", "?"},
      {"lead byte then ASCII", "\xC3(", "?("},
      {"byte above F4", "\xF8", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437);
  }
}

TEST(Cp437ToAscii, StandInsForTheTerminalWithoutUtf8) {
  struct Case {
    const char* name;
    unsigned char byte;
    char ascii;
  };
  // clang-format off
  const Case cases[] = {
      {"letter", 'k', 'k'},        {"space", ' ', ' '},           {"nul", 0x00, ' '},
      {"tilde", '~', '~'},         {"control", 0x07, '?'},        {"escape", 0x1B, '?'},
      {"delete", 0x7F, '?'},       {"single vertical", 0xB3, '|'}, {"double vertical", 0xBA, '|'},
      {"single horizontal", 0xC4, '-'}, {"double horizontal", 0xCD, '='}, {"corner", 0xDA, '+'},
      {"double corner", 0xC9, '+'}, {"cross", 0xC5, '+'},        {"square", 0xFE, '*'},
      {"accented", 0x94, '?'},     {"shade", 0xB0, '?'},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cp437ToAscii(c.byte), c.ascii);
  }
}

// Covers the bytes that the table above does not name, so a terminal without UTF-8 is never sent a
// control byte.
TEST(Cp437ToAscii, EveryStandInIsPrintableAscii) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char c = Cp437ToAscii(static_cast<unsigned char>(byte));
    EXPECT_GE(c, ' ');
    EXPECT_LE(c, '~');
  }
}

}  // namespace
