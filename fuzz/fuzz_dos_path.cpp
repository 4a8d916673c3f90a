// DOS path resolution: any text against a small tree, with and without drives. The result is
// absolute, normalised, and stays inside the drive's root when the path names a drive.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/memory/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path(reinterpret_cast<const char*>(data), size);
  MemoryFileSystem files;
  // The two files' directories differ only in case, so the tree holds two spellings of one DOS
  // name at each level.
  files.AddFile("/dos/c/BBS/LOGS/CALLERS.LOG", "");
  files.AddFile("/dos/c/bbs/Logs/other", "");
  files.AddDirectory("/home/sysop/Work");
  DriveMap drives;
  // C is the only drive given a root, at index 2.
  drives.Roots['C' - 'A'] = "/dos/c";
  DirectoryLister list = [&](const std::string& directory, std::vector<std::string>& names) {
    files.Drives = drives;
    return files.ListDirectory(directory, names) == kDosOk;
  };
  // One current directory lies outside the drive's root and one inside it.
  for (const std::string current : {"/home/sysop/Work", "/dos/c/BBS"}) {
    ResolvedPath resolved = ResolveDosPath(path, current, drives, list);
    if (resolved.Error != kDosOk) {
      if (resolved.Error != kDosInvalidDrive && resolved.Error != kDosPathNotFound) __builtin_trap();
      continue;
    }
    const std::string& out = resolved.Path;
    if (out.empty() || out[0] != '/') __builtin_trap();
    // The searches need a closing slash, so a dot name at the very end is checked separately.
    if (out.find("//") != std::string::npos || out.find("/./") != std::string::npos ||
        out.find("/../") != std::string::npos || out.ends_with("/..") || out.ends_with("/.")) {
      __builtin_trap();
    }
    // The size test guards path[1]. The slash in the second prefix matters: without it /dos/cx
    // would count as inside /dos/c.
    bool names_drive = size >= 2 && path[1] == ':' && (path[0] == 'c' || path[0] == 'C');
    if (names_drive && out != "/dos/c" && !out.starts_with("/dos/c/")) __builtin_trap();
  }
  return 0;
}
