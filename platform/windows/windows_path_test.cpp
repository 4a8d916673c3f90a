/*
 * Runs ResolveWindowsPath over one fixed set of drives and compares error, path and real drive.
 * The current directory is a plain argument, so the cases can switch between a place inside the
 * mapped folder and one outside without changing that of the process. No file or directory named
 * here has to exist.
 */
#include "platform/windows/windows_path.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/windows_text.h"

namespace {

// Drive C: is a DOS box's folder, E: a whole real drive given to itself; the others are real.
WindowsDriveRoots BoxDrives() {
  // The roots are set directly, in the form WindowsDriveRootsFrom gives: no trailing separator, so
  // E: is held as "E:".
  WindowsDriveRoots drives;
  drives.Roots['C' - 'A'] = L"D:\\DOSBOX\\C";
  drives.Roots['E' - 'A'] = L"E:";
  return drives;
}

// Many cases come in pairs that differ in `current` alone. C:STATCOL.CFG gains KORVAL from inside
// the folder and lands in its root from outside. real_drive is -1 except for the unmapped letter
// Q, index 16, whose path keeps its form apart from the upper-case letter.
TEST(ResolveWindowsPath, MappedDrivesWorkAsOnLinuxTheRestIsLeftToWindows) {
  struct Case {
    const char* name;
    std::string path;
    const wchar_t* current;
    std::wstring resolved;
    int real_drive;
  };
  // One name below the root of C:, so a single ".." reaches the root and further ones have no
  // effect.
  const wchar_t* in_box = L"D:\\DOSBOX\\C\\KORVAL";
  const wchar_t* outside = L"F:\\WORK";
  const Case cases[] = {
      {"a full path on the mapped drive", "C:\\SF\\LOGS\\Callers.Log", in_box, L"D:\\DOSBOX\\C\\SF\\LOGS\\Callers.Log",
       -1},
      {"slashes and dots", "c:/sf/./logs/", in_box, L"D:\\DOSBOX\\C\\sf\\logs", -1},
      {"the drive's root", "C:\\", in_box, L"D:\\DOSBOX\\C", -1},
      {"the drive alone inside it: the current directory", "C:", in_box, L"D:\\DOSBOX\\C\\KORVAL", -1},
      {"the drive alone from outside: its root", "C:", outside, L"D:\\DOSBOX\\C", -1},
      {"drive-relative inside it", "C:STATCOL.CFG", in_box, L"D:\\DOSBOX\\C\\KORVAL\\STATCOL.CFG", -1},
      {"drive-relative from outside", "C:STATCOL.CFG", outside, L"D:\\DOSBOX\\C\\STATCOL.CFG", -1},
      {"never above the drive's folder", "C:\\..\\..\\WINDOWS\\win.ini", in_box, L"D:\\DOSBOX\\C\\WINDOWS\\win.ini",
       -1},
      {"relative, never above it", "..\\..\\..\\x", in_box, L"D:\\DOSBOX\\C\\x", -1},
      {"relative inside it", "STATCOL.CFG", in_box, L"D:\\DOSBOX\\C\\KORVAL\\STATCOL.CFG", -1},
      {"rooted inside it: the drive's root", "\\SF\\SFNODE.DAT", in_box, L"D:\\DOSBOX\\C\\SF\\SFNODE.DAT", -1},
      {"rooted outside every mapped drive", "\\SF\\SFNODE.DAT", outside, L"\\SF\\SFNODE.DAT", -1},
      {"relative outside every mapped drive", "..\\STATCOL.CFG", outside, L"..\\STATCOL.CFG", -1},
      {"a whole drive given to itself", "E:\\BBS", outside, L"E:\\BBS", -1},
      {"that drive's root", "E:\\", outside, L"E:\\", -1},
      {"a real drive", "Q:\\SF", in_box, L"Q:\\SF", 'Q' - 'A'},
      {"a real drive in lower case", "q:sf", in_box, L"Q:sf", 'Q' - 'A'},
      {"a network path", "\\\\server\\share\\x", in_box, L"\\\\server\\share\\x", -1},
      {"a Windows path no mapping touches", "\\\\?\\C:\\Users\\x", in_box, L"C:\\Users\\x", -1},
      {"code page 437 bytes", "C:\\B\x81RO", in_box, L"D:\\DOSBOX\\C\\B\u00FCRO", -1},
  };
  const WindowsDriveRoots drives = BoxDrives();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowsPath resolved = ResolveWindowsPath(c.path, c.current, drives);
    EXPECT_EQ(resolved.Error, 0);
    EXPECT_EQ(resolved.Path, c.resolved);
    EXPECT_EQ(resolved.RealDrive, c.real_drive);
  }
}

TEST(ResolveWindowsPath, NulByteNamesNoFile) {
  // The length 7 is given because a string built from the bare literal would end before the NUL
  // and lose what this test is about.
  const WindowsPath resolved = ResolveWindowsPath(std::string("C:\\SF\0X", 7), L"D:\\DOSBOX\\C", BoxDrives());
  EXPECT_EQ(resolved.Error, 3);
}

}  // namespace
