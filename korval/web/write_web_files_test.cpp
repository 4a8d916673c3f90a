#include "korval/web/write_web_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/callers_log_generator.h"
#include "korval/scan/keyword_table.h"
#include "korval/scan/scan_callers_log.h"
#include "korval/testing/json_reader.h"
#include "korval/testing/korval_fixture.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"
#include "platform/temporary_name.h"

namespace {

const char* const kBulletinFiles[] = {"MODEM.BBS",   "MODEM.CLR",   "GENERAL.BBS", "GENERAL.CLR",
                                      "MESSAGE.BBS", "MESSAGE.CLR", "DOORS.BBS",   "DOORS.CLR"};

std::string GeneratedLog(int lines) {
  CallersLogGenerator generator = MakeCallersLogGenerator(2026);
  std::string log;
  for (int i = 0; i < lines; ++i) AppendCallersLogLine(generator, log);
  return log;
}

// The fixture with previous bulletins in place, so that a test sees whether they were replaced.
struct WebRun : KorvalFixture {
  WebRun() {
    Files.Files["/logs/Callers.Log"] = GeneratedLog(3000);
    for (const char* name : kBulletinFiles) Files.AddFile(std::string("/bulletins/") + name, "previous\r\n");
  }
  bool BulletinsWritten() const {
    for (const char* name : kBulletinFiles) {
      auto it = Files.Files.find(std::string("/bulletins/") + name);
      if (it == Files.Files.end() || it->second == "previous\r\n") return false;
    }
    return true;
  }
  bool TemporaryFileLeft() const {
    for (const auto& [path, content] : Files.Files) {
      if (IsTemporaryPath(path)) return true;
    }
    return false;
  }
  // The number of the first such operation on `path` from operation `from` on; -1 for none.
  long FirstEvent(FileOperation operation, const std::string& path, long from = 0) const {
    for (size_t i = static_cast<size_t>(from); i < Files.Events.size(); ++i) {
      if (Files.Events[i].Operation == operation && Files.Events[i].Path == path) return static_cast<long>(i);
    }
    return -1;
  }
};

TEST(WriteWebFiles, NewDirectoryGetsThePageAndTheFiguresAfterTheBulletins) {
  WebRun run;
  run.Environment.Arguments = {"--web", "/www"};
  ASSERT_EQ(run.Run(), 0);
  EXPECT_TRUE(run.Console.Reports.empty());
  EXPECT_TRUE(run.BulletinsWritten());
  EXPECT_FALSE(run.TemporaryFileLeft());
  EXPECT_TRUE(run.Files.Directories.count("/www") != 0);
  ASSERT_EQ(run.Files.Files.count("/www/index.html"), 1u);
  ASSERT_EQ(run.Files.Files.count("/www/stats.json"), 1u);
  EXPECT_TRUE(run.Files.Files.at("/www/index.html").starts_with("<!DOCTYPE html>"));
  EXPECT_TRUE(run.Files.Unfinished.empty());
  EXPECT_TRUE(run.Files.Locked.empty());

  // Made after the last bulletin, locked before its first file, written after the bulletins.
  const long made = run.FirstEvent(FileOperation::kMakeDirectory, "/www");
  const long locked = run.FirstEvent(FileOperation::kLock, "/www", made);
  ASSERT_GE(made, 0);
  EXPECT_GT(locked, made);
  long last_bulletin = -1;
  long first_web = -1;
  for (size_t i = 0; i < run.Files.Events.size(); ++i) {
    const FileEvent& event = run.Files.Events[i];
    if (event.Operation != FileOperation::kRename) continue;
    if (event.Target.starts_with("/bulletins/")) last_bulletin = static_cast<long>(i);
    if (event.Target.starts_with("/www/") && first_web < 0) first_web = static_cast<long>(i);
  }
  EXPECT_GT(made, last_bulletin);
  EXPECT_GT(first_web, locked);

  // The notice below the bulletin notices, and the run ends on row 12 as ever.
  EXPECT_EQ(run.Row(9), " \xfe Creating ASCII Bulletin..... (DONE!)");
  EXPECT_EQ(run.Row(10), " \xfe Creating ANSI Bulletin...... (DONE!)");
  EXPECT_EQ(run.Row(11), " \xfe Creating Web Page........... (DONE!)");
  EXPECT_EQ(kWebNotice.size(), 38u);
  EXPECT_EQ(CellAt(run.Console.Model, 2, 11).Colour, kLightCyan);
  EXPECT_EQ(run.Console.Model.Row, 12);
}

TEST(WriteWebFiles, FiguresAreTheScanOfTheSameLog) {
  WebRun run;
  run.Environment.Arguments = {"/A", "ALL", "--web", "/bulletins"};
  ASSERT_EQ(run.Run(), 0);
  StatTable expected;
  {
    KorvalFixture scan;
    scan.Files.Files["/logs/Callers.Log"] = run.Files.Files.at("/logs/Callers.Log");
    NodeInfo node;
    node.LogDirectory = "/logs/";
    RunConfig append;
    append.AppendMode = true;
    ASSERT_EQ(StopCode([&] { ScanCallersLog(scan.Console, scan.Files, append, node, expected, kNoSilenceBound); }),
              kNoStop);
    PickBusiestDoor(expected);
  }
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ReadJson(run.Files.Files.at("/bulletins/stats.json"), json, error)) << error;
  EXPECT_EQ(json.Find("lines")->Number, 3000);
  EXPECT_EQ(json.Find("lines")->Number, expected.LineCount);
  const JsonValue* keywords = json.Find("keywords");
  ASSERT_EQ(keywords->Members.size(), static_cast<size_t>(kKeywordCount));
  int nonzero = 0;
  for (int k = 1; k <= kKeywordCount; ++k) {
    const JsonValue* count = keywords->Find(kKeywordTable[static_cast<size_t>(k - 1)]);
    ASSERT_NE(count, nullptr) << kKeywordTable[static_cast<size_t>(k - 1)];
    EXPECT_EQ(count->Number, expected.Counts[static_cast<size_t>(k)]) << kKeywordTable[static_cast<size_t>(k - 1)];
    nonzero += count->Number != 0;
  }
  EXPECT_GT(nonzero, 60);
  EXPECT_EQ(json.Find("cd_rom_requests")->Number, expected.CdRomRequests);
  EXPECT_EQ(json.Find("door_total")->Number, expected.DoorTotal);
  ASSERT_NE(expected.BusiestDoor, '\0');
  EXPECT_EQ(json.Find("busiest_door")->Text, std::string(1, expected.BusiestDoor));
  EXPECT_TRUE(json.Find("append_run")->Bool);
  // The combined bulletin is there beside them, the work files gone.
  EXPECT_EQ(run.Files.Files.count("/bulletins/ALL.CLR"), 1u);
  EXPECT_EQ(run.Files.Files.count("/bulletins/Temp1.CLR"), 0u);
  EXPECT_EQ(run.Files.Files.count("/bulletins/index.html"), 1u);
}

TEST(WriteWebFiles, FailuresKeepTheBulletinsAndEndWithTheError) {
  struct Case {
    const char* name;
    const char* directory;
    void (*arrange)(WebRun&);
    int exit_code;
    const char* report;
    bool old_page_kept;
  };
  const Case cases[] = {
      {"a file in the directory's place", "/www", [](WebRun& r) { r.Files.AddFile("/www", "a file"); },
       kDosAccessDenied, "I/O error 5 (access denied) making /www", false},
      {"the directory above is missing", "/srv/www", [](WebRun&) {}, kDosPathNotFound,
       "I/O error 3 (path not found) making /srv/www", false},
      {"a directory that refuses changes", "/www",
       [](WebRun& r) {
         r.Files.AddFile("/www/index.html", "old page");
         r.Files.ReadOnly.insert("/www");
       },
       kDosAccessDenied, "I/O error 5 (access denied) creating /www/index.html", true},
      {"a full disk", "/www/",
       [](WebRun& r) {
         r.Files.AddFile("/www/index.html", "old page");
         // Room for the bulletins, not for the page as well.
         WebRun probe;
         probe.Files.AddFile("/www/index.html", "old page");
         EXPECT_EQ(probe.Run(), 0);
         size_t used = 0;
         for (const auto& [path, content] : probe.Files.Files) used += content.size();
         r.Files.DiskCapacity = used + 1000;
       },
       kDosDiskWrite, "I/O error 101 (disk write error) writing /www/index.html", true},
      {"the page's rename fails", "/www",
       [](WebRun& r) {
         r.Files.AddFile("/www/index.html", "old page");
         // Counted from a run without the failure: the first rename into /www.
         WebRun probe;
         probe.Environment.Arguments = {"--web", "/www"};
         probe.Files.AddFile("/www/index.html", "old page");
         EXPECT_EQ(probe.Run(), 0);
         for (size_t i = 0; i < probe.Files.Events.size(); ++i) {
           if (probe.Files.Events[i].Operation == FileOperation::kRename &&
               probe.Files.Events[i].Target == "/www/index.html") {
             r.Files.FailOperationNumber = static_cast<long>(i + 1);
             break;
           }
         }
         r.Files.FailError = kDosHardwareFailure;
       },
       kDosHardwareFailure, "I/O error 162 (hardware failure) replacing /www/index.html", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebRun run;
    c.arrange(run);
    run.Environment.Arguments = {"--web", c.directory};
    EXPECT_EQ(run.Run(), c.exit_code);
    ASSERT_EQ(run.Console.Reports.size(), 1u);
    EXPECT_EQ(run.Console.Reports[0], c.report);
    EXPECT_TRUE(run.BulletinsWritten());
    EXPECT_FALSE(run.TemporaryFileLeft());
    EXPECT_EQ(run.Files.Files.count("/www/stats.json"), 0u);
    if (c.old_page_kept) {
      EXPECT_EQ(run.Files.Files.at("/www/index.html"), "old page");
    }
    EXPECT_EQ(run.Console.CursorLog.back(), CursorShape::kLines6To7);
    EXPECT_TRUE(run.Files.Locked.empty());
  }
}

TEST(WriteWebFiles, ExistingDirectoryIsLockedWithTheBulletinDirectories) {
  WebRun run;
  run.Files.AddDirectory("/www");
  run.Files.AddFile("/www/index.html", "old page");
  run.Files.AddFile("/www/~KVLEFT1.TMP", "a killed run's page");
  run.Files.Unfinished.insert("/www");
  run.Environment.Arguments = {"--web", "/www"};
  ASSERT_EQ(run.Run(), 0);
  const long locked = run.FirstEvent(FileOperation::kLock, "/www");
  const long log_opened = run.FirstEvent(FileOperation::kOpen, "/logs/Callers.Log");
  ASSERT_GE(locked, 0);
  EXPECT_LT(locked, log_opened);
  EXPECT_EQ(run.FirstEvent(FileOperation::kMakeDirectory, "/www"), -1);
  EXPECT_NE(run.Files.Files.at("/www/index.html"), "old page");
  EXPECT_EQ(run.Files.Files.count("/www/~KVLEFT1.TMP"), 0u);  // the killed run's leftover swept
  EXPECT_TRUE(run.Files.Unfinished.empty());
}

TEST(WebFilePath, JoinsWithOneSeparator) {
  struct Case {
    const char* directory;
    const char* path;
  };
  const Case cases[] = {
      {"/www", "/www/index.html"},
      {"/www/", "/www/index.html"},
      {"/www//", "/www/index.html"},
      {"/", "/index.html"},
      {"C:\\WWW\\", "C:\\WWW\\index.html"},
      {"C:\\", "C:\\index.html"},
      {"C:", "C:index.html"},
      {"www", "www/index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    EXPECT_EQ(WebFilePath(WebDirectoryPath(c.directory), "index.html"), c.path);
  }
}

}  // namespace
