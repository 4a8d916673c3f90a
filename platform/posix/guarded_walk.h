#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/posix/unique_fd.h"

// The guarded walk: a path taken one name at a time from an open directory to the next, each link
// on it judged by who could have placed it, so that what the run reads, replaces, erases, makes or
// locks lies where the walk looked. Every later call goes through the descriptors it leaves (the
// *at calls), so a directory renamed or swapped for a link after the walk changes nothing.

// Where a walk ended: the open directory and the name in it, and what stands at that name, of any
// kind (a file, a directory, a pipe, a device), held open (O_PATH, which opens no device) so that
// it can be opened as the very entry the walk looked at.
struct WalkedEntry {
  UniqueFd Directory;
  std::string Name;
  bool Exists = false;
  UniqueFd Entry;                  // of the existing entry
  struct stat Status {};           // of the existing entry, not following a link
  struct stat DirectoryStatus {};  // of the directory the walk ended in
};

// True when no one but this user and root could change the entry: owned by one of them and, for a
// directory, writable by no one else.
bool OnlyOursOrRoots(const struct stat& status);

// True when no one but this user and root could rename, remove or replace the entry `entry` of the
// directory `holder`: the directory is OnlyOursOrRoots, or it is sticky and ours or root's and so
// is the entry (there only an entry's owner, the directory's owner and root may rename or remove an
// entry, the exception the kernel's fs.protected_symlinks makes too: /tmp, /var/tmp).
bool EntryOnlyOursOrRoots(const struct stat& holder, const struct stat& entry);

// Opens the directory `directory` names and finds `name` in it. The directory's path is walked
// one name at a time: a link on it is followed as the sysop set it up while every directory and
// link so far is this user's or root's; below the first that is another user's, and at `name`
// itself, a link is followed only when it is OnlyOursOrRoots and EntryOnlyOursOrRoots in its
// directory, and then every directory on the way it leads (and the entry reached in a sticky one)
// must be so too. At most kMostLinksFollowed links are followed. A refused link is
// kDosAccessDenied with `remark` telling why; kDosPathNotFound for a missing directory or a loop.
// A link that names a directory itself ("..", a trailing "/") is kDosAccessDenied with the
// directory remark; any other entry at the name, whatever its kind, is `end`. Returns a DOS error
// number.
int WalkToEntry(const std::string& directory, const std::string& name, WalkedEntry& end, std::string& remark);

// Opens the directory `directory` names (O_PATH), its path walked as WalkToEntry walks it, with the
// same refusals and remarks. Returns a DOS error number.
int WalkToDirectory(const std::string& directory, UniqueFd& opened, std::string& remark);

// The most bytes a file read may have where another user placed it (see
// RefuseEntryPlacedForReading): more than any callers log holds. Past kLeastHollowBytes, a file
// that is more than kMostBytesPerDiskByte times longer than its blocks hold is mostly holes; a log
// compressed by its file system stays well below that.
constexpr uint64_t kMostReadBytes = uint64_t{64} << 30;
constexpr uint64_t kLeastHollowBytes = uint64_t{64} << 20;
constexpr uint64_t kMostBytesPerDiskByte = 64;

// For a reader: kDosAccessDenied, with `remark` telling why, when the entry the walk found
// (`entry.Exists`) may have been put at its name by another user to have this run read a file it
// could not read itself, or to keep it waiting. That is so only in a directory that is neither
// this user's nor root's. There its owner may hard-link any file (where fs.protected_hardlinks is
// off), so a file that is neither this user's nor the directory owner's, or one with other names
// that is not the directory owner's, is refused; a pipe is taken only when it is this user's or
// root's; a plain file longer than kMostReadBytes, or mostly holes, is refused. The sysop's copy
// given to that user passes. Else kDosOk.
int RefuseEntryPlacedForReading(const WalkedEntry& entry, std::string& remark);

// Opens the entry a walk ended at (`entry.Exists`) as that very entry, with open(2)'s `flags`,
// through its O_PATH descriptor in /proc: no name is looked up again, so nothing put at the name
// since (a link, another file, a device) is opened. Without /proc, the name in the directory the
// walk ended in, never through a link: the caller compares what it opened with what the walk saw.
// Returns the descriptor, or -1 with errno set.
int OpenWalkedEntry(const WalkedEntry& entry, int flags);
