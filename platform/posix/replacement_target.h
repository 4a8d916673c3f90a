#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/posix/unique_fd.h"

// Where a replacement lands: an open directory and the name in it. Every later call on the file
// goes through the descriptor (the *at calls), so a directory renamed or swapped for a link after
// this point changes nothing.
struct ReplacementTarget {
  UniqueFd Directory;
  std::string Name;
  bool Exists = false;
  struct stat Status {};  // of the existing file, not following a link
};

// True when no one but this user and root could change the entry: owned by one of them and, for a
// directory, writable by no one else.
bool OnlyOursOrRoots(const struct stat& status);

// Opens `directory` and finds `name` in it, following a link at that name (and at any name on the
// way it leads along, at most kMostLinksFollowed) only when the link, the directory holding it and
// every directory on the way are OnlyOursOrRoots; otherwise kDosAccessDenied with `remark` telling
// why. kDosPathNotFound for a missing directory or a loop, kDosAccessDenied for a directory or a
// device at the name. Returns a DOS error number.
int FindReplacementTarget(const std::string& directory, const std::string& name, ReplacementTarget& target,
                          std::string& remark);
