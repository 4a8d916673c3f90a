/*
 * Checks how DOS and POSIX spellings become paths on disk, against a directory tree held in a map
 * instead of real directories. ListTree serves the form of ResolveDosPath that lists directories,
 * TreeLookup the form that asks for an exact spelling first and searches a directory otherwise.
 * One table runs through both forms and must give the same answers; a second one pins down which
 * searches the latter form makes. The remaining tests cover NUL bytes, the helpers that keep the
 * caller's spelling, and drive roots read from environment variables.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/dos_error.h"
#include "platform/memory/memory_environment.h"

namespace {

// Directories and the names in them; a name that is no key here is a file.
const std::map<std::string, std::vector<std::string>> kTree = {
    {"/", {"home", "srv"}},
    {"/home", {"sysop"}},
    {"/home/sysop", {}},
    {"/srv", {"dosc", "dosd"}},
    {"/srv/dosc", {"BBS", "CASE", "Case", "bbs.txt"}},
    {"/srv/dosc/BBS", {"Logs", "SFNODE.DAT"}},
    {"/srv/dosc/BBS/Logs", {"CALLERS.LOG"}},
    {"/srv/dosc/CASE", {}},
    {"/srv/dosc/Case", {}},
    {"/srv/dosd", {"DATA"}},
    {"/srv/dosd/DATA", {}},
};

// False means that the directory cannot be listed, which holds for a file such as
// /srv/dosc/bbs.txt as well as for a missing name; `names` is then left untouched. An empty
// directory is a success with no names.
bool ListTree(const std::string& directory, std::vector<std::string>& names) {
  auto it = kTree.find(directory);
  if (it == kTree.end()) return false;
  names = it->second;
  return true;
}

// Whether kTree holds the entry, spelled exactly so.
bool InTree(const std::string& path) {
  if (path == "/" || kTree.count(path) != 0) return true;
  size_t slash = path.rfind('/');
  // A file is no key, so it is looked for among its parent's names. For a path directly under the
  // root, such as "/HOME", the part before the slash is empty and matches no key, hence the "/" in
  // its place.
  auto it = kTree.find(slash == 0 ? "/" : path.substr(0, slash));
  if (it == kTree.end()) return false;
  return std::find(it->second.begin(), it->second.end(), path.substr(slash + 1)) != it->second.end();
}

// The two ways of looking at kTree that ResolveDosPath takes, counting the directories searched.
struct TreeLookup {
  std::vector<std::string> Searched;
  EntryProbe Exists = InTree;
  // The lambda keeps the address of this object, so a copied TreeLookup would go on recording into
  // the original's `Searched`, and the object must outlive each call that is given `Find`.
  EntryFinder Find = [this](const std::string& directory, std::string_view name, std::string& entry) {
    // Recorded before the lookup, so a search that fails counts too. An empty name leaves the
    // directory with a trailing blank, as in "/srv/dosc/BBS ".
    Searched.push_back(directory + " " + std::string(name));
    std::vector<std::string> names;
    if (!ListTree(directory, names)) return false;
    // An empty name asks only whether the directory can be listed. The two outcomes stay apart:
    // false for a missing directory, true with an empty `entry` for a name that is not in it.
    const std::string* match = name.empty() ? nullptr : MatchDirectoryEntry(names, name);
    entry = match != nullptr ? *match : "";
    return true;
  };
};

DriveMap TestDrives() {
  DriveMap drives;
  drives.Roots['C' - 'A'] = "/srv/dosc";
  // The trailing slash is deliberate: "d:\data" must still give "/srv/dosd/DATA" with a single
  // slash.
  drives.Roots['D' - 'A'] = "/srv/dosd/";
  return drives;
}

TEST(ResolveDosPath, Cases) {
  struct Case {
    const char* name;
    const char* dos_path;
    const char* current;
    int error;
    // Compared only when `error` is kDosOk; the failing rows leave it empty.
    const char* path;
  };
  // "C:\case" matches both CASE and Case; 'A' (65) sorts before 'a' (97), so CASE is the lowest.
  // In "C:\..\..\BBS" both steps up stay at /srv/dosc, whereas the POSIX path "/srv/dosc/.." does
  // reach /srv.
  const Case cases[] = {
      {"drive letter and names as on disk", "C:\\BBS\\SFNODE.DAT", "/home/sysop", kDosOk, "/srv/dosc/BBS/SFNODE.DAT"},
      {"lower-case drive letter and names", "c:\\bbs\\sfnode.dat", "/home/sysop", kDosOk, "/srv/dosc/BBS/SFNODE.DAT"},
      {"slashes and backslashes mixed", "C:/bbs\\logs/callers.log", "/", kDosOk, "/srv/dosc/BBS/Logs/CALLERS.LOG"},
      {"drive root given with a trailing slash", "d:\\data", "/", kDosOk, "/srv/dosd/DATA"},
      {"unmapped drive", "E:\\BBS", "/", kDosInvalidDrive, ""},
      {"unmapped drive alone, lower case", "e:", "/srv/dosc", kDosInvalidDrive, ""},
      {"drive alone from outside it is its root", "C:", "/home/sysop", kDosOk, "/srv/dosc"},
      {"drive alone from inside it keeps the directory", "c:", "/srv/dosc/BBS", kDosOk, "/srv/dosc/BBS"},
      {"drive and relative name from inside it", "C:logs", "/srv/dosc/BBS", kDosOk, "/srv/dosc/BBS/Logs"},
      {"drive and relative name from another drive", "C:bbs", "/srv/dosd/DATA", kDosOk, "/srv/dosc/BBS"},
      {"drive and root from inside it", "C:\\", "/srv/dosc/BBS", kDosOk, "/srv/dosc"},
      {"exact spelling preferred", "C:\\Case", "/", kDosOk, "/srv/dosc/Case"},
      {"exact spelling preferred, upper", "C:\\CASE", "/", kDosOk, "/srv/dosc/CASE"},
      {"several case matches take the lowest", "C:\\case", "/", kDosOk, "/srv/dosc/CASE"},
      {"new last name kept as spelled", "C:\\bbs\\New.Txt", "/", kDosOk, "/srv/dosc/BBS/New.Txt"},
      {"missing directory on the way", "C:\\NOPE\\SFNODE.DAT", "/", kDosPathNotFound, ""},
      {"file standing on the way", "C:\\bbs.txt\\X", "/", kDosPathNotFound, ""},
      {"missing directory before ..", "C:\\NOPE\\..\\BBS", "/", kDosPathNotFound, ""},
      {"missing last directory kept as spelled", "C:\\BBS\\Nope\\", "/", kDosOk, "/srv/dosc/BBS/Nope"},
      {"trailing separator", "C:\\BBS\\LOGS\\", "/", kDosOk, "/srv/dosc/BBS/Logs"},
      {"doubled separators", "C:\\\\BBS//\\LOGS", "/", kDosOk, "/srv/dosc/BBS/Logs"},
      {"dot and dot dot", "C:\\BBS\\.\\LOGS\\..\\SFNODE.DAT", "/", kDosOk, "/srv/dosc/BBS/SFNODE.DAT"},
      {"dot dot stops at the drive root", "C:\\..\\..\\BBS", "/", kDosOk, "/srv/dosc/BBS"},
      {"relative dot dot stops at the drive root", "..\\..\\..", "/srv/dosc/BBS/Logs", kDosOk, "/srv/dosc"},
      {"relative dot dot outside every drive", "../..", "/home/sysop", kDosOk, "/"},
      {"relative name", "logs\\callers.log", "/srv/dosc/BBS", kDosOk, "/srv/dosc/BBS/Logs/CALLERS.LOG"},
      {"leading backslash inside a drive", "\\bbs", "/srv/dosc/BBS/Logs", kDosOk, "/srv/dosc/BBS"},
      {"leading backslash in another drive", "\\DATA", "/srv/dosd", kDosOk, "/srv/dosd/DATA"},
      {"leading backslash outside every drive", "\\HOME", "/home/sysop", kDosOk, "/home"},
      {"leading slash is the POSIX root", "/home/SYSOP", "/srv/dosc/BBS", kDosOk, "/home/sysop"},
      {"POSIX dot dot may leave a drive", "/srv/dosc/..", "/srv/dosc/BBS", kDosOk, "/srv"},
      {"POSIX path as on disk", "/srv/dosc/BBS/Logs/CALLERS.LOG", "/", kDosOk, "/srv/dosc/BBS/Logs/CALLERS.LOG"},
      {"empty path is the current directory", "", "/srv/dosc/BBS", kDosOk, "/srv/dosc/BBS"},
  };
  DriveMap drives = TestDrives();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeLookup lookup;
    // Both forms are called before the first comparison, with the same input, so a row cannot pass
    // by agreeing with only one of them.
    for (const ResolvedPath& resolved : {ResolveDosPath(c.dos_path, c.current, drives, ListTree),
                                         ResolveDosPath(c.dos_path, c.current, drives, lookup.Exists, lookup.Find)}) {
      EXPECT_EQ(resolved.Error, c.error);
      if (c.error == kDosOk) {
        EXPECT_EQ(resolved.Path, c.path);
      }
    }
  }
}

TEST(ResolveDosPath, DirectoriesSearchedOnlyForNamesNotSpelledAsOnDisk) {
  struct Case {
    const char* name;
    const char* dos_path;
    const char* path;
    // Compared in order and in full, so a superfluous or repeated search fails the row just as a
    // missing one does.
    std::vector<std::string> searched;  // directory, then the name looked for in it
  };
  // In "C:\bbs\LOGS\CALLERS.LOG", "bbs" is not on disk as spelled, so /srv/dosc is searched and
  // gives BBS; "LOGS" is then searched for in /srv/dosc/BBS, and CALLERS.LOG is found as spelled
  // without a third search.
  const std::vector<Case> cases = {
      {"every name as on disk", "C:\\BBS\\Logs\\CALLERS.LOG", "/srv/dosc/BBS/Logs/CALLERS.LOG", {}},
      {"exact spelling wins over another case, unsearched", "C:\\Case", "/srv/dosc/Case", {}},
      {"exact upper case wins too", "C:\\CASE", "/srv/dosc/CASE", {}},
      {"another case searches its directory",
       "C:\\bbs\\LOGS\\CALLERS.LOG",
       "/srv/dosc/BBS/Logs/CALLERS.LOG",
       {"/srv/dosc bbs", "/srv/dosc/BBS LOGS"}},
      {"several other cases take the lowest", "C:\\case", "/srv/dosc/CASE", {"/srv/dosc case"}},
      {"new name searched for once", "C:\\BBS\\New.Txt", "/srv/dosc/BBS/New.Txt", {"/srv/dosc/BBS New.Txt"}},
      {"dot dot asks that the directory exists", "C:\\BBS\\..\\BBS", "/srv/dosc/BBS", {"/srv/dosc/BBS "}},
  };
  DriveMap drives = TestDrives();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeLookup lookup;
    ResolvedPath resolved = ResolveDosPath(c.dos_path, "/", drives, lookup.Exists, lookup.Find);
    EXPECT_EQ(resolved.Error, kDosOk);
    EXPECT_EQ(resolved.Path, c.path);
    EXPECT_EQ(lookup.Searched, c.searched);
  }
}

TEST(ResolveDosPath, NulByteNamesNoPath) {
  using namespace std::string_literals;
  DriveMap drives = TestDrives();
  // The `s` suffix keeps the bytes after the NUL, which a plain literal would lose on conversion
  // to a string. In the last name the part before the NUL is an existing file, so a resolver that
  // stopped there would wrongly succeed.
  for (std::string dos_path : {"C:\\BBS\\MOD\0EM.BBS"s, "C:\\BBS\0"s, "\0"s, "C:\\BBS\\SFNODE.DAT\0.korval-tmp"s}) {
    // The four sizes differ, so the size identifies the failing name without printing its NUL.
    SCOPED_TRACE(dos_path.size());
    EXPECT_EQ(ResolveDosPath(dos_path, "/", drives, ListTree).Error, kDosPathNotFound);
  }
}

TEST(SpelledPath, Cases) {
  struct Case {
    const char* name;
    const char* dos_path;
    // Passed in ready-made and not looked up: /srv/dosc/MODEM.BBS is not in kTree.
    const char* resolved;
    const char* spelled;
  };
  // The directory comes from `resolved` and the last name from `dos_path`. A path ending in a
  // separator, in ".." or in the drive alone has no last name to put back, so `resolved` comes
  // through unchanged.
  const Case cases[] = {
      {"last name respelled", "C:\\BBS\\sfnode.dat", "/srv/dosc/BBS/SFNODE.DAT", "/srv/dosc/BBS/sfnode.dat"},
      {"name right after the drive", "c:Modem.Bbs", "/srv/dosc/MODEM.BBS", "/srv/dosc/Modem.Bbs"},
      {"bare name", "modem.bbs", "/home/MODEM.BBS", "/home/modem.bbs"},
      {"trailing separator keeps the path", "C:\\BBS\\", "/srv/dosc/BBS", "/srv/dosc/BBS"},
      {"dot dot keeps the path", "C:\\BBS\\..", "/srv/dosc", "/srv/dosc"},
      {"drive alone keeps the path", "C:", "/srv/dosc", "/srv/dosc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpelledPath(c.dos_path, c.resolved), c.spelled);
  }
}

TEST(SpelledDirectory, Cases) {
  struct Case {
    const char* name;
    const char* dos_path;
    const char* directory;
  };
  // The separator stays, so a file name can be appended directly. "c:" gets none, because "c:\"
  // would mean the drive's root instead of a path relative to the drive, and a bare name gives "."
  // rather than an empty string.
  const Case cases[] = {
      {"backslashes", "C:\\SF\\BULLETIN\\DOORS.CLR", "C:\\SF\\BULLETIN\\"},
      {"the last of mixed separators", "C:\\SF/www/stats.json", "C:\\SF/www/"},
      {"the root", "\\ALL.CLR", "\\"},
      {"a name right after the drive", "c:Modem.Bbs", "c:"},
      {"a bare name", "STATCOL.CFG", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpelledDirectory(c.dos_path), c.directory);
  }
}

TEST(DriveMapFromEnvironment, ReadsEveryLetterIgnoringNameCase) {
  MemoryEnvironment environment;
  // Trailing slashes are dropped from "/srv/dosc//" but "/" is kept, since an empty root is what a
  // letter without a variable has. The empty value for D therefore reads like no variable at all,
  // and the name without a letter must map nothing.
  environment.Variables = {
      {"KORVAL_DRIVE_A", "/floppy"}, {"korval_drive_c", "/srv/dosc//"}, {"KORVAL_DRIVE_D", ""},
      {"KORVAL_DRIVE_Z", "/"},       {"KORVAL_DRIVE", "/nothing"},
  };
  DriveMap drives = DriveMapFromEnvironment(environment);
  EXPECT_EQ(drives.Roots[0], "/floppy");
  EXPECT_EQ(drives.Roots[1], "");
  EXPECT_EQ(drives.Roots[2], "/srv/dosc");
  EXPECT_EQ(drives.Roots[3], "");
  EXPECT_EQ(drives.Roots[25], "/");
  // Covers E (4) to Y (24); with the five checks above, all 26 letters are accounted for, so a
  // root stored under a wrong letter shows up.
  for (size_t letter = 4; letter < 25; ++letter) EXPECT_EQ(drives.Roots[letter], "") << letter;
}

}  // namespace
