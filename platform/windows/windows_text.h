#pragma once

#include <string>
#include <string_view>

// Text between the programs' bytes and the UTF-16 of the Windows calls.

// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

// The name a path's bytes spell on Windows. Bytes that are well-formed UTF-8 holding a character
// beyond ASCII came from Windows itself (an environment value, the current directory, a parameter)
// and are read as UTF-8; all other bytes are code page 437, as the node file and KORVAL.CFG hold
// them: each byte above 127 becomes its glyph, ASCII stays itself (a control byte stays a control
// character, which no Windows name may hold).
std::wstring WidePath(std::string_view bytes);

// The code page 437 byte that shows the character, or -1 when none does. ASCII is itself.
int Cp437FromUnicode(char32_t character);

// A name Windows gave, as bytes the programs can show and hand back to WidePath: code page 437
// when every character has a byte there, else UTF-8.
std::string BytesFromWindowsName(std::wstring_view name);
