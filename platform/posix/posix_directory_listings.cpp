#include "platform/posix/posix_directory_listings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/ascii.h"

namespace {

// Large enough that a directory of 100,000 short names takes a handful of calls.
constexpr size_t kEntriesBufferSize = 1 << 20;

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

void AddToIndex(DirectoryListing& listing, std::string_view name) {
  std::vector<std::string>& spellings = listing.ByUpperName[AsciiUpperCopy(name)];
  if (std::find(spellings.begin(), spellings.end(), name) == spellings.end()) spellings.emplace_back(name);
}

void RemoveFromIndex(DirectoryListing& listing, std::string_view name) {
  auto it = listing.ByUpperName.find(AsciiUpperCopy(name));
  if (it == listing.ByUpperName.end()) return;
  std::vector<std::string>& spellings = it->second;
  spellings.erase(std::remove(spellings.begin(), spellings.end(), name), spellings.end());
  if (spellings.empty()) listing.ByUpperName.erase(it);
}

void Index(DirectoryListing& listing) {
  if (listing.Indexed) return;
  const std::string_view names = listing.Names;
  for (size_t start = 0, end = 0; start < names.size(); start = end + 1) {
    end = names.find('\0', start);
    const std::string_view name = names.substr(start, end - start);
    listing.ByUpperName[AsciiUpperCopy(name)].emplace_back(name);
  }
  for (const auto& [name, made] : listing.Changes) {
    if (made) {
      AddToIndex(listing, name);
    } else {
      RemoveFromIndex(listing, name);
    }
  }
  listing.Indexed = true;
  listing.Names = {};
  listing.Changes = {};
}

// The spellings in `listing` that match `name` ignoring case, the run's changes included. The
// first look-up in a listing compares every name in one pass; from the second on the listing is
// indexed, so that a directory looked up once never costs an index.
std::vector<std::string> Spellings(DirectoryListing& listing, std::string_view name) {
  if (!listing.Indexed && ++listing.LookUps > 1) Index(listing);
  if (listing.Indexed) {
    auto found = listing.ByUpperName.find(AsciiUpperCopy(name));
    return found == listing.ByUpperName.end() ? std::vector<std::string>{} : found->second;
  }
  std::vector<std::string> spellings;
  const std::string_view names = listing.Names;
  for (size_t start = 0, end = 0; start < names.size(); start = end + 1) {
    end = names.find('\0', start);
    const std::string_view listed = names.substr(start, end - start);
    if (EqualIgnoringAsciiCase(listed, name)) spellings.emplace_back(listed);
  }
  // In the order they were made, as Index applies them.
  for (const auto& [changed, made] : listing.Changes) {
    if (!EqualIgnoringAsciiCase(changed, name)) continue;
    auto it = std::find(spellings.begin(), spellings.end(), changed);
    if (made && it == spellings.end()) spellings.push_back(changed);
    if (!made && it != spellings.end()) spellings.erase(it);
  }
  return spellings;
}

void NoteChange(DirectoryListings& listings, const std::string& path, bool made) {
  auto [directory, name] = SplitPath(path);
  auto it = listings.Kept.find(directory);
  if (it == listings.Kept.end()) return;
  DirectoryListing& listing = it->second;
  if (!listing.Indexed) {
    listing.Changes.emplace_back(std::string(name), made);
  } else if (made) {
    AddToIndex(listing, name);
  } else {
    RemoveFromIndex(listing, name);
  }
}

// Calls `take` with each name in a POSIX directory (without "." and ".."), in no order; returns an
// errno value, 0 on success. `expected` learns how many names the directory's size suggests.
int ForEachDirectoryEntry(const std::string& directory, const std::function<void(size_t)>& expected,
                          const std::function<void(std::string_view)>& take) {
  int fd = -1;
  do {
    fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  // An entry takes some 32 bytes of the directory's size on most file systems.
  struct stat status {};
  if (fstat(fd, &status) == 0 && status.st_size > 0) {
    expected(std::min<size_t>(static_cast<size_t>(status.st_size) / 32, size_t{1} << 22));
  }
  const std::unique_ptr<char[]> buffer(new char[kEntriesBufferSize]);
  int error = 0;
  for (;;) {
    const ssize_t got = getdents64(fd, buffer.get(), kEntriesBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    for (ssize_t offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + offset);
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") take(name);
      offset += entry->d_reclen;
    }
  }
  close(fd);
  return error;
}

// The listing of `directory`, read now when it is not kept (or `reread`); nullptr when the
// directory cannot be read, and `exists` then tells whether it is a directory all the same.
DirectoryListing* Listing(DirectoryListings& listings, const std::string& directory, bool reread, bool& exists) {
  auto it = listings.Kept.find(directory);
  if (it != listings.Kept.end() && !reread) return &it->second;
  ++listings.Reads;
  DirectoryListing read;
  // Straight into the kept form: no string per name.
  const int error = ForEachDirectoryEntry(
      directory, [&read](size_t names) { read.Names.reserve(names * 16); },
      [&read](std::string_view name) {
        read.Names += name;
        read.Names += '\0';
      });
  if (error != 0) {
    if (it != listings.Kept.end()) listings.Kept.erase(it);
    exists = error == EACCES && IsDirectory(directory);
    return nullptr;
  }
  exists = true;
  DirectoryListing& kept = listings.Kept[directory];
  kept = std::move(read);
  return &kept;
}

// The entry named exactly so, else the one in capitals, when either is on disk. A DOS host writes
// its names in capitals, and that spelling is the lowest in byte order of all that match ignoring
// case ('A' to 'Z' come before 'a' to 'z'), the one a listing would give: found so, the name costs
// no listing however many other files the directory holds. A directory that cannot be read is
// left to the listing, which finds nothing in it.
bool FoundWithoutListing(const std::string& directory, std::string_view name, std::string& entry) {
  const std::string upper = AsciiUpperCopy(name);
  if (upper == name) return false;
  if (faccessat(AT_FDCWD, directory.c_str(), R_OK, AT_EACCESS) != 0) return false;
  for (const std::string& spelling : {std::string(name), upper}) {
    if (EntryExists(Joined(directory, spelling))) {
      entry = spelling;
      return true;
    }
  }
  return false;
}

}  // namespace

int ReadDirectoryEntries(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  // Room for every name at once rather than in steps, each a copy of all before it; room never
  // used costs no memory.
  return ForEachDirectoryEntry(
      directory, [&names](size_t expected) { names.reserve(expected); },
      [&names](std::string_view name) { names.emplace_back(name); });
}

bool FindListedEntry(DirectoryListings& listings, const std::string& directory, std::string_view name,
                     std::string& entry) {
  entry.clear();
  if (!name.empty() && FoundWithoutListing(directory, name, entry)) return true;
  for (bool reread : {false, true}) {
    bool exists = false;
    DirectoryListing* listing = Listing(listings, directory, reread, exists);
    if (listing == nullptr) return exists;
    if (name.empty()) return true;
    const std::vector<std::string> spellings = Spellings(*listing, name);
    if (spellings.empty()) return true;
    // The spelling as given, else the lowest in byte order of those that match ignoring case.
    auto match = std::find(spellings.begin(), spellings.end(), name);
    if (match == spellings.end()) match = std::min_element(spellings.begin(), spellings.end());
    // Another program may have renamed or erased it since the directory was read.
    if (EntryExists(Joined(directory, *match))) {
      entry = *match;
      return true;
    }
  }
  return true;
}

void KeepListing(DirectoryListings& listings, const std::string& directory, const std::vector<std::string>& names) {
  DirectoryListing& kept = listings.Kept[directory];
  kept = DirectoryListing{};
  size_t size = 0;
  for (const std::string& name : names) size += name.size() + 1;
  kept.Names.reserve(size);
  for (const std::string& name : names) {
    kept.Names += name;
    kept.Names += '\0';
  }
}

void NoteEntryMade(DirectoryListings& listings, const std::string& path) { NoteChange(listings, path, true); }

void NoteEntryRemoved(DirectoryListings& listings, const std::string& path) { NoteChange(listings, path, false); }
