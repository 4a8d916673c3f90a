/*
 * Runs the whole program against an in-memory file system and checks what the web stage leaves:
 * files, order of operations, screen rows, reports and exit code. WebRun sets up a generated log
 * and old bulletins, a test adds arguments and obstacles, and Run does the rest. Files.Events
 * records operations in order, which serves both to prove an order and to aim a failure. Some
 * failures, and the rival run, are placed by an operation number counted in a probe run, so the
 * probe must be set up like the run it stands for.
 */
#include "korval/web/write_web_files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "korval/bulletins/output_directories.h"
#include "korval/scan/keyword_table.h"
#include "korval/scan/scan_callers_log.h"
#include "korval/testing/callers_log_generator.h"
#include "korval/testing/json_reader.h"
#include "korval/testing/korval_fixture.h"
#include "korval/web/history.h"
#include "korval/web/history_json.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"
#include "platform/screen.h"
#include "platform/temporary_name.h"

namespace {

const char* const kBulletinFiles[] = {"MODEM.BBS",   "MODEM.CLR",   "GENERAL.BBS", "GENERAL.CLR",
                                      "MESSAGE.BBS", "MESSAGE.CLR", "DOORS.BBS",   "DOORS.CLR"};

// The number given to the generator is fixed, so that two WebRun objects start from the same log;
// operation numbers taken from a probe run depend on that.
std::string GeneratedLog(int lines) {
  CallersLogGenerator generator = MakeCallersLogGenerator(2026);
  std::string log;
  for (int i = 0; i < lines; ++i) AppendCallersLogLine(generator, log);
  return log;
}

// The fixture with previous bulletins in place, so that a test sees whether they were replaced.
struct WebRun : KorvalFixture {
  // The old bulletins hold a marker text, by which BulletinsWritten tells a replaced file from one
  // left alone.
  WebRun() {
    Files.Files["/logs/Callers.Log"] = GeneratedLog(3000);
    for (const char* name : kBulletinFiles) Files.AddFile(std::string("/bulletins/") + name, "previous\r\n");
  }
  // One bulletin missing or still holding the marker text is enough for false. What a new bulletin
  // says is not looked at.
  bool BulletinsWritten() const {
    for (const char* name : kBulletinFiles) {
      auto it = Files.Files.find(std::string("/bulletins/") + name);
      if (it == Files.Files.end() || it->second == "previous\r\n") return false;
    }
    return true;
  }
  // Goes by the path alone, over the whole file system, so a temporary file left among the
  // bulletins counts as much as one beside the web files.
  bool TemporaryFileLeft() const {
    for (const auto& [path, content] : Files.Files) {
      if (IsTemporaryPath(path)) return true;
    }
    return false;
  }
  // The number of the first such operation on `path` from operation `from` on; -1 for none.
  long FirstEvent(FileOperation operation, const std::string& path, long from = 0) const {
    // A `from` of -1, the result for an event not found, turns into the largest size_t, so the
    // loop finds nothing and the answer is -1 again.
    for (size_t i = static_cast<size_t>(from); i < Files.Events.size(); ++i) {
      if (Files.Events[i].Operation == operation && Files.Events[i].Path == path) return static_cast<long>(i);
    }
    return -1;
  }
};

// Follows a run into a directory that does not exist yet: it has to be made late, after the
// bulletins, and still be locked before a file appears in it.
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
    // A rename is the moment a finished file takes its place, so it dates the writing. The last
    // one under /bulletins and the first one under /www are kept, and the checks below give the
    // order: last bulletin, directory made, directory locked, first web file.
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
  EXPECT_EQ(kWebNotice.Text.size(), 38u);
  // Column 2 holds the first character of the notice, as the row starts with a blank.
  EXPECT_EQ(CellAt(run.Console.Model, 2, 11).Colour, kLightCyan);
  EXPECT_EQ(run.Console.Model.Row, 12);
}

// Under a web server's document root other local users must not change the page: the directory
// and the web files made new are closed to them whatever the umask; the bulletins keep what the
// umask leaves, and a web file replaced keeps its own access.
TEST(WriteWebFiles, NewWebFilesAndTheirDirectoryAreClosedToOthers) {
  WebRun run;
  run.Files.AddDirectory("/srv");
  // This directory and its stats.json exist before the run, so neither may turn up in the set
  // below.
  run.Files.AddFile("/srv/www/stats.json", "the sysop's");
  run.Environment.Arguments = {"--web", "/www"};
  ASSERT_EQ(run.Run(), 0);
  // With this file gone the second run makes a bulletin new, and its absence from the set shows
  // that bulletins are not closed to others.
  run.Files.Files.erase("/bulletins/MODEM.BBS");
  run.Environment.Arguments = {"--web", "/srv/www"};
  ASSERT_EQ(run.Run(), 0);
  // The set gathers both runs: the directory and four files of the first, and three files of the
  // second.
  EXPECT_EQ(run.Files.ClosedToOthers,
            (std::set<std::string>{"/srv/www/history.csv", "/srv/www/history.json", "/srv/www/index.html", "/www",
                                   "/www/history.csv", "/www/history.json", "/www/index.html", "/www/stats.json"}));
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
    ASSERT_EQ(StopCode([&] {
                ScanCallersLog(scan.Console, scan.Files, scan.Clock, append, node, expected, kNoSilenceBound);
              }),
              kNoStop);
    PickBusiestDoor(expected);
  }
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ReadJson(run.Files.Files.at("/bulletins/stats.json"), json, error)) << error;
  // The literal 3000 guards against both sides being wrong in the same way, such as both having
  // read an empty log.
  EXPECT_EQ(json.Find("lines")->Number, 3000);
  EXPECT_EQ(json.Find("lines")->Number, expected.LineCount);
  const JsonValue* keywords = json.Find("keywords");
  ASSERT_EQ(keywords->Members.size(), static_cast<size_t>(kKeywordCount));
  int nonzero = 0;
  for (int k = 1; k <= kKeywordCount; ++k) {
    // Counts are used from index 1 and the keyword table from 0: k = 12 pairs Counts[12] with
    // kKeywordTable[11].
    const JsonValue* count = keywords->Find(kKeywordTable[static_cast<size_t>(k - 1)]);
    ASSERT_NE(count, nullptr) << kKeywordTable[static_cast<size_t>(k - 1)];
    EXPECT_EQ(count->Number, expected.Counts[static_cast<size_t>(k)]) << kKeywordTable[static_cast<size_t>(k - 1)];
    nonzero += count->Number != 0;
  }
  // Zeros on both sides would agree as well, so the log must have hit more than 60 keywords for
  // the comparison to mean much.
  EXPECT_GT(nonzero, 60);
  EXPECT_EQ(json.Find("cd_rom_requests")->Number, expected.CdRomRequests);
  EXPECT_EQ(json.Find("door_total")->Number, expected.DoorTotal);
  // With no door picked, the next line would expect a text of one NUL character.
  ASSERT_NE(expected.BusiestDoor, '\0');
  EXPECT_EQ(json.Find("busiest_door")->Text, std::string(1, expected.BusiestDoor));
  EXPECT_TRUE(json.Find("append_run")->Bool);
  // The combined bulletin is there beside them, the work files gone.
  EXPECT_EQ(run.Files.Files.count("/bulletins/ALL.CLR"), 1u);
  EXPECT_EQ(run.Files.Files.count("/bulletins/Temp1.CLR"), 0u);
  EXPECT_EQ(run.Files.Files.count("/bulletins/index.html"), 1u);
}

// Each case spoils the web stage at a different point and expects the same outcome: the new
// bulletins stay, the program ends with the error's number, one report names the path, and no
// temporary file or lock is left.
TEST(WriteWebFiles, FailuresKeepTheBulletinsAndEndWithTheError) {
  struct Case {
    const char* name;
    const char* directory;
    void (*arrange)(WebRun&);
    int exit_code;
    const char* report;
    // Set where the case puts an old page in place, which must then survive unchanged.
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
         // This probe has no --web, so the sum covers the old page, the log and the finished
         // bulletins. A disk with 1000 bytes more takes the bulletins but runs out within the new
         // page.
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
         // The probe needs the old page too: without it the directory would have to be made first,
         // and the operations would be numbered differently.
         probe.Files.AddFile("/www/index.html", "old page");
         EXPECT_EQ(probe.Run(), 0);
         for (size_t i = 0; i < probe.Files.Events.size(); ++i) {
           if (probe.Files.Events[i].Operation == FileOperation::kRename &&
               probe.Files.Events[i].Target == "/www/index.html") {
             // Events are indexed from 0 and operations numbered from 1, so the event at index 41
             // is operation 42.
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
    // The page is the first web file written, so a failure on it or on the directory stops the run
    // before stats.json is begun.
    EXPECT_EQ(run.Files.Files.count("/www/stats.json"), 0u);
    if (c.old_page_kept) {
      EXPECT_EQ(run.Files.Files.at("/www/index.html"), "old page");
    }
    EXPECT_EQ(run.Console.CursorLog.back(), CursorShape::kLines6To7);
    EXPECT_TRUE(run.Files.Locked.empty());
  }
}

// An existing web directory is locked before the log is opened, unlike a missing one, which is
// made and locked after the bulletins.
TEST(WriteWebFiles, ExistingDirectoryIsLockedWithTheBulletinDirectories) {
  WebRun run;
  run.Files.AddDirectory("/www");
  run.Files.AddFile("/www/index.html", "old page");
  run.Files.AddFile("/www/~KVLEFT1.TMP", "a killed run's page");
  // Together with the temporary file above, this is the state a killed run leaves; the new run has
  // to sweep the file and clear the mark.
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

// The history a run left, read back strictly.
History HistoryOf(const WebRun& run, const std::string& path = "/www/history.json") {
  // A missing file makes at() throw. A history that does not parse is reported with its problem,
  // and the test goes on with whatever was read.
  History history;
  HistoryProblem problem;
  EXPECT_TRUE(ReadHistoryJson(run.Files.Files.at(path), history, problem)) << HistoryProblemText(problem);
  return history;
}

// Runs twice over a growing log in one fixture, so that the second run finds the history the first
// one wrote.
TEST(WriteWebFiles, EachRunAddsItsRunToTheHistory) {
  WebRun run;
  run.Environment.Arguments = {"--web", "/www"};
  ASSERT_EQ(run.Run(), 0);
  History history = HistoryOf(run);
  ASSERT_EQ(history.Runs.size(), 1u);
  EXPECT_EQ(history.Runs[0].LogLines, 3000);
  EXPECT_EQ(IsoTime(history.Runs[0].Time), "1996-03-05T04:15:00+01:00");
  // The first run has no earlier one to compare with, so the figures carry null here.
  EXPECT_FALSE(history.Runs[0].SinceLastRun.has_value());
  EXPECT_NE(run.Files.Files.at("/www/stats.json").find("\"since_last_run\": null"), std::string::npos);
  EXPECT_NE(run.Files.Files.at("/www/index.html").find("korval has seen 1 night of this board so far"),
            std::string::npos);
  EXPECT_TRUE(run.Files.Files.at("/www/history.csv").starts_with("\"record\",\"when\""));
  // Written after the page and the figures, the history before its table.
  std::vector<std::string> renamed;
  // Collected before the second run, as the events of both would pile up in the one list.
  for (const FileEvent& event : run.Files.Events) {
    if (event.Operation == FileOperation::kRename && event.Target.starts_with("/www/")) renamed.push_back(event.Target);
  }
  EXPECT_EQ(renamed,
            (std::vector<std::string>{"/www/index.html", "/www/stats.json", "/www/history.json", "/www/history.csv"}));

  // The next night: the log has grown by 40 lines, and the run is told what they hold.
  CallersLogGenerator more = MakeCallersLogGenerator(7);
  // The lines are appended to the log already scanned, so its first 3000 stay as they were and the
  // second run sees growth by 40, not a new log.
  for (int i = 0; i < 40; ++i) AppendCallersLogLine(more, run.Files.Files["/logs/Callers.Log"]);
  run.Clock.Date = CalendarDate{1996, 3, 6};
  ASSERT_EQ(run.Run(), 0);
  history = HistoryOf(run);
  ASSERT_EQ(history.Runs.size(), 2u);
  ASSERT_TRUE(history.Runs[1].SinceLastRun.has_value());
  EXPECT_FALSE(history.Runs[1].NewLog);
  EXPECT_EQ(history.Runs[1].SinceLastRun->Lines, 40);
  JsonValue stats;
  std::string error;
  ASSERT_TRUE(ReadJson(run.Files.Files.at("/www/stats.json"), stats, error)) << error;
  EXPECT_EQ(stats.Find("since_last_run")->Find("lines")->Number, 40);
  EXPECT_EQ(stats.Find("generated")->Text, "1996-03-06T04:15:00+01:00");
  for (int k = 1; k <= kKeywordCount; ++k) {
    const std::string_view keyword = kKeywordTable[static_cast<size_t>(k - 1)];
    // What is new is the difference of two totals over the log: a keyword counted 50 times on the
    // first night and 53 on the second must show 3.
    EXPECT_EQ(stats.Find("since_last_run")->Find("keywords")->Find(keyword)->Number,
              history.Runs[1].LogCounts[static_cast<size_t>(k)] - history.Runs[0].LogCounts[static_cast<size_t>(k)])
        << keyword;
  }
  EXPECT_NE(run.Files.Files.at("/www/index.html").find("<h2 id=\"history\">The board over time</h2>"),
            std::string::npos);
  EXPECT_NE(run.Files.Files.at("/www/index.html").find("Calls per night"), std::string::npos);
}

TEST(WriteWebFiles, RunWithoutWebWritesNothingNew) {
  WebRun run;
  // The old bulletins are already in this copy, so replacing them does not count as something new.
  const auto before = run.Files.Files;
  ASSERT_EQ(run.Run(), 0);
  for (const auto& [path, content] : run.Files.Files) {
    EXPECT_TRUE(before.count(path) != 0) << path << " is new";
  }
  EXPECT_TRUE(run.BulletinsWritten());
}

// A history that cannot be read must not cost the night's page: page and figures are written
// without it, history.json and history.csv stay as they were, and the exit code and report tell of
// it. The cases cover broken content first, then a path that is not opened as a plain file.
TEST(WriteWebFiles, AHistoryThatCannotBeReadIsKeptAndTold) {
  // A real history from a run of its own, so the cut and the edited case spoil a text that would
  // otherwise be read.
  const std::string good = [] {
    WebRun first;
    first.Environment.Arguments = {"--web", "/www"};
    EXPECT_EQ(first.Run(), 0);
    return first.Files.Files.at("/www/history.json");
  }();
  struct Case {
    const char* name;
    std::string content;  // of history.json
    void (*arrange)(WebRun&);
    int exit_code;
    // Compared with the beginning of the report, since the case cut short leaves the column open.
    std::string report;
  };
  const auto none = [](WebRun&) {};
  const Case cases[] = {
      {"not JSON", "not a history\n", none, kDosInvalidData,
       "I/O error 13 (invalid data) reading /www/history.json: line 1, column 1: expected a value; kept as it is"},
      {"another schema", "{\"schema\": 9, \"program\": \"korval\"}\n", none, kDosInvalidData,
       "I/O error 13 (invalid data) reading /www/history.json: line 1, column 12: schema: version 9, where this "
       "korval reads version 1; kept as it is"},
      {"cut short", good.substr(0, good.size() - 40), none, kDosInvalidData,
       "I/O error 13 (invalid data) reading /www/history.json: line 7, column "},
      {"hand-edited into nonsense",
       [&] {
         std::string edited = good;
         // Both texts are 16 characters long, so nothing after them moves and the value is the one
         // thing wrong.
         edited.replace(edited.find("\"kind\": \"normal\""), 16, "\"kind\": \"weekly\"");
         return edited;
       }(),
       none, kDosInvalidData,
       "I/O error 13 (invalid data) reading /www/history.json: line 7, column 51: runs[0].kind: expected normal or "
       "append; kept as it is"},
      {"a directory", "",
       [](WebRun& r) {
         // The loop below puts a file at this path before it calls arrange, so the file must go
         // before a directory can take its place.
         r.Files.Files.erase("/www/history.json");
         r.Files.AddDirectory("/www/history.json");
       },
       kDosAccessDenied, "I/O error 5 (access denied) opening /www/history.json: it is a directory, not a file"},
      {"a device", "", [](WebRun& r) { r.Files.Devices.insert("/www/history.json"); }, kDosAccessDenied,
       "I/O error 5 (access denied) opening /www/history.json: it is a device, not a file"},
      {"a link another user could change", "",
       [](WebRun& r) {
         r.Files.Files.erase("/www/history.json");
         r.Files.AddFile("/etc/shadow", "root:x:0:0");
         r.Files.Links["/www/history.json"] = "/etc/shadow";
         r.Files.Foreign.insert("/www/history.json");
       },
       kDosAccessDenied,
       "I/O error 5 (access denied) opening /www/history.json: the link history.json could be changed by another "
       "user, so it is not followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebRun run;
    run.Environment.Arguments = {"--web", "/www"};
    run.Files.AddFile("/www/history.json", c.content);
    run.Files.AddFile("/www/history.csv", "old table");
    c.arrange(run);
    // Taken after arrange, so it holds the state the run really meets.
    const auto before = run.Files.Files;
    const auto before_links = run.Files.Links;
    EXPECT_EQ(run.Run(), c.exit_code);
    ASSERT_EQ(run.Console.Reports.size(), 1u);
    EXPECT_TRUE(run.Console.Reports[0].starts_with(c.report)) << run.Console.Reports[0];
    EXPECT_EQ(run.Row(11), " \xfe Creating Web Page...... (NO HISTORY)");
    EXPECT_EQ(run.Row(12), ShortenedToRow(run.Console.Reports[0]));
    EXPECT_EQ(kWebNoticeWithoutHistory.Text.size(), 38u);
    // The history and its table as they were, byte for byte; the rest written without them.
    for (const std::string path : {"/www/history.json", "/www/history.csv", "/etc/shadow"}) {
      // The counts must agree first, so a path absent before the run has to be absent after it;
      // contents are compared where there was a file.
      EXPECT_EQ(run.Files.Files.count(path), before.count(path)) << path;
      if (before.count(path) != 0) {
        EXPECT_EQ(run.Files.Files.at(path), before.at(path)) << path;
      }
    }
    EXPECT_EQ(run.Files.Links, before_links);
    EXPECT_TRUE(run.BulletinsWritten());
    EXPECT_TRUE(run.Files.Files.at("/www/index.html").ends_with("</html>\n"));
    EXPECT_EQ(run.Files.Files.at("/www/index.html").find("The board over time"), std::string::npos);
    EXPECT_NE(run.Files.Files.at("/www/stats.json").find("\"since_last_run\": null"), std::string::npos);
    EXPECT_FALSE(run.TemporaryFileLeft());
    // WriteWebFiles returns this failure instead of stopping on it, so the stage is finished, with
    // its lock and mark gone, before the run ends with the error.
    EXPECT_TRUE(run.Files.Locked.empty());
    EXPECT_TRUE(run.Files.Unfinished.empty());
  }
}

// Lets a second run fail in three ways while it writes history.json and checks that the first
// run's history is still whole. That holds because the new text goes to a temporary file and takes
// the old one's place by a rename.
TEST(WriteWebFiles, AFailedHistoryWriteKeepsTheOldHistoryWhole) {
  struct Case {
    const char* name;
    FileOperation operation;  // the first of these on the history's temporary file fails
    int error;
    const char* report;
  };
  const Case cases[] = {
      {"a full disk", FileOperation::kWrite, kDosDiskWrite,
       "I/O error 101 (disk write error) writing /www/history.json"},
      {"the rename fails", FileOperation::kRename, kDosHardwareFailure,
       "I/O error 162 (hardware failure) replacing /www/history.json"},
      {"the flush fails", FileOperation::kClose, kDosDiskWrite,
       "I/O error 101 (disk write error) closing /www/history.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A night's run before, then the same two runs again with the failure.
    WebRun probe;
    probe.Environment.Arguments = {"--web", "/www"};
    ASSERT_EQ(probe.Run(), 0);
    // Operation numbers go on from one run to the next, so the first run's count is the base for
    // those of the second.
    const long start = probe.Files.Operations;
    const size_t first_event = probe.Files.Events.size();
    ASSERT_EQ(probe.Run(), 0);
    long failing = 0;
    bool in_history = false;
    for (size_t i = first_event; i < probe.Files.Events.size() && failing == 0; ++i) {
      const FileEvent& event = probe.Files.Events[i];
      // A create starts the next output file, so the flag holds from the history's temporary file
      // until another create. Writes, closes and renames of the files before it are passed over.
      if (event.Operation == FileOperation::kCreate) in_history = event.Target == "/www/history.json";
      // With 500 operations in the first run, the event 40 places after the second run's first one
      // is operation 500 + 40 + 1 = 541.
      if (in_history && event.Operation == c.operation) failing = start + static_cast<long>(i - first_event) + 1;
    }
    ASSERT_GT(failing, 0);
    WebRun run;
    run.Environment.Arguments = {"--web", "/www"};
    ASSERT_EQ(run.Run(), 0);
    const std::string old_history = run.Files.Files.at("/www/history.json");
    run.Files.FailOperationNumber = failing;
    run.Files.FailError = c.error;
    EXPECT_EQ(run.Run(), c.error);
    ASSERT_EQ(run.Console.Reports.size(), 1u);
    EXPECT_EQ(run.Console.Reports[0], c.report);
    EXPECT_EQ(run.Files.Files.at("/www/history.json"), old_history);
    EXPECT_FALSE(run.TemporaryFileLeft());
  }
}

// Plays the other program through two hooks: BeforeOperation takes the directory as the run looks
// for it, and WhileLockWaits gives it back or not.
TEST(WriteWebFiles, ADirectoryAnotherRunMadeMeanwhileIsWaitedForBeforeTheHistory) {
  // Where the run finds /www missing, another run makes it and holds its lock.
  long listing = 0;
  {
    WebRun probe;
    probe.Environment.Arguments = {"--web", "/www"};
    ASSERT_EQ(probe.Run(), 0);
    // One more than the event's index is its operation number; an event not found gives -1 + 1 = 0
    // and fails the check below.
    listing = probe.FirstEvent(FileOperation::kList, "/www") + 1;
    ASSERT_GT(listing, 0);
  }
  for (bool released : {true, false}) {
    SCOPED_TRACE(released ? "the other run ends during the wait" : "the other run holds it past the wait");
    WebRun run;
    run.Environment.Arguments = {"--web", "/www"};
    run.Files.BeforeOperation = [&](long operation) {
      if (operation != listing) return;
      run.Files.AddDirectory("/www");
      run.Files.Locked.insert("/www");
    };
    run.Files.WhileLockWaits = [&] {
      if (released) run.Files.Locked.erase("/www");
    };
    // Set in both cases: where the hook has released the lock the run gets the directory,
    // otherwise the wait ends without it.
    run.Files.LockWaitRunsOut = true;
    // The wait is said, and held past it no web file is written: the run ends as a lock wait does,
    // the bulletins written.
    EXPECT_EQ(run.Run(), released ? 0 : kDosSharingViolation);
    // The list holds one wait of the default length, so the run may not wait for the directory a
    // second time.
    EXPECT_EQ(run.Files.LockWaits, std::vector<int>{kDefaultLockWaitSeconds});
    EXPECT_TRUE(run.BulletinsWritten());
    for (const char* name : {"/www/index.html", "/www/stats.json", "/www/history.json", "/www/history.csv"}) {
      EXPECT_EQ(run.Files.Files.count(name), released ? 1u : 0u) << name;
    }
    std::vector<std::string> reports = {"Waiting up to 600 seconds for /www, which another program has locked"};
    if (!released) {
      reports.emplace_back(
          "I/O error 32 (sharing violation) locking /www: another program held its lock for 600 seconds "
          "(KORVAL_LOCK_WAIT)");
    }
    EXPECT_EQ(run.Console.Reports, reports);
    EXPECT_TRUE(run.Console.Notes.empty());
    EXPECT_FALSE(run.TemporaryFileLeft());
    EXPECT_TRUE(run.Files.Unfinished.empty());
  }
}

}  // namespace
