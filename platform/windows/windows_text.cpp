#include "platform/windows/windows_text.h"

#include <windows.h>

#include "platform/cp437.h"

namespace {

bool IsAscii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Well-formed UTF-8: MultiByteToWideChar refuses a malformed byte, an overlong form and a
// surrogate when asked to.
bool IsWellFormedUtf8(std::string_view bytes) {
  if (bytes.empty()) return true;
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) >
         0;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring WidePath(std::string_view bytes) {
  if (!IsAscii(bytes) && IsWellFormedUtf8(bytes)) return WideFromUtf8(bytes);
  std::wstring wide;
  wide.reserve(bytes.size());
  for (char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    // Every glyph above 127 lies in the basic plane: one UTF-16 unit each.
    wide.push_back(code < 0x80 ? static_cast<wchar_t>(code) : static_cast<wchar_t>(Cp437ToUnicode(code)));
  }
  return wide;
}

int Cp437FromUnicode(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  for (int code = 0x80; code <= 0xFF; ++code) {
    if (Cp437ToUnicode(static_cast<unsigned char>(code)) == character) return code;
  }
  return -1;
}

std::string BytesFromWindowsName(std::wstring_view name) {
  std::string bytes;
  for (wchar_t unit : name) {
    const int code = Cp437FromUnicode(static_cast<char32_t>(unit));
    // A surrogate half is never a glyph, so a character beyond the basic plane takes UTF-8 too.
    if (code < 0) return Utf8FromWide(name);
    bytes.push_back(static_cast<char>(code));
  }
  return bytes;
}
