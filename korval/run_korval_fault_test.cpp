#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "korval/run_korval.h"
#include "korval/testing/korval_fixture.h"
#include "korval/web/history.h"
#include "korval/web/history_json.h"
#include "platform/dos_error.h"
#include "platform/pc_colours.h"
#include "platform/run_stop.h"
#include "platform/screen.h"
#include "platform/temporary_name.h"

// Every file operation of a complete run made to fail in turn: the run must stop with that error
// (or with the fatal stop where a missing file is a tested failure), and leave every bulletin
// either as it was or complete, no temporary file, the report on the screen and the cursor back.

namespace {

const std::string kLeftover = "/bulletins/~KVLEFT0.TMP";  // from a run that was killed

struct RunKind {
  const char* name;
  std::vector<std::string> arguments;
  std::string run_config;     // KORVAL.CFG
  bool with_history = false;  // the web directory holds a history of one run before
};

const RunKind kRunKinds[] = {
    {"normal run", {}, "Y\r\nMODEM\r\nGENERAL\r\nMESSAGE\r\nDOORS\r\n"},
    {"append run", {"/A", "Bullet1"}, "Y\r\nMODEM\r\nGENERAL\r\nMESSAGE\r\nDOORS\r\n"},
    {"normal run with a placeholder", {}, "N\r\nMODEM\r\nGENERAL\r\nNONE\r\nDOORS\r\n"},
    {"normal run, web page in a new directory", {"--web", "/www"}, "Y\r\nMODEM\r\nGENERAL\r\nMESSAGE\r\nDOORS\r\n"},
    {"append run, web page beside the bulletins",
     {"/A", "Bullet1", "--web", "/bulletins/"},
     "Y\r\nMODEM\r\nGENERAL\r\nMESSAGE\r\nDOORS\r\n"},
    {"normal run, web page with its history", {"--web", "/www"}, "Y\r\nMODEM\r\nGENERAL\r\nMESSAGE\r\nDOORS\r\n", true},
};

const std::string kHistoryPath = "/www/history.json";

// history.json after one run on the first half of the log.
std::string HistoryBefore(const std::string& log) {
  StatTable table;
  table.LineCount = 20;
  table.Log.Bytes = static_cast<int64_t>(log.size() / 2);
  table.Log.Start = log.substr(0, kLogStartBytes);
  History history;
  AddRun(history, RunOfLog(table, LocalTime{{1996, 3, 4}, 4, 15, 0, 60}, false), table.Log.Start);
  return HistoryJson(history);
}

// A number no operation gives by itself, different for neighbouring operations.
int InjectedError(long operation) { return 29 + static_cast<int>(operation % 50); }

std::string CallersLog() {
  std::string log;
  const char* lines[] = {"Caller Ann Lee, 14400 BPS, node 1", "ANSI logon", "node 2 executed door c",
                         "Uploaded file GAME.ZIP", "CALLER Bob, 2400 BPS, NODE 3, local log on"};
  for (int i = 0; i < 40; ++i) {
    log += lines[i % 5];
    log += "\r\n";
  }
  return log;
}

void Arrange(KorvalFixture& fixture, const RunKind& kind) {
  fixture.Files.Files["/bbs/KORVAL.CFG"] = kind.run_config;
  fixture.Environment.Arguments = kind.arguments;
  fixture.Files.Files["/logs/Callers.Log"] = CallersLog();
  for (const char* name : {"MODEM", "GENERAL", "MESSAGE", "DOORS", "Bullet1"}) {
    for (const char* extension : {".BBS", ".CLR"}) {
      fixture.Files.AddFile(std::string("/bulletins/") + name + extension,
                            std::string("previous ") + name + extension + "\r\n");
    }
  }
  if (kind.with_history) {
    for (const char* name : {"index.html", "stats.json", "history.csv"}) {
      fixture.Files.AddFile(std::string("/www/") + name, std::string("previous ") + name);
    }
    fixture.Files.AddFile(kHistoryPath, HistoryBefore(CallersLog()));
  }
  fixture.Files.AddFile(kLeftover, "half a bulletin");
  fixture.Files.Unfinished.insert("/bulletins");  // and its mark
  // Small reads give every file several reads that can fail.
  fixture.Files.ReadChunk = 61;
}

bool IsTemporary(const std::string& path) { return IsTemporaryPath(path); }
// An append run's work files, which a run that stops erases on its way out.
bool IsWorkFile(const std::string& path) { return path.starts_with("/bulletins/Temp"); }
// The directory korval starts in, where STATCOL.CFG lies: swept under its own lock, taken without
// waiting, and left as it is when that lock cannot be had.
const std::string kStartDirectory = "/bbs";

const char* OperationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen: return "open";
    case FileOperation::kRead: return "read";
    case FileOperation::kCreate: return "create";
    case FileOperation::kWrite: return "write";
    case FileOperation::kClose: return "close";
    case FileOperation::kRename: return "rename";
    case FileOperation::kErase: return "erase";
    case FileOperation::kMakeDirectory: return "make directory";
    case FileOperation::kChangeDirectory: return "change directory";
    case FileOperation::kList: return "list";
    case FileOperation::kCurrentDirectory: return "current directory";
    case FileOperation::kLock: return "lock";
    case FileOperation::kMark: return "mark";
    case FileOperation::kRecord: return "record";
    case FileOperation::kReadMark: return "read mark";
    case FileOperation::kSync: return "sync";
  }
  return "?";
}

// What a run without a failure does, and the states a file may be left in.
struct Baseline {
  std::vector<FileEvent> Events;
  std::map<std::string, std::string> Before;    // every file before the run
  std::map<std::string, std::string> After;     // every file after it
  std::map<std::string, std::string> Complete;  // every file the run puts in place, as it was then
  std::set<std::string> Erased;                 // the files the run erases
  long LeftoverErasure = 0;                     // the number of the operation that erases kLeftover
};

Baseline RunWithoutFailure(const RunKind& kind) {
  Baseline baseline;
  KorvalFixture fixture;
  Arrange(fixture, kind);
  baseline.Before = fixture.Files.Files;
  EXPECT_EQ(fixture.Run(), 0);
  EXPECT_TRUE(fixture.Files.Unfinished.empty());
  EXPECT_TRUE(fixture.Files.Unsynced.empty());
  baseline.After = fixture.Files.Files;
  baseline.Events = fixture.Files.Events;
  for (size_t i = 0; i < baseline.Events.size(); ++i) {
    const FileEvent& event = baseline.Events[i];
    if (event.Operation == FileOperation::kErase) {
      baseline.Erased.insert(event.Path);
      if (event.Path == kLeftover) baseline.LeftoverErasure = static_cast<long>(i + 1);
    }
    if (event.Operation != FileOperation::kRename) continue;
    // The file as the rename left it: a run that fails at the next operation keeps it so.
    KorvalFixture stopped;
    Arrange(stopped, kind);
    stopped.Files.FailOperationNumber = static_cast<long>(i + 2);
    stopped.Files.FailError = kDosHardwareFailure;
    stopped.Run();
    // A work file is erased as the stop unwinds: it has no complete state to keep.
    if (auto kept = stopped.Files.Files.find(event.Target); kept != stopped.Files.Files.end()) {
      baseline.Complete[event.Target] = kept->second;
    }
  }
  return baseline;
}

// The message of the fatal stop when the failing operation opens a file whose absence is a
// tested failure; "" otherwise.
std::string FatalStopMessage(const FileEvent& event) {
  if (event.Operation != FileOperation::kOpen) return "";
  if (event.Path == "/bbs/KORVAL.CFG") return " \xfe Sorry... KORVAL.CFG Was Not Found";
  if (event.Path == "/bbs/STATCOL.CFG") return " \xfe Sorry... STATCOL.CFG File Was Not Found";
  if (event.Path == "/host/SFNODE.DAT") return " \xfe Sorry... SFNODE.DAT Was Not Found";
  return "";
}

bool ScreenShowsRow(const KorvalFixture& fixture, const std::string& text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (fixture.Row(row) == text) return true;
  }
  return false;
}

std::string Describe(const std::map<std::string, std::string>& files, const std::string& path) {
  auto it = files.find(path);
  if (it == files.end()) return "(absent)";
  return std::to_string(it->second.size()) + " bytes";
}

// Every file is as it was, complete as the run put it in place, or gone because the run erases
// it; no temporary file is left but the killed run's one, and that only when the run stopped
// before it came to erase it.
void ExpectOldOrComplete(const KorvalFixture& fixture, const Baseline& baseline, long failing, int& mixed) {
  std::set<std::string> paths;
  for (const auto& [path, content] : baseline.Before) paths.insert(path);
  for (const auto& [path, content] : baseline.Complete) paths.insert(path);
  for (const auto& [path, content] : fixture.Files.Files) paths.insert(path);
  bool some_old = false;
  bool some_new = false;
  for (const std::string& path : paths) {
    auto now = fixture.Files.Files.find(path);
    auto before = baseline.Before.find(path);
    auto complete = baseline.Complete.find(path);
    const bool present = now != fixture.Files.Files.end();
    if (IsTemporary(path)) {
      const bool may_stay = path == kLeftover && failing <= baseline.LeftoverErasure;
      EXPECT_TRUE(!present || (may_stay && now->second == before->second)) << "temporary file left: " << path;
      continue;
    }
    const bool as_before =
        present ? before != baseline.Before.end() && now->second == before->second : before == baseline.Before.end();
    const bool as_complete = present && complete != baseline.Complete.end() && now->second == complete->second;
    const bool erased = !present && baseline.Erased.count(path) != 0;
    EXPECT_TRUE(as_before || as_complete || erased)
        << path << " holds " << Describe(fixture.Files.Files, path) << "; before " << Describe(baseline.Before, path)
        << ", complete " << Describe(baseline.Complete, path);
    if (path.starts_with("/bulletins/") && before != baseline.Before.end()) {
      some_old = some_old || as_before;
      some_new = some_new || (present && !as_before);
    }
  }
  if (some_old && some_new) ++mixed;
}

// What a run does when one file operation fails.
enum class Outcome {
  kGoesOn,        // the unfinished mark could not be read, set or cleared: it only spares a listing
  kLeftoverKept,  // the killed run's leftover could not be erased: noted, and the run goes on
  kFatalStop,     // a file whose absence is a tested failure could not be opened
  kIoStop,        // every other failure: the I/O-error report
  kHistoryKept,   // history.json could not be opened, read or closed: the page and the figures are
                  // written without it, then the report
};

// Whether operation `n` (1 = first) opens, reads or closes history.json.
bool ReadsTheHistory(const std::vector<FileEvent>& events, long n) {
  for (long i = n - 1; i >= 0; --i) {
    const FileEvent& event = events[static_cast<size_t>(i)];
    if (event.Operation == FileOperation::kOpen) return event.Path.ends_with("/history.json");
    const bool closing_it = event.Operation == FileOperation::kClose && i == n - 1;
    if (event.Operation != FileOperation::kRead && !closing_it) return false;
  }
  return false;
}

Outcome ExpectedOutcome(const std::vector<FileEvent>& events, long n) {
  const FileEvent& failing = events[static_cast<size_t>(n - 1)];
  if (ReadsTheHistory(events, n)) return Outcome::kHistoryKept;
  if (failing.Operation == FileOperation::kMark || failing.Operation == FileOperation::kRecord ||
      failing.Operation == FileOperation::kReadMark) {
    return Outcome::kGoesOn;
  }
  // The start directory's sweep is left undone when its lock fails.
  if (failing.Operation == FileOperation::kLock && failing.Path == kStartDirectory) return Outcome::kGoesOn;
  if (failing.Operation == FileOperation::kErase && failing.Path == kLeftover) return Outcome::kLeftoverKept;
  if (!FatalStopMessage(failing).empty()) return Outcome::kFatalStop;
  return Outcome::kIoStop;
}

// A run that ends 0 has synced every directory it renamed into.
void ExpectWholeRun(const KorvalFixture& fixture, const Baseline& baseline, int exit_code) {
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(fixture.Console.Reports.empty());
  EXPECT_TRUE(fixture.Console.Notes.empty());
  EXPECT_EQ(fixture.Files.Files, baseline.After);
  EXPECT_TRUE(fixture.Files.Unsynced.empty());
}

void ExpectLeftoverNoted(const KorvalFixture& fixture, int exit_code, int error) {
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(fixture.Files.Unsynced.empty());
  EXPECT_TRUE(fixture.Console.Reports.empty());
  ASSERT_EQ(fixture.Console.Notes.size(), 1u);
  EXPECT_EQ(fixture.Console.Notes[0], IoErrorReport(error, "erasing the leftover", kLeftover) + "; left as it is");
  EXPECT_EQ(fixture.Files.Files.at(kLeftover), "half a bulletin");
}

// The settings file's failed open: its screen, and its error number for a scheduler; a cause
// other than a missing file is reported on the row below.
void ExpectFatalStop(const KorvalFixture& fixture, int exit_code, int error, const std::string& message) {
  EXPECT_EQ(exit_code, error);
  EXPECT_EQ(fixture.Row(1), message);
  EXPECT_EQ(CellAt(fixture.Console.Model, 2, 1).Colour, kLightMagenta);
  EXPECT_EQ(fixture.Speaker.Tones.size(), 1u);
  // The message is a failure report of its own.
  ASSERT_FALSE(fixture.Console.Reports.empty());
  EXPECT_EQ(fixture.Console.Reports[0], message);
  if (error == kDosFileNotFound || error == kDosPathNotFound) {
    EXPECT_EQ(fixture.Console.Reports.size(), 1u);
    return;
  }
  ASSERT_EQ(fixture.Console.Reports.size(), 2u);
  const std::string& report = fixture.Console.Reports[1];
  EXPECT_TRUE(report.starts_with("I/O error " + std::to_string(error) + " (")) << report;
  EXPECT_TRUE(report.find(" opening ") != std::string::npos) << report;
  EXPECT_EQ(fixture.Row(2), ShortenedToRow(report));
}

// The bulletins, the page and the figures complete (the page and the figures without the history),
// history.json and history.csv as they were, and the report last.
void ExpectHistoryKept(const KorvalFixture& fixture, const Baseline& baseline, int exit_code, int error,
                       const std::string& history_path) {
  const std::string web = history_path.substr(0, history_path.rfind('/') + 1);
  EXPECT_EQ(exit_code, error);
  ASSERT_EQ(fixture.Console.Reports.size(), 1u);
  EXPECT_TRUE(fixture.Console.Reports[0].starts_with("I/O error " + std::to_string(error) + " ("))
      << fixture.Console.Reports[0];
  EXPECT_NE(fixture.Console.Reports[0].find(history_path), std::string::npos) << fixture.Console.Reports[0];
  for (const auto& [path, content] : baseline.After) {
    if (path.starts_with("/bulletins/") && !path.starts_with(web)) {
      EXPECT_EQ(fixture.Files.Files.at(path), content) << path;
    }
  }
  EXPECT_TRUE(fixture.Files.Files.at(web + "index.html").ends_with("</html>\n"));
  EXPECT_EQ(fixture.Files.Files.at(web + "index.html").find("The board over time"), std::string::npos);
  EXPECT_NE(fixture.Files.Files.at(web + "stats.json").find("\"since_last_run\": null\n}\n"), std::string::npos);
  for (const std::string& path : {history_path, web + "history.csv"}) {
    EXPECT_EQ(Describe(fixture.Files.Files, path), Describe(baseline.Before, path)) << path;
    if (baseline.Before.count(path) != 0) EXPECT_EQ(fixture.Files.Files.at(path), baseline.Before.at(path)) << path;
  }
}

void ExpectIoStop(const KorvalFixture& fixture, const FileEvent& failing, int exit_code, int error) {
  EXPECT_EQ(exit_code, error);
  EXPECT_EQ(fixture.Console.Reports.size(), 1u);
  const std::string report = fixture.Console.Reports.empty() ? "" : fixture.Console.Reports[0];
  EXPECT_TRUE(report.starts_with("I/O error " + std::to_string(error) + " (")) << report;
  // The directory as the run spells it: its path and a separator.
  if (failing.Operation == FileOperation::kSync) {
    EXPECT_EQ(report, IoErrorReport(error, "syncing", failing.Path + "/"));
  }
  EXPECT_TRUE(ScreenShowsRow(fixture, report)) << report;
  EXPECT_TRUE(fixture.Speaker.Tones.empty());
}

// After a stop at operation `failing`, nothing runs but the removal of the run's own temporary
// files and the clearing of its mark.
void ExpectOnlyCleanUpAfter(const KorvalFixture& fixture, long failing) {
  for (size_t i = static_cast<size_t>(failing); i < fixture.Files.Events.size(); ++i) {
    const FileEvent& later = fixture.Files.Events[i];
    EXPECT_TRUE((later.Operation == FileOperation::kErase && (IsTemporary(later.Path) || IsWorkFile(later.Path))) ||
                later.Operation == FileOperation::kMark)
        << "after the failure: " << OperationName(later.Operation) << " " << later.Path;
  }
}

// A temporary file left behind keeps its directory marked, so the next run sweeps it; with none
// left the mark is gone. A directory whose sync failed stays marked: a power cut may still undo
// its renames, and leave the new files under their temporary names.
void ExpectMarkedWhileATemporaryFileStays(const KorvalFixture& fixture, const FileEvent& failing) {
  if (failing.Operation == FileOperation::kSync) {
    EXPECT_EQ(fixture.Files.Unfinished.count(failing.Path), 1u);
    return;
  }
  bool temporary_left = false;
  for (const auto& [path, content] : fixture.Files.Files) temporary_left = temporary_left || IsTemporary(path);
  EXPECT_EQ(fixture.Files.Unfinished.count("/bulletins") != 0, temporary_left);
}

// A stop leaves no work file: each is erased on the way out, wherever the run stopped.
void ExpectNoWorkFileLeft(const KorvalFixture& fixture) {
  for (const auto& [path, content] : fixture.Files.Files) EXPECT_FALSE(IsWorkFile(path)) << path;
}

// On every way out: no file left open, the console finished, the cursor shape back.
void ExpectConsoleAndFilesLeftClean(const KorvalFixture& fixture) {
  EXPECT_EQ(fixture.Files.OpenFiles, 0);
  EXPECT_EQ(fixture.Console.Finishes, 1);
  const std::vector<CursorShape>& cursor = fixture.Console.CursorLog;
  if (!cursor.empty()) {
    EXPECT_EQ(cursor.back(), CursorShape::kLines6To7);
  }
}

TEST(RunKorvalProgram, EveryFailingFileOperationStopsTheRunAndLeavesOldOrCompleteFiles) {
  for (const RunKind& kind : kRunKinds) {
    SCOPED_TRACE(kind.name);
    const Baseline baseline = RunWithoutFailure(kind);
    const long operations = static_cast<long>(baseline.Events.size());
    ASSERT_GT(operations, 100);
    std::map<std::string, int> injected_by_kind;
    std::map<Outcome, int> outcomes;
    int mixed = 0;
    for (long n = 1; n <= operations; ++n) {
      const FileEvent& failing = baseline.Events[static_cast<size_t>(n - 1)];
      SCOPED_TRACE("operation " + std::to_string(n) + ": " + OperationName(failing.Operation) + " " + failing.Path);
      ++injected_by_kind[OperationName(failing.Operation)];
      KorvalFixture fixture;
      Arrange(fixture, kind);
      const int error = InjectedError(n);
      fixture.Files.FailOperationNumber = n;
      fixture.Files.FailError = error;
      const int exit_code = fixture.Run();

      const Outcome outcome = ExpectedOutcome(baseline.Events, n);
      ++outcomes[outcome];
      switch (outcome) {
        case Outcome::kGoesOn: ExpectWholeRun(fixture, baseline, exit_code); break;
        case Outcome::kHistoryKept: {
          long open = n - 1;
          while (baseline.Events[static_cast<size_t>(open)].Operation != FileOperation::kOpen) --open;
          ExpectHistoryKept(fixture, baseline, exit_code, error, baseline.Events[static_cast<size_t>(open)].Path);
          break;
        }
        case Outcome::kLeftoverKept: ExpectLeftoverNoted(fixture, exit_code, error); break;
        case Outcome::kFatalStop: ExpectFatalStop(fixture, exit_code, error, FatalStopMessage(failing)); break;
        case Outcome::kIoStop: ExpectIoStop(fixture, failing, exit_code, error); break;
      }
      if (outcome == Outcome::kFatalStop || outcome == Outcome::kIoStop) ExpectOnlyCleanUpAfter(fixture, n);
      // Unless setting or clearing the mark was what failed.
      if (failing.Operation != FileOperation::kMark) ExpectMarkedWhileATemporaryFileStays(fixture, failing);
      // The page and the figures without the history are complete files of their own.
      if (outcome != Outcome::kHistoryKept) ExpectOldOrComplete(fixture, baseline, n, mixed);
      ExpectNoWorkFileLeft(fixture);
      ExpectConsoleAndFilesLeftClean(fixture);
    }
    std::string by_kind;
    for (const auto& [operation, count] : injected_by_kind) by_kind += " " + operation + " " + std::to_string(count);
    std::printf(
        "%s: %ld operations failed in turn (%s); %d fatal stops, %d I/O stops, %d leftover kept, %d failed "
        "marks, %d histories kept unread, %d left old and new bulletins side by side\n",
        kind.name, operations, by_kind.c_str() + 1, outcomes[Outcome::kFatalStop], outcomes[Outcome::kIoStop],
        outcomes[Outcome::kLeftoverKept], outcomes[Outcome::kGoesOn], outcomes[Outcome::kHistoryKept], mixed);
    // The web runs read their history: at least its open; with a history, its reads and close too.
    const bool web = std::find(kind.arguments.begin(), kind.arguments.end(), "--web") != kind.arguments.end();
    if (web) EXPECT_GE(outcomes[Outcome::kHistoryKept], kind.with_history ? 3 : 1);
    EXPECT_EQ(outcomes[Outcome::kLeftoverKept], 1);
    EXPECT_GE(outcomes[Outcome::kGoesOn], 3);  // reading, setting and clearing
  }
}

// A replacement whose commit throws, as no platform call should.
class ThrowingCommit : public Replacement {
 public:
  explicit ThrowingCommit(std::unique_ptr<Replacement> inner) : Inner(std::move(inner)) {}
  int Write(std::string_view bytes) override { return Inner->Write(bytes); }
  void Abandon() override { Inner->Abandon(); }
  std::unique_ptr<Replacement> Inner;

 protected:
  int FinishWriting() override { throw std::runtime_error("unexpected"); }
  int PutInPlace() override { return kDosInvalidHandle; }  // never reached
};

// The memory disk, but the first commit throws.
class ThrowingCommitDisk : public FileSystem {
 public:
  explicit ThrowingCommitDisk(MemoryFileSystem& files) : Files(files) {}
  int HoldCurrentDirectory(std::unique_ptr<SavedDirectory>& start) override {
    return Files.HoldCurrentDirectory(start);
  }
  int ReturnToDirectory(const SavedDirectory& start) override { return Files.ReturnToDirectory(start); }
  int ChangeDirectory(std::string_view path) override { return Files.ChangeDirectory(path); }
  int OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file, std::string& remark) override {
    return Files.OpenForReading(path, file, remark);
  }
  int OpenStreamForReading(std::string_view path, int most_silent_seconds, std::unique_ptr<InputFile>& file,
                           std::string& remark) override {
    return Files.OpenStreamForReading(path, most_silent_seconds, file, remark);
  }
  int BeginReplacement(std::string_view path, NewFileAccess access, std::unique_ptr<Replacement>& file,
                       std::string& remark) override {
    std::unique_ptr<Replacement> inner;
    int error = Files.BeginReplacement(path, access, inner, remark);
    if (error == kDosOk) file = std::make_unique<ThrowingCommit>(std::move(inner));
    return error;
  }
  int Erase(std::string_view path, std::string& remark) override { return Files.Erase(path, remark); }
  int MakeDirectory(std::string_view path) override { return Files.MakeDirectory(path); }
  int ListDirectory(std::string_view directory, std::vector<std::string>& names) override {
    return Files.ListDirectory(directory, names);
  }
  int LockDirectory(std::string_view directory, int wait_seconds, std::unique_ptr<DirectoryLock>& lock) override {
    return Files.LockDirectory(directory, wait_seconds, lock);
  }
  int SyncReplacedDirectories(const std::vector<DirectoryIdentity>& later, std::string& directory) override {
    return Files.SyncReplacedDirectories(later, directory);
  }
  MemoryFileSystem& Files;
};

TEST(RunKorvalProgram, UnexpectedExceptionRemovesTheFileBeingWrittenAndFinishesTheConsole) {
  KorvalFixture fixture;
  Arrange(fixture, kRunKinds[0]);
  ThrowingCommitDisk files(fixture.Files);
  KorvalSeams seams{fixture.Console, fixture.Speaker, files, fixture.Clock, fixture.Environment};
  EXPECT_THROW(RunKorvalProgram(seams), std::runtime_error);
  EXPECT_EQ(fixture.Files.Files.at("/bulletins/MODEM.BBS"), "previous MODEM.BBS\r\n");
  for (const auto& [path, content] : fixture.Files.Files) EXPECT_FALSE(IsTemporary(path) && path != kLeftover) << path;
  EXPECT_TRUE(fixture.Files.Locked.empty());
  EXPECT_EQ(fixture.Files.OpenFiles, 0);
  EXPECT_EQ(fixture.Console.Finishes, 1);
  EXPECT_EQ(fixture.Console.CursorLog.back(), CursorShape::kLines6To7);
}

TEST(RunKorvalProgram, CtrlBreakAtEveryConsoleCallLeavesOldOrCompleteFiles) {
  for (const RunKind& kind : kRunKinds) {
    SCOPED_TRACE(kind.name);
    const Baseline baseline = RunWithoutFailure(kind);
    KorvalFixture counted;
    Arrange(counted, kind);
    ASSERT_EQ(counted.Run(), 0);
    const long calls = counted.Console.Calls;
    int mixed = 0;
    for (long n = 1; n <= calls; ++n) {
      SCOPED_TRACE("Ctrl-Break before console call " + std::to_string(n));
      KorvalFixture fixture;
      Arrange(fixture, kind);
      fixture.Console.BreakBeforeCall = n;
      EXPECT_EQ(fixture.Run(), kExitBreak);
      const Screen& screen = fixture.Console.Model;
      EXPECT_EQ(screen.Column, 1);
      const std::string row = fixture.Row(screen.Row - 1);
      EXPECT_TRUE(row.ends_with("^C")) << row;
      EXPECT_TRUE(fixture.Console.Reports.empty());
      // No operation failed: the killed run's file may stay only if the run never came to it.
      ExpectOldOrComplete(fixture, baseline, fixture.Files.Operations + 1, mixed);
      // The mark goes with the last temporary file, and stays while the killed run's one does.
      EXPECT_EQ(fixture.Files.Unfinished.count("/bulletins"), fixture.Files.Files.count(kLeftover));
      ExpectConsoleAndFilesLeftClean(fixture);
    }
    std::printf("%s: Ctrl-Break before each of %ld console calls; %d left old and new bulletins side by side\n",
                kind.name, calls, mixed);
  }
}

}  // namespace
