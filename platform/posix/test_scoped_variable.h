#pragma once

// For the tests of the POSIX forms: variables of the test process itself, which the terminfo
// library and the C locale read on their own.

#include <optional>
#include <string>

// Sets an environment variable, or unsets it for a null value, for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string Name;
  std::optional<std::string> Old;
};

// The terminfo library reads these itself: only the system's entries, none of the user's own.
struct SystemTerminfoOnly {
  ScopedVariable Terminfo{"TERMINFO", nullptr};
  ScopedVariable TerminfoDirs{"TERMINFO_DIRS", nullptr};
  ScopedVariable Home{"HOME", "/nonexistent"};
};
