#include "platform/windows/windows_environment.h"

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "platform/windows/windows_text.h"

WindowsEnvironment::WindowsEnvironment() {
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      const std::wstring_view text(entry);
      // Names such as "=C:" (a drive's current directory) begin with "=": the first "=" after
      // the first character ends the name.
      const size_t equals = text.find(L'=', 1);
      if (equals == std::wstring_view::npos) continue;
      Variables.emplace_back(Utf8FromWide(text.substr(0, equals)), Utf8FromWide(text.substr(equals + 1)));
    }
    FreeEnvironmentStringsW(block);
  }
  int count = 0;
  if (wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) Arguments.push_back(Utf8FromWide(arguments[i]));
    LocalFree(arguments);
  }
}

std::optional<std::string> WindowsEnvironment::Variable(std::string_view name) { return FindVariable(Variables, name); }

std::vector<std::string> WindowsEnvironment::Parameters() { return SplitParameters(Arguments); }
