/*
 * Works out processor counts and cgroup directories from texts the caller has already read; it
 * opens no file itself. The two limit parsers share one rounding helper and answer 0 where there
 * is no usable limit. The directory search first takes the process's cgroup paths from one text,
 * then matches them against the mounts in the other and climbs from each match to the mount point.
 * The helpers mostly pass views into those texts, while the directories returned own their
 * strings.
 */
#include "platform/posix/cgroup_cpu_limit.h"

#include <charconv>
#include <cstdint>

namespace {

// The words of `text` split at `separator`, empty ones kept.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> words;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    words.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return words;
    start = end + 1;
  }
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The whole trimmed text must be a number: "12x" stops before the end and an empty text does not
// parse. On false, number may already have been changed.
bool ParseNumber(std::string_view text, int64_t& number) {
  text = Trimmed(text);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// Adding period - 1 rounds up: 150000 over 100000 is 249999 / 100000 = 2. A quota of -1 gives 0,
// and the cap of 1 << 20 keeps the cast within int.
int ProcessorsOf(int64_t quota, int64_t period) {
  if (quota <= 0 || period <= 0) return 0;
  const int64_t processors = (quota + period - 1) / period;
  return processors > 1 << 20 ? 1 << 20 : static_cast<int>(processors);
}

// Compares whole words, so "cpuset" or "cpuacct" does not pass for "cpu".
bool HasWord(std::string_view list, std::string_view word) {
  for (std::string_view each : Split(list, ',')) {
    if (each == word) return true;
  }
  return false;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// A mountinfo path: a blank, tab, newline or backslash in it stands as a three-digit octal escape.
std::string Unescaped(std::string_view text) {
  std::string path;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash without three octal digits after it is kept as it stands. "\040" becomes 0 * 64
    // + 4 * 8 + 0 = 32, a blank.
    if (text[i] == '\\' && i + 3 < text.size() && IsOctal(text[i + 1]) && IsOctal(text[i + 2]) &&
        IsOctal(text[i + 3])) {
      path += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      path += text[i];
    }
  }
  return path;
}

// `path` below `root` (both absolute): the rest of it, "" for the root itself; false when outside.
bool PathBelow(std::string_view path, std::string_view root, std::string_view& rest) {
  // With "/" emptied, "/a" keeps its leading slash as the rest, as it would below a longer root.
  if (root == "/") root = "";
  if (path.substr(0, root.size()) != root) return false;
  rest = path.substr(root.size());
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  // A shared beginning is not enough: "/mine-too" leaves "-too" after "/mine" and is outside.
  return rest.empty() || rest[0] == '/';
}

}  // namespace

int ProcessorsOfCpuMax(std::string_view cpu_max) {
  const std::vector<std::string_view> words = Split(Trimmed(cpu_max), ' ');
  int64_t quota = 0;
  // Stands when the quota comes alone: "300000" then means 3 processors.
  int64_t period = 100000;
  if (words.empty() || words[0] == "max" || !ParseNumber(words[0], quota)) return 0;
  if (words.size() > 1 && !ParseNumber(words[1], period)) return 0;
  return ProcessorsOf(quota, period);
}

int ProcessorsOfCfsQuota(std::string_view quota, std::string_view period) {
  int64_t microseconds = 0;
  int64_t each = 0;
  if (!ParseNumber(quota, microseconds) || !ParseNumber(period, each)) return 0;
  return ProcessorsOf(microseconds, each);
}

std::vector<CgroupCpuDirectory> CgroupCpuDirectories(std::string_view proc_cgroup, std::string_view mountinfo) {
  // The process's cgroup in the unified hierarchy and in the v1 hierarchy of the cpu controller.
  std::string unified_cgroup;
  std::string cpu_cgroup;
  bool unified = false;
  bool cpu = false;
  for (std::string_view line : Split(proc_cgroup, '\n')) {
    const size_t first = line.find(':');
    // Only the first two colons divide the line, so the path may hold more of them.
    const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    if (line.substr(0, first) == "0" && controllers.empty()) {
      unified_cgroup = path;
      unified = true;
    } else if (HasWord(controllers, "cpu")) {
      cpu_cgroup = path;
      cpu = true;
    }
  }
  std::vector<CgroupCpuDirectory> directories;
  for (std::string_view line : Split(mountinfo, '\n')) {
    // id parent major:minor root mount-point options [optional fields] - type source super-options
    const std::vector<std::string_view> fields = Split(line, ' ');
    // The number of optional fields varies, so the dash is sought from index 6, just past the six
    // fixed fields.
    size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (fields.size() < 5 || dash + 3 >= fields.size()) continue;
    const std::string_view type = fields[dash + 1];
    const bool is_unified = type == "cgroup2" && unified;
    const bool is_cpu = type == "cgroup" && cpu && HasWord(fields[dash + 3], "cpu");
    if (!is_unified && !is_cpu) continue;
    const std::string root = Unescaped(fields[3]);
    const std::string mount_point = Unescaped(fields[4]);
    std::string_view rest;
    if (!PathBelow(is_unified ? unified_cgroup : cpu_cgroup, root, rest)) continue;
    // A path that climbs out with "/.." can still pass the prefix test, above all under the root
    // "/".
    if (rest.find("/..") != std::string_view::npos) continue;
    // "/batch/night" gives itself, then "/batch", then the bare mount point, pushed before the
    // break. A rest that is not empty starts with a slash, so rfind finds one.
    for (;;) {
      directories.push_back({mount_point + std::string(rest), is_unified});
      if (rest.empty()) break;
      rest = rest.substr(0, rest.rfind('/'));
    }
  }
  return directories;
}
