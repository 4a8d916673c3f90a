#include "platform/posix/posix_directory_listings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_path.h"

namespace {

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool EntryExists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// The directory and the last name of an absolute path.
std::pair<std::string, std::string_view> SplitPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), std::string_view(path)};
  return {slash == 0 ? std::string("/") : path.substr(0, slash), std::string_view(path).substr(slash + 1)};
}

std::string Joined(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The kept listing of `directory`, read now when it is not kept (or `reread`); nullptr when the
// directory cannot be read, and `exists` then tells whether it is a directory all the same.
const std::vector<std::string>* Listing(DirectoryListings& listings, const std::string& directory, bool reread,
                                        bool& exists) {
  auto it = listings.Names.find(directory);
  if (it != listings.Names.end() && !reread) return &it->second;
  std::vector<std::string> names;
  ++listings.Reads;
  int error = ReadDirectoryEntries(directory, names);
  if (error != 0) {
    if (it != listings.Names.end()) listings.Names.erase(it);
    exists = error == EACCES && IsDirectory(directory);
    return nullptr;
  }
  exists = true;
  std::vector<std::string>& kept = listings.Names[directory];
  kept = std::move(names);
  return &kept;
}

}  // namespace

int ReadDirectoryEntries(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return errno;
  int error = 0;
  for (;;) {
    errno = 0;
    dirent* entry = readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(listing);
  return error;
}

bool FindListedEntry(DirectoryListings& listings, const std::string& directory, std::string_view name,
                     std::string& entry) {
  entry.clear();
  for (bool reread : {false, true}) {
    bool exists = false;
    const std::vector<std::string>* names = Listing(listings, directory, reread, exists);
    if (names == nullptr) return exists;
    const std::string* match = name.empty() ? nullptr : MatchDirectoryEntry(*names, name);
    if (match == nullptr) return true;
    // Another program may have renamed or erased it since the directory was read.
    if (EntryExists(Joined(directory, *match))) {
      entry = *match;
      return true;
    }
  }
  return true;
}

void KeepListing(DirectoryListings& listings, const std::string& directory, std::vector<std::string> names) {
  listings.Names[directory] = std::move(names);
}

void NoteEntryMade(DirectoryListings& listings, const std::string& path) {
  auto [directory, name] = SplitPath(path);
  auto it = listings.Names.find(directory);
  if (it == listings.Names.end()) return;
  if (std::find(it->second.begin(), it->second.end(), name) == it->second.end()) it->second.emplace_back(name);
}

void NoteEntryRemoved(DirectoryListings& listings, const std::string& path) {
  auto [directory, name] = SplitPath(path);
  auto it = listings.Names.find(directory);
  if (it == listings.Names.end()) return;
  std::vector<std::string>& names = it->second;
  auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return;
  if (found + 1 != names.end()) *found = std::move(names.back());
  names.pop_back();
}
