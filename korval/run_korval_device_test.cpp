// Pipes and devices where korval expects files: the three settings files count as missing, the
// callers log is read as it comes, and a signal during its wait ends the run with the signal's
// code, nothing reported, nothing written.
#include <gtest/gtest.h>

#include <string>

#include "korval/testing/korval_fixture.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"

namespace {

const char* const kBulletins[] = {"MODEM.BBS",   "MODEM.CLR",   "GENERAL.BBS", "GENERAL.CLR",
                                  "MESSAGE.BBS", "MESSAGE.CLR", "DOORS.BBS",   "DOORS.CLR"};

void PutPreviousBulletins(KorvalFixture& fixture) {
  for (const char* name : kBulletins) {
    fixture.Files.AddFile(std::string("/bulletins/") + name, std::string("previous ") + name + "\r\n");
  }
}

std::string Log(int lines) {
  std::string log;
  for (int i = 0; i < lines; ++i) log += "Caller Ann Lee, 14400 BPS, node 1\r\n";
  return log;
}

TEST(RunKorvalProgram, SettingsFileThatIsADeviceCountsAsMissing) {
  struct Case {
    const char* name;
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"run configuration", "/bbs/KORVAL.CFG", " \xfe Sorry... KORVAL.CFG Was Not Found"},
      {"colour scheme", "/bbs/STATCOL.CFG", " \xfe Sorry... STATCOL.CFG File Was Not Found"},
      {"node file", "/host/SFNODE.DAT", " \xfe Sorry... SFNODE.DAT Was Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture fixture;
    fixture.Files.Devices.insert(c.path);
    // A device that never gives its bytes: a read would wait and give up.
    fixture.Files.Files[c.path] = "";
    fixture.Files.WhileWaiting = [&fixture] { fixture.Console.PendingSignalExit = 143; };
    EXPECT_EQ(fixture.Run(), kDosAccessDenied);
    EXPECT_EQ(fixture.Row(1), c.message);
    ASSERT_EQ(fixture.Console.Reports.size(), 2u);
    EXPECT_EQ(fixture.Console.Reports[0], c.message);
    EXPECT_TRUE(fixture.Console.Reports[1].ends_with(": it is a device, not a file")) << fixture.Console.Reports[1];
    EXPECT_EQ(fixture.Files.OpenFiles, 0);
  }
}

TEST(RunKorvalProgram, LogFromADeviceIsReadAsItComes) {
  KorvalFixture fixture;
  fixture.Files.Files["/logs/Callers.Log"] = Log(3);
  fixture.Files.Devices.insert("/logs/Callers.Log");
  fixture.Files.ReadChunk = 40;
  EXPECT_EQ(fixture.Run(), 0);
  EXPECT_EQ(fixture.Row(8), " \xfe There Were " + std::to_string(3 * 84) + " Calculations Made!");
}

TEST(RunKorvalProgram, SignalWhileTheLogWaitsEndsTheRunWithItsCode) {
  struct Case {
    const char* name;
    int exit_code;
  };
  const Case cases[] = {{"Ctrl-Break", kExitBreak}, {"termination", 143}, {"hang-up", 129}, {"quit", 131}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture fixture;
    PutPreviousBulletins(fixture);
    fixture.Files.Files["/logs/Callers.Log"] = Log(40);
    fixture.Files.Devices.insert("/logs/Callers.Log");
    fixture.Files.ReadChunk = 700;
    int waits = 0;
    std::string progress_at_wait;
    long presents = 0;
    fixture.Files.WhileWaiting = [&] {
      ++waits;
      progress_at_wait = fixture.Row(7);
      presents = fixture.Console.Presents;
      fixture.Console.PendingSignalExit = c.exit_code;
    };
    EXPECT_EQ(fixture.Run(), c.exit_code);
    EXPECT_EQ(waits, 1);
    // What was read is on the screen while the log waits: the frame went out before the wait,
    // and not before each read of the bytes at hand.
    EXPECT_EQ(progress_at_wait, " \xfe Please Hold... Scanning Line Number: 40");
    EXPECT_EQ(presents, 1);
    EXPECT_TRUE(fixture.Console.Reports.empty());
    const bool break_shown = fixture.Row(fixture.Console.Model.Row - 1).ends_with("^C");
    EXPECT_EQ(break_shown, c.exit_code == kExitBreak);
    for (const char* name : kBulletins) {
      EXPECT_EQ(fixture.Files.Files.at(std::string("/bulletins/") + name), std::string("previous ") + name + "\r\n");
    }
    EXPECT_EQ(fixture.Files.OpenFiles, 0);
    EXPECT_EQ(fixture.Console.Finishes, 1);
    ASSERT_FALSE(fixture.Console.CursorLog.empty());
    EXPECT_EQ(fixture.Console.CursorLog.back(), CursorShape::kLines6To7);
  }
}

}  // namespace
