#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/dos_path.h"

// On Windows the DOS drive letters are real: "C:\SF" is the Windows path C:\SF. A drive given a
// directory by KORVAL_DRIVE_<L> (a DOS box whose C: is a folder on the PC) stands for that
// directory instead, as on Linux. Held without a trailing "\"; "" for a real drive.
struct WindowsDriveRoots {
  std::array<std::wstring, 26> Roots;
};

// The roots of the drive map (UTF-8, as the environment gave them), each made a full path.
WindowsDriveRoots WindowsDriveRootsFrom(const DriveMap& drives);

struct WindowsPath {
  int Error = 0;       // DOS error number: 3 for a path holding a NUL byte
  std::wstring Path;   // what the Windows calls are given
  int RealDrive = -1;  // 0 to 25: the path names that real drive by its letter (it may not exist)
};

// Turns a DOS path (bytes as platform/windows/windows_text.h reads them) into the Windows path it
// names, with `current` the Windows current directory. On a mapped drive the path works as on
// Linux: "X:\..." lies below the drive's directory, "X:name" and a relative path below the current
// directory if that lies on the drive, a leading "\" is the root of the mapped drive the current
// directory lies on, and ".." never climbs above the drive's directory. Every other path is left
// to Windows: real drives, names beside the current directory, "\\server\share" paths; "\\?\"
// before a path marks a Windows path that no mapping touches.
WindowsPath ResolveWindowsPath(std::string_view dos_path, std::wstring_view current, const WindowsDriveRoots& drives);
