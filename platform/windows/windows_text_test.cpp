/*
 * Checks the conversions between program bytes and UTF-16 in both directions. Tables and literals
 * fix single results, and round trips show that a name or a byte survives the way there and back.
 * Bytes above 127 are written as escapes, so the expected values do not hang on the encoding of
 * the source.
 */
#include "platform/windows/windows_text.h"

#include <gtest/gtest.h>

namespace {

// The choice is made for the whole string: C3 B3 inside well-formed UTF-8 is one letter, while a
// lone C3 is malformed and becomes the glyph U+251C.
TEST(WidePath, CodePage437UnlessTheBytesAreUtf8BeyondAscii) {
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring wide;
  };
  const Case cases[] = {
      {"ASCII", "C:\\SF\\LOGS\\Callers.Log", L"C:\\SF\\LOGS\\Callers.Log"},
      {"code page 437 letters", "C:\\B\x81RO\\\x8E", L"C:\\B\u00FCRO\\\u00C4"},
      {"a box-drawing byte", "\xC9\xCD\xBB", L"\u2554\u2550\u2557"},
      {"a control byte stays a control character",
       "A\x01"
       "B",
       L"A\x01"
       L"B"},
      {"UTF-8 from the environment",
       "C:\\\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       L"C:\\\u0141\u00F3d\u017A"},
      {"UTF-8 beyond the basic plane", "\xF0\x9F\x98\x80", L"\U0001F600"},
      {"a lone lead byte is code page 437", "\xC3", L"\u251C"},
      {"an overlong form is code page 437", "\xC0\xAF", L"\u2514\u00BB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WidePath(c.bytes), c.wide);
  }
}

TEST(Cp437FromUnicode, EveryGlyphAboveAsciiComesBackToItsByte) {
  for (int code = 0x80; code <= 0xFF; ++code) {
    SCOPED_TRACE(code);
    // A single byte from 0x80 up is not well-formed UTF-8, so WidePath takes the code page 437 way
    // for all 128 codes.
    const std::wstring wide = WidePath(std::string(1, static_cast<char>(code)));
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(Cp437FromUnicode(static_cast<char32_t>(wide[0])), code);
  }
  EXPECT_EQ(Cp437FromUnicode(U'A'), 'A');
  EXPECT_EQ(Cp437FromUnicode(U'\u20AC'), -1);  // the euro sign
  EXPECT_EQ(Cp437FromUnicode(U'\U0001F600'), -1);
}

// One character without a byte turns the whole name to UTF-8: U+00F3 has a byte in code page 437,
// yet beside U+0141 it is written as C3 B3.
TEST(BytesFromWindowsName, CodePage437WhereItHasEveryCharacterElseUtf8) {
  EXPECT_EQ(BytesFromWindowsName(L"MODEM.BBS"), "MODEM.BBS");
  EXPECT_EQ(BytesFromWindowsName(L"\u00C4rger.BBS"), "\x8Erger.BBS");
  EXPECT_EQ(BytesFromWindowsName(L"\u0141\u00F3d\u017A"),
            "\xC5\x81\xC3\xB3"
            "d\xC5\xBA");
  // Either form names the same file again.
  for (const std::wstring name : {L"\u00C4rger.BBS", L"\u0141\u00F3d\u017A", L"\U0001F600.txt"}) {
    EXPECT_EQ(WidePath(BytesFromWindowsName(name)), name);
  }
}

TEST(Utf8FromWide, RoundTrip) {
  // Holds characters of one, two, three and four UTF-8 bytes; the last is a surrogate pair in
  // UTF-16.
  const std::wstring wide = L"Gr\u00FC\u00DFe \u20AC \U0001F600";
  EXPECT_EQ(Utf8FromWide(wide),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC \xF0\x9F\x98\x80");
  EXPECT_EQ(WideFromUtf8(Utf8FromWide(wide)), wide);
  EXPECT_EQ(WideFromUtf8(""), L"");
}

}  // namespace
