#pragma once

#include <string>
#include <string_view>

// The Unicode character that code page 437 byte `byte` shows on a PC screen; the control bytes
// 1 to 31 and 127 show their glyphs too (a smiling face, arrows, the house), 0 shows as a blank.
char32_t Cp437ToUnicode(unsigned char byte);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);

// Translates code page 437 text to UTF-8, glyph for glyph.
std::string Cp437ToUtf8(std::string_view text);

// Translates UTF-8 text to code page 437; a character without a glyph there, a control
// character and a malformed byte become "?", so the result holds no control byte.
std::string Utf8ToCp437(std::string_view text);

// An ASCII stand-in for a code page 437 byte on a terminal that cannot show UTF-8: box lines
// become "+", "-", "|" and "=", other bytes above 127 and control bytes become "?"; printable
// ASCII stays itself.
char Cp437ToAscii(unsigned char byte);
