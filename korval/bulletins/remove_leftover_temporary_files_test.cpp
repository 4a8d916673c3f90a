#include "korval/bulletins/remove_leftover_temporary_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "korval/testing/bulletin_disk_fixture.h"
#include "platform/dos_error.h"

namespace {

std::optional<int> Remove(BulletinDisk& d) {
  return StopCode([&] { RemoveLeftoverTemporaryFiles(d.Display, d.Disk, d.State.Config, d.State.Node); });
}

TEST(DosDirectoryOf, KeepsEverythingUpToTheLastSeparator) {
  struct Case {
    const char* path;
    const char* directory;
  };
  for (Case c : {Case{"C:\\BBS\\BULL\\MODEM.BBS", "C:\\BBS\\BULL\\"}, Case{"C:\\BBS/BULL/MODEM.BBS", "C:\\BBS/BULL/"},
                 Case{"C:\\MODEM.BBS", "C:\\"}, Case{"C:MODEM.BBS", "C:"}, Case{"MODEM.BBS", ""}, Case{"", ""},
                 Case{"..\\MODEM.BBS", "..\\"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DosDirectoryOf(c.path), c.directory);
  }
}

TEST(RemoveLeftoverTemporaryFiles, ErasesOnlyTemporaryBulletinFiles) {
  BulletinDisk d;
  const std::vector<std::string> leftovers = {"MODEM.BBS.korval-tmp", "GENERAL.CLR.korval-tmp",
                                              "OLDNAME.bbs.KORVAL-TMP", "Temp3.BBS.korval-tmp",
                                              "COMBINED.CLR.korval-tmp"};
  // clang-format off
  const std::vector<std::string> kept = {"MODEM.BBS", "GENERAL.CLR", "Temp1.BBS", "STATCOL.CFG.korval-tmp",
                                         "NOTES.TXT.korval-tmp", "MODEM.BBS.korval-tmp.bak", "MODEM.korval-tmp"};
  // clang-format on
  for (const std::string& name : leftovers) d.Put(name, "half a bulletin");
  for (const std::string& name : kept) d.Put(name, "kept");
  ASSERT_EQ(Remove(d), kNoStop);
  for (const std::string& name : leftovers) EXPECT_FALSE(d.Has(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(d.Has(name)) << name;
  EXPECT_EQ(d.Display.Reports.size(), 0u);
}

TEST(RemoveLeftoverTemporaryFiles, LooksInEveryDirectoryABulletinLandsIn) {
  struct Case {
    const char* name;
    const char* bulletin_directory;
    const char* modem_name;
    const char* combined_name;         // "" for a normal run
    std::vector<std::string> cleaned;  // POSIX paths of leftovers that must go
  };
  // clang-format off
  const Case cases[] = {
      {"directory text without its separator: the names start in the directory above", "C:\\BBS\\BULL",
       "MODEM", "", {"/c/BBS/BULLMODEM.BBS.korval-tmp"}},
      {"a configured name holding a directory", kFixtureBulletinDirectory, "SUB\\MODEM", "",
       {"/c/BBS/BULL/SUB/MODEM.CLR.korval-tmp", "/c/BBS/BULL/X.BBS.korval-tmp"}},
      {"the empty directory text is the current directory", "", "MODEM", "",
       {"/c/KORVAL/MODEM.BBS.korval-tmp"}},
      {"a drive alone", "C:", "MODEM", "", {"/c/KORVAL/MODEM.BBS.korval-tmp"}},
      {"an append run's combined name in a directory of its own", kFixtureBulletinDirectory, "", "..\\ALL",
       {"/c/BBS/ALL.BBS.korval-tmp", "/c/BBS/BULL/Temp1.BBS.korval-tmp"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.State.Node.BulletinDirectory = c.bulletin_directory;
    d.State.Config.ModemBulletin = c.modem_name;
    if (*c.combined_name)
      d.State = [&] {
        RunState append = FixtureAppendRunState(c.combined_name);
        append.Node.BulletinDirectory = c.bulletin_directory;
        return append;
      }();
    d.Disk.AddDirectory("/c/BBS/BULL/SUB");
    for (const std::string& path : c.cleaned) d.Disk.AddFile(path, "half");
    d.Disk.AddFile("/c/OTHER/MODEM.BBS.korval-tmp", "not a directory of this run");
    ASSERT_EQ(Remove(d), kNoStop);
    for (const std::string& path : c.cleaned) EXPECT_EQ(d.Disk.Files.count(path), 0u) << path;
    EXPECT_EQ(d.Disk.Files.count("/c/OTHER/MODEM.BBS.korval-tmp"), 1u);
  }
}

TEST(RemoveLeftoverTemporaryFiles, Failures) {
  struct Case {
    const char* name;
    const char* bulletin_directory;
    bool fail_listing;
    bool read_only_leftover;
    std::optional<int> exit_code;
    const char* report;
  };
  const Case cases[] = {
      {"a missing directory is left to the first bulletin", "C:\\NOPE\\", false, false, kNoStop, ""},
      {"an unknown drive is left to the first bulletin", "Q:\\BULL\\", false, false, kNoStop, ""},
      {"a failing listing stops the run", kFixtureBulletinDirectory, true, false, kDosHardwareFailure,
       "I/O error 162 (hardware failure) listing C:\\BBS\\BULL\\"},
      {"a leftover that cannot be erased stops the run", kFixtureBulletinDirectory, false, true, kDosAccessDenied,
       "I/O error 5 (access denied) erasing C:\\BBS\\BULL\\MODEM.BBS.korval-tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.State.Node.BulletinDirectory = c.bulletin_directory;
    d.Put("MODEM.BBS.korval-tmp", "half");
    if (c.read_only_leftover) d.Disk.ReadOnly.insert(BulletinDisk::PathOf("MODEM.BBS.korval-tmp"));
    if (c.fail_listing) {
      d.Disk.FailOperationNumber = 1;
      d.Disk.FailError = kDosHardwareFailure;
    }
    EXPECT_EQ(Remove(d), c.exit_code);
    if (*c.report) {
      ASSERT_EQ(d.Display.Reports.size(), 1u);
      EXPECT_EQ(d.Display.Reports[0], c.report);
    } else {
      EXPECT_TRUE(d.Display.Reports.empty());
    }
  }
}

}  // namespace
