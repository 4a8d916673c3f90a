/*
 * Saves a variable's old value, then sets or unsets it; the destructor puts the old state back.
 */
#include "platform/posix/test_scoped_variable.h"

#include <stdlib.h>

ScopedVariable::ScopedVariable(const char* name, const char* value) : Name(name) {
  // Copied at once, as setenv may invalidate getenv's pointer.
  if (const char* old = getenv(name)) Old = old;
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedVariable::~ScopedVariable() {
  if (Old) {
    setenv(Name.c_str(), Old->c_str(), 1);
  } else {
    unsetenv(Name.c_str());
  }
}
