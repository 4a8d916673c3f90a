/*
 * Maps DOS paths to Windows paths, with chosen drive letters standing for directories.
 * WindowsDriveRootsFrom prepares the 26 roots, and ResolveWindowsPath then sorts a path by its
 * start: verbatim, network, drive letter, or none. For a mapped drive it splits the path into
 * names, applies the dots to that list and joins the result to the root, so ".." cannot leave the
 * directory. The work is on text: the file system is not asked whether a path exists.
 */
#include "platform/windows/windows_path.h"

#include <windows.h>

#include <vector>

#include "platform/dos_error.h"
#include "platform/windows/windows_text.h"

namespace {

constexpr std::wstring_view kVerbatimPrefix = L"\\\\?\\";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Gives 0 to 25 in either case, -1 for any other character, so that the result can index the
// roots.
int DriveIndex(wchar_t letter) {
  if (letter >= L'a' && letter <= L'z') return letter - L'a';
  if (letter >= L'A' && letter <= L'Z') return letter - L'A';
  return -1;
}

// The drive a path names with "X:" at its start, -1 for none.
int DriveOf(std::wstring_view path) { return path.size() >= 2 && path[1] == L':' ? DriveIndex(path[0]) : -1; }

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// Whether `path` is `root` or lies below it; Windows compares names ignoring case.
bool LiesIn(std::wstring_view path, std::wstring_view root) {
  // An empty root stands for a drive without a mapping; without this test it would match as a
  // prefix of every path.
  if (root.empty() || path.size() < root.size()) return false;
  if (CompareStringOrdinal(path.data(), static_cast<int>(root.size()), root.data(), static_cast<int>(root.size()),
                           TRUE) != CSTR_EQUAL) {
    return false;
  }
  // A shared prefix is not enough: D:\DOSBOX\CAT begins with D:\DOSBOX\C, but an "A" follows where
  // a separator must.
  return path.size() == root.size() || IsSeparator(path[root.size()]);
}

// The mapped drive whose directory holds `path`, the longest first; -1 for none.
int MappedDriveHolding(std::wstring_view path, const WindowsDriveRoots& drives) {
  int found = -1;
  for (int drive = 0; drive < 26; ++drive) {
    const std::wstring& root = drives.Roots[static_cast<size_t>(drive)];
    // Roots may be nested, and the longest is the nearest. At equal length the lower letter stays.
    if (LiesIn(path, root) && (found < 0 || root.size() > drives.Roots[static_cast<size_t>(found)].size())) {
      found = drive;
    }
  }
  return found;
}

// Adds the names of `path` to those already there, so ".." can also take away a name from an
// earlier call. Doubled or trailing separators yield empty names, which are dropped.
void AppendNames(std::vector<std::wstring>& names, std::wstring_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::wstring_view name = path.substr(start, end - start);
    if (name == L"..") {
      // Never above the drive's directory.
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != L".") {
      names.emplace_back(name);
    }
    start = end + 1;
  }
}

// With root "E:", the name BBS gives E:\BBS and an empty list gives E:\.
std::wstring JoinBelow(const std::wstring& root, const std::vector<std::wstring>& names) {
  std::wstring path = root;
  for (const std::wstring& name : names) path += L"\\" + name;
  // "C:" alone would name the current directory of drive C, not its root.
  if (names.empty() && !path.empty() && path.back() == L':') path += L"\\";
  return path;
}

// `path` (below the root, separators and dots as typed) under a mapped drive's directory, starting
// from `from` (a Windows path inside the root) or from the root itself.
std::wstring BelowRoot(const std::wstring& root, std::wstring_view from, std::wstring_view path) {
  std::vector<std::wstring> names;
  // `from` must lie in the root, as the cut goes by length: D:\DOSBOX\C\KORVAL leaves \KORVAL, and
  // so the name KORVAL.
  if (!from.empty()) AppendNames(names, from.substr(root.size()));
  AppendNames(names, path);
  return JoinBelow(root, names);
}

}  // namespace

WindowsDriveRoots WindowsDriveRootsFrom(const DriveMap& drives) {
  WindowsDriveRoots roots;
  for (size_t drive = 0; drive < 26; ++drive) {
    if (drives.Roots[drive].empty()) continue;
    const std::wstring given = WideFromUtf8(drives.Roots[drive]);
    std::wstring full(32768, L'\0');
    const DWORD length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // GetFullPathNameW returns 0 on failure and the size it needs when the buffer is too small.
    // Both leave `full` empty, and the text as given is used instead.
    full.resize(length > 0 && length < full.size() ? length : 0);
    if (full.empty()) full = given;
    while (full.size() > 1 && IsSeparator(full.back())) full.pop_back();
    roots.Roots[drive] = full;
  }
  return roots;
}

WindowsPath ResolveWindowsPath(std::string_view dos_path, std::wstring_view current, const WindowsDriveRoots& drives) {
  // Windows calls end a string at the NUL and would act on a shorter name.
  if (dos_path.find('\0') != std::string_view::npos) return WindowsPath{kDosPathNotFound, L"", -1};
  std::wstring path = WidePath(dos_path);
  // Must come before the network test, since this prefix begins with two separators as well.
  if (path.starts_with(kVerbatimPrefix)) return WindowsPath{kDosOk, path.substr(kVerbatimPrefix.size()), -1};
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return WindowsPath{kDosOk, path, -1};

  if (const int drive = DriveOf(path); drive >= 0) {
    const std::wstring& root = drives.Roots[static_cast<size_t>(drive)];
    if (root.empty()) {
      // Only the letter changes: "q:sf" becomes "Q:sf", still relative to that drive's current
      // directory, with RealDrive 16.
      path[0] = UpperAscii(path[0]);
      return WindowsPath{kDosOk, path, drive};
    }
    const std::wstring_view rest = std::wstring_view(path).substr(2);
    // "C:name" starts from the current directory if that lies on the drive, else from the root, as
    // does "C:\name".
    const bool from_current = (rest.empty() || !IsSeparator(rest[0])) && LiesIn(current, root);
    return WindowsPath{kDosOk, BelowRoot(root, from_current ? current : std::wstring_view(), rest), -1};
  }

  // No letter is given, so the current directory decides which mapping applies, if any.
  const int holding = MappedDriveHolding(current, drives);
  if (holding < 0) return WindowsPath{kDosOk, path, -1};
  const std::wstring& root = drives.Roots[static_cast<size_t>(holding)];
  const bool rooted = !path.empty() && IsSeparator(path[0]);
  return WindowsPath{kDosOk, BelowRoot(root, rooted ? std::wstring_view() : current, path), -1};
}
