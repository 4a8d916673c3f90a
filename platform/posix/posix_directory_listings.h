#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// One directory's kept listing. The names are indexed by their upper-cased form only when a second
// name is looked up in them (the first is compared with each name in one pass): a listing read
// for its few temporary files, or searched once, costs no index. The run's own changes wait in
// Changes until then.
struct DirectoryListing {
  std::string Names;  // until indexed: the names as read, each ended by a NUL, in no order
  int LookUps = 0;    // names looked up in it so far
  bool Indexed = false;
  std::unordered_map<std::string, std::vector<std::string>> ByUpperName;  // once indexed: the spellings
  std::vector<std::pair<std::string, bool>> Changes;                      // before that: (name, made)
};

// Directory listings read once and kept for the rest of the run, so that matching names ignoring
// case reads each directory at most once however many names are looked up in it. The run's own
// creations, renames and erasures are noted in them. What another program changes meanwhile is
// not seen, except that an entry found in a listing is checked on disk before it is used.
struct DirectoryListings {
  std::unordered_map<std::string, DirectoryListing> Kept;  // by absolute POSIX directory
  int Reads = 0;                                           // directories read so far
};

// Reads the names in a POSIX directory (without "." and ".."), in no order; returns an errno
// value, 0 on success.
int ReadDirectoryEntries(const std::string& directory, std::vector<std::string>& names);

// The EntryFinder of ResolveDosPath over the kept listings; a directory not kept yet is read
// first, unless the name is on disk spelled exactly so or in capitals (the lowest in byte order
// of the spellings that match, so the one a listing would give). A directory that exists but
// cannot be read finds nothing and is not kept.
bool FindListedEntry(DirectoryListings& listings, const std::string& directory, std::string_view name,
                     std::string& entry);

// Keeps `names` as the listing of `directory`, read just now.
void KeepListing(DirectoryListings& listings, const std::string& directory, const std::vector<std::string>& names);

// Notes that the entry at the absolute POSIX `path` was made, or removed, by this run.
void NoteEntryMade(DirectoryListings& listings, const std::string& path);
void NoteEntryRemoved(DirectoryListings& listings, const std::string& path);
