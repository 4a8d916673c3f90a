#include "platform/dos_path.h"

#include "platform/ascii.h"
#include "platform/dos_error.h"
#include "platform/environment.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDriveLetter(std::string_view path) {
  char letter = path.empty() ? '\0' : AsciiUpper(path[0]);
  return path.size() >= 2 && path[1] == ':' && letter >= 'A' && letter <= 'Z';
}

// A drive root without its trailing slashes ("/" stays "/").
std::string TrimRoot(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

bool LiesInside(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// The root of the innermost drive that holds `current`, or "" outside every drive.
std::string DriveRootHolding(const std::string& current, const DriveMap& drives) {
  std::string best;
  for (const std::string& mapped : drives.Roots) {
    if (mapped.empty()) continue;
    std::string root = TrimRoot(mapped);
    if (LiesInside(current, root) && root.size() > best.size()) best = root;
  }
  return best;
}

std::string JoinName(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

const std::string* MatchDirectoryEntry(const std::vector<std::string>& names, std::string_view name) {
  const std::string* best = nullptr;
  for (const std::string& entry : names) {
    if (entry == name) return &entry;
    if (EqualIgnoringAsciiCase(entry, name) && (best == nullptr || entry < *best)) best = &entry;
  }
  return best;
}

DriveMap DriveMapFromEnvironment(Environment& environment) {
  DriveMap drives;
  for (int letter = 0; letter < 26; ++letter) {
    std::string name = "KORVAL_DRIVE_";
    name += static_cast<char>('A' + letter);
    if (std::optional<std::string> root = environment.Variable(name); root && !root->empty()) {
      drives.Roots[static_cast<size_t>(letter)] = TrimRoot(*root);
    }
  }
  return drives;
}

ResolvedPath ResolveDosPath(std::string_view dos_path, const std::string& current, const DriveMap& drives,
                            const EntryProbe& exists, const EntryFinder& find) {
  ResolvedPath resolved;
  // A DOS name ends at its first NUL, and so does a POSIX one: the file meant is not the one reached.
  if (dos_path.find('\0') != std::string_view::npos) {
    resolved.Error = kDosPathNotFound;
    return resolved;
  }
  std::string_view rest = dos_path;
  std::string path;
  // ".." stops at this directory: the root of the drive the path lies on, else the POSIX root.
  std::string floor;

  if (HasDriveLetter(rest)) {
    const std::string& mapped = drives.Roots[static_cast<size_t>(AsciiUpper(rest[0]) - 'A')];
    if (mapped.empty()) {
      resolved.Error = kDosInvalidDrive;
      return resolved;
    }
    floor = TrimRoot(mapped);
    rest.remove_prefix(2);
    // DOS keeps a current directory per drive; this platform has one, so another drive's is its root.
    path = (rest.empty() || !IsSeparator(rest[0])) && LiesInside(current, floor) ? current : floor;
  } else if (!rest.empty() && rest[0] == '/') {
    floor = "/";
    path = "/";
  } else if (!rest.empty() && rest[0] == '\\') {
    floor = DriveRootHolding(current, drives);
    if (floor.empty()) floor = "/";
    path = floor;
  } else {
    floor = DriveRootHolding(current, drives);
    if (floor.empty()) floor = "/";
    path = current;
  }

  while (!rest.empty()) {
    size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view name = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (name.empty()) continue;

    bool dots = name == "." || name == "..";
    std::string spelled = JoinName(path, name);
    // An entry spelled exactly so wins over any other case, and its directory exists.
    if (!dots && exists(spelled)) {
      path = std::move(spelled);
      continue;
    }
    // Every directory on the way must exist, whatever the name that follows it.
    std::string entry;
    if (!find(path, dots ? std::string_view() : name, entry)) {
      resolved.Error = kDosPathNotFound;
      return resolved;
    }
    if (name == ".") continue;
    if (name == "..") {
      if (path != floor) path = ParentOf(path);
      continue;
    }
    // A name that matches nothing is kept as spelled: a new file gets that name, and a missing
    // directory is caught when the next name is looked up in it.
    path = entry.empty() ? std::move(spelled) : JoinName(path, entry);
  }
  resolved.Path = path;
  return resolved;
}

ResolvedPath ResolveDosPath(std::string_view dos_path, const std::string& current, const DriveMap& drives,
                            const DirectoryLister& list) {
  auto find = [&list](const std::string& directory, std::string_view name, std::string& entry) {
    std::vector<std::string> names;
    if (!list(directory, names)) return false;
    const std::string* match = name.empty() ? nullptr : MatchDirectoryEntry(names, name);
    entry = match != nullptr ? *match : std::string();
    return true;
  };
  return ResolveDosPath(
      dos_path, current, drives, [](const std::string&) { return false; }, find);
}

std::string SpelledPath(std::string_view dos_path, const std::string& resolved) {
  if (HasDriveLetter(dos_path)) dos_path.remove_prefix(2);
  size_t start = dos_path.size();
  while (start > 0 && !IsSeparator(dos_path[start - 1])) --start;
  std::string_view name = dos_path.substr(start);
  if (name.empty() || name == "." || name == ".." || resolved == "/") return resolved;
  return JoinName(ParentOf(resolved), name);
}

std::string SpelledDirectory(std::string_view dos_path) {
  const size_t separator = dos_path.find_last_of("\\/");
  if (separator != std::string_view::npos) return std::string(dos_path.substr(0, separator + 1));
  if (HasDriveLetter(dos_path)) return std::string(dos_path.substr(0, 2));
  return ".";
}

bool IsNameDosCannotMake(std::string_view dos_path) {
  size_t start = dos_path.find_last_of("\\/");
  if (start == std::string_view::npos)
    start = HasDriveLetter(dos_path) ? 2 : 0;
  else
    ++start;
  const std::string_view name = dos_path.substr(start);
  return name.starts_with('.') && name != "." && name != "..";
}
