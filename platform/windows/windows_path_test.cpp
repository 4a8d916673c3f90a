#include "platform/windows/windows_path.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/windows_text.h"

namespace {

// Drive C: is a DOS box's folder, E: a whole real drive given to itself; the others are real.
WindowsDriveRoots BoxDrives() {
  WindowsDriveRoots drives;
  drives.Roots['C' - 'A'] = L"D:\\DOSBOX\\C";
  drives.Roots['E' - 'A'] = L"E:";
  return drives;
}

TEST(ResolveWindowsPath, MappedDrivesWorkAsOnLinuxTheRestIsLeftToWindows) {
  struct Case {
    const char* name;
    std::string path;
    const wchar_t* current;
    std::wstring resolved;
    int real_drive;
  };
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
  const WindowsPath resolved = ResolveWindowsPath(std::string("C:\\SF\0X", 7), L"D:\\DOSBOX\\C", BoxDrives());
  EXPECT_EQ(resolved.Error, 3);
}

TEST(DosCurrentDirectory, ComesBackThroughResolveWindowsPath) {
  struct Case {
    const char* name;
    const wchar_t* current;
    const wchar_t* dos;
  };
  const Case cases[] = {
      {"inside the mapped drive", L"D:\\DOSBOX\\C\\KORVAL", L"C:\\KORVAL"},
      {"its root", L"D:\\DOSBOX\\C", L"C:\\"},
      {"spelled in another case", L"d:\\dosbox\\c\\Korval", L"C:\\Korval"},
      {"a folder whose name only begins like it", L"D:\\DOSBOX\\CX", L"D:\\DOSBOX\\CX"},
      {"a real drive whose letter is mapped elsewhere", L"C:\\Users\\sysop", L"\\\\?\\C:\\Users\\sysop"},
      {"a real drive", L"F:\\WORK", L"F:\\WORK"},
      {"a name beyond code page 437", L"F:\\\u0141\u00F3d\u017A", L"F:\\\u0141\u00F3d\u017A"},
  };
  const WindowsDriveRoots drives = BoxDrives();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring dos = DosCurrentDirectory(c.current, drives);
    EXPECT_EQ(dos, c.dos);
    // What CurrentDirectory hands out, UTF-8, resolves to the directory from anywhere.
    const WindowsPath back = ResolveWindowsPath(Utf8FromWide(dos), L"F:\\ELSEWHERE", drives);
    EXPECT_EQ(back.Error, 0);
    EXPECT_EQ(CompareStringOrdinal(back.Path.c_str(), -1, c.current, -1, TRUE), CSTR_EQUAL) << Utf8FromWide(back.Path);
  }
}

}  // namespace
