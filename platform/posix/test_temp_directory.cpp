/*
 * Makes a uniquely named directory and deletes it with its contents, ignoring errors while
 * cleaning up because a destructor must not throw.
 */
#include "platform/posix/test_temp_directory.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir(const std::string& prefix, const fs::path& parent) {
  // mkdtemp writes the name it chose over the six X's, so it needs a string it can change.
  std::string pattern = (parent / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  Path = fs::canonical(pattern);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // A test may have taken its owner's permissions away, from the top or from a directory below.
  fs::permissions(Path, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(Path, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Symlinks are passed over: permissions follows them and would change a directory outside this
    // one.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(Path, ignored);
}
