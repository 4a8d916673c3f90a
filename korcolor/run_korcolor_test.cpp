/*
 * Plays whole colour set-up sessions on an in-memory console, disk, clock and environment, and
 * checks what they leave on the disk and the screen. KorcolorRun holds the parts of one session
 * and hands them to RunKorcolorProgram. Its keyboard feeds the scripted keys and looks at the disk
 * at each read, which shows the state between steps that the end result hides. A script that runs
 * out answers Ctrl-Break, so a session does not wait for more input. The tests cover saving,
 * breaking off, failures before and after the colours are chosen, and what an earlier or a second
 * session has in the directory.
 */
#include "korcolor/run_korcolor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "korcolor/draw_preview.h"
#include "korcolor/select_colours.h"
#include "platform/dos_error.h"
#include "platform/keyboard.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_environment.h"
#include "platform/memory/memory_file_system.h"
#include "platform/run_stop.h"
#include "platform/temporary_name.h"

namespace {

// The session's reports say STATCOL.CFG and "." without a path; on the in-memory disk both lie at
// the root.
constexpr const char* kColourPath = "/STATCOL.CFG";
// None of the eight numbers is 15, so neither an all-white preview nor a file of eight accepted
// whites can be mistaken for this content.
const std::string kPreviousFile = "4\r\n9\r\n11\r\n14\r\n10\r\n13\r\n3\r\n12\r\n";

// Scripted keys that note, at every read, what STATCOL.CFG and its temporary file held.
class FileWatchingKeyboard : public Keyboard {
 public:
  explicit FileWatchingKeyboard(MemoryFileSystem& files) : Files(files) {}

  // Notes the disk first and only then fails, breaks or returns a key, so a read that throws is
  // counted too. Next moves on only when a key is returned; once the script is used up, every
  // further read gives Ctrl-Break.
  int ReadKey() override {
    auto file = Files.Files.find(kColourPath);
    ColourFileAtRead.push_back(file == Files.Files.end() ? "(none)" : file->second);
    bool temporary = false;
    for (const auto& [path, content] : Files.Files) temporary = temporary || IsTemporaryPath(path);
    TemporaryFileThere.push_back(temporary);
    if (Next == OutOfMemoryAt) throw std::bad_alloc();
    if (Next == Keys.size()) return kKeyBreak;
    return Keys[Next++];
  }

  MemoryFileSystem& Files;
  std::vector<int> Keys;
  size_t Next = 0;
  // The default lies beyond any script, so reads do not throw unless a test sets it.
  size_t OutOfMemoryAt = SIZE_MAX;  // the read, counted from 0, that finds no memory left
  std::vector<std::string> ColourFileAtRead;
  std::vector<bool> TemporaryFileThere;
};

struct KorcolorRun {
  MemoryConsole Console;
  MemoryFileSystem Files;
  // Bound to the Files above, so what a read notes is the very disk the session works on.
  FileWatchingKeyboard Keys{Files};
  MemoryClock Clock;
  MemoryEnvironment Environment;

  // Good for one session per object: Next and the noted reads are not set back, so a second call
  // would start in the middle of its script. The tests build a fresh KorcolorRun for each case.
  int Run(std::vector<int> keys) {
    Keys.Keys = std::move(keys);
    KorcolorSeams seams{Console, Keys, Files, Clock, Environment};
    return RunKorcolorProgram(seams);
  }

  // Every file of a temporary name.
  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> names;
    for (const auto& [path, content] : Files.Files) {
      if (IsTemporaryPath(path)) names.push_back(path);
    }
    return names;
  }
};

// The keys that choose each colour by pressing "+" that many times and then Enter.
std::vector<int> PlusKeysFor(const std::vector<int>& colours) {
  // Relies on a role's first "+" giving 1, so that n presses give n for 1 to 15; a 0 would press
  // Enter alone, which accepts white (15).
  std::vector<int> keys;
  for (int colour : colours) {
    keys.insert(keys.end(), static_cast<size_t>(colour), '+');
    keys.push_back(kKeyEnter);
  }
  return keys;
}

// Groups only make a script readable and need not match the roles: in the wrapping case below,
// sixteen pluses and the Enter that accepts them are two groups for one role.
std::vector<int> Keys(std::initializer_list<std::vector<int>> groups) {
  std::vector<int> keys;
  for (const std::vector<int>& group : groups) keys.insert(keys.end(), group.begin(), group.end());
  return keys;
}

TEST(RunKorcolorProgram, SavesTheAcceptedColoursWhenTheEighthIsAccepted) {
  struct Case {
    std::string name;
    std::vector<int> keys;
    std::string file;
  };
  // The third script shows the stepping. A first "-" gives 1, a second wraps to 15 and a third
  // gives 14. Sixteen pluses go up to 15 and wrap to 1. The last role goes 1, 15, 14, 13. Keys
  // other than plus, minus and Enter change nothing, so that role is saved as the untouched white.
  const std::vector<Case> cases = {
      {"eight Enters save white", std::vector<int>(8, kKeyEnter), "15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n"},
      {"colours stepped with plus", PlusKeysFor({1, 14, 9, 15, 11, 13, 7, 12}),
       "1\r\n14\r\n9\r\n15\r\n11\r\n13\r\n7\r\n12\r\n"},
      {"plus, minus, wraps and ignored keys",
       Keys({{'+', kKeyEnter},
             {'+', '+', kKeyEnter},
             {'-', kKeyEnter},
             {'-', '-', kKeyEnter},
             {'-', '-', '-', kKeyEnter},
             {'a', '=', 27, ' ', kKeyNoCharacter, 3, kKeyEnter},
             {std::vector<int>(16, '+')},
             {kKeyEnter},
             {'+', '-', '-', '-', kKeyEnter}}),
       "1\r\n2\r\n1\r\n15\r\n14\r\n15\r\n1\r\n13\r\n"},
  };
  for (const Case& c : cases) {
    for (bool had_file : {false, true}) {
      SCOPED_TRACE(c.name + (had_file ? ", replacing a previous file" : ", no previous file"));
      KorcolorRun run;
      if (had_file) run.Files.AddFile(kColourPath, kPreviousFile);
      // The same marker ReadKey notes when there is no colour file.
      const std::string before = had_file ? kPreviousFile : "(none)";
      EXPECT_EQ(run.Run(c.keys), 0);
      EXPECT_EQ(run.Files.Files[kColourPath], c.file);
      EXPECT_TRUE(run.TemporaryFiles().empty());
      // Until the last Enter, STATCOL.CFG is what it was and the temporary file waits beside it.
      ASSERT_EQ(run.Keys.ColourFileAtRead.size(), c.keys.size());
      // The read that returns the eighth Enter is checked as well: it looks at the disk before the
      // session can act on that key, so even there the old content must stand. One read per key
      // also means that nothing is asked after the last acceptance.
      for (size_t read = 0; read < c.keys.size(); ++read) {
        EXPECT_EQ(run.Keys.ColourFileAtRead[read], before) << "read " << read;
        EXPECT_TRUE(run.Keys.TemporaryFileThere[read]) << "read " << read;
      }
      EXPECT_EQ(run.Console.Finishes, 1);
      EXPECT_TRUE(run.Console.Reports.empty());
    }
  }
}

TEST(RunKorcolorProgram, LastDrawingStaysWithThePromptRowEmpty) {
  KorcolorRun run;
  run.Environment.Variables = {{"KORVAL_SITENAME", "Night Owl"}};
  run.Clock.Date = {2005, 10, 1};
  ASSERT_EQ(run.Run(PlusKeysFor({1, 2, 3, 4, 5, 6, 10, 12})), 0);
  const Screen& screen = run.Console.Model;
  // RowText positions count from 0 and CellAt columns from 1. The title's 20 characters start at
  // column 5, so the 30-character name starts at column 25, the cell checked for the fifth colour
  // below.
  EXPECT_EQ(RowText(screen, 5).substr(4, 50), "BBS STATISTICS FOR: Night Owl                     ");
  // Month, day and two-digit year, joined by the dash the session asks for.
  EXPECT_EQ(RowText(screen, 5).substr(67, 8), "10-01-05");
  EXPECT_EQ(CellAt(screen, 1, 1).Colour, 1);
  EXPECT_EQ(CellAt(screen, 25, 5).Colour, 5);
  EXPECT_EQ(CellAt(screen, 21, 8).Colour, 12);
  // The prompts stood on these rows during the session; after the last Enter they must be blank
  // again, with the cursor back at the start of the prompt row.
  for (int row = kPromptRow; row <= kScreenRows; ++row) EXPECT_EQ(TrimmedRowText(screen, row), "") << row;
  EXPECT_EQ(screen.Column, 1);
  EXPECT_EQ(screen.Row, kPromptRow);
}

TEST(RunKorcolorProgram, FirstPreviewIsWhiteBeforeAnyKey) {
  KorcolorRun run;
  run.Files.AddFile(kColourPath, kPreviousFile);  // never read: every role starts white
  // With no keys the first read is already Ctrl-Break, so the screen still shows the first
  // drawing.
  EXPECT_EQ(run.Run({}), kExitBreak);
  const Screen& screen = run.Console.Model;
  // Column and row of cells drawn in role colours. The test above ties (1,1), (25,5) and (21,8) to
  // the first, fifth and eighth role.
  for (const auto& [column, row] :
       std::vector<std::pair<int, int>>{{1, 1}, {15, 2}, {3, 4}, {5, 5}, {25, 5}, {55, 5}, {4, 8}, {21, 8}}) {
    EXPECT_EQ(CellAt(screen, column, row).Colour, 15) << column << "," << row;
  }
  // These two cells have colours of their own while every role is white, so they do not follow the
  // choice.
  EXPECT_EQ(CellAt(screen, 3, 2).Colour, 9);
  EXPECT_EQ(CellAt(screen, 3, 20).Colour, 8);
}

TEST(RunKorcolorProgram, BreakLeavesThePreviousFileAsItWas) {
  for (bool had_file : {false, true}) {
    SCOPED_TRACE(had_file ? "a previous file" : "no previous file");
    KorcolorRun run;
    if (had_file) run.Files.AddFile(kColourPath, kPreviousFile);
    // Three roles accepted; then Ctrl-Break while the fourth prompt waits.
    EXPECT_EQ(run.Run({'+', kKeyEnter, '-', '-', kKeyEnter, kKeyEnter}), kExitBreak);
    if (had_file) {
      EXPECT_EQ(run.Files.Files[kColourPath], kPreviousFile);
    } else {
      // Looked up with count, because the subscript would add an empty entry for the absent file.
      EXPECT_EQ(run.Files.Files.count(kColourPath), 0u);
    }
    EXPECT_TRUE(run.TemporaryFiles().empty());
    // Three Enters have accepted three roles, so the prompt left standing is the fourth role's,
    // with the break shown on the row below it.
    EXPECT_EQ(TrimmedRowText(run.Console.Model, kPromptRow), RolePrompt(ColourRole::BbsTitle));
    EXPECT_EQ(TrimmedRowText(run.Console.Model, kPromptRow + 1), "^C");
    EXPECT_EQ(run.Console.Finishes, 1);
  }
}

TEST(RunKorcolorProgram, BreakWhileDrawingLeavesNoTemporaryFile) {
  KorcolorRun run;
  run.Files.AddFile(kColourPath, kPreviousFile);
  // The check for zero reads below confirms the place: if the drawing took fewer calls, the break
  // would come after a key had been read and that check would fail.
  run.Console.BreakBeforeCall = 200;  // inside the first drawing of the preview
  EXPECT_EQ(run.Run({kKeyEnter}), kExitBreak);
  EXPECT_EQ(run.Keys.ColourFileAtRead.size(), 0u);
  EXPECT_EQ(run.Files.Files[kColourPath], kPreviousFile);
  EXPECT_TRUE(run.TemporaryFiles().empty());
  EXPECT_EQ(run.Console.Finishes, 1);
}

TEST(RunKorcolorProgram, FileThatCannotBeWrittenStopsTheRunBeforeAnythingIsDrawn) {
  struct Case {
    std::string name;
    void (*arrange)(MemoryFileSystem&);
    int exit_code;
  };
  // A directory in the way gives the same error as a read-only directory, and its name is matched
  // without regard to case.
  const std::vector<Case> cases = {
      {"read-only directory", [](MemoryFileSystem& files) { files.ReadOnly.insert("/"); }, 5},
      {"a directory of that name", [](MemoryFileSystem& files) { files.AddDirectory("/STATCOL.CFG"); }, 5},
      {"a directory of that name in lower case", [](MemoryFileSystem& files) { files.AddDirectory("/statcol.cfg"); },
       5},
      {"too many open files",
       [](MemoryFileSystem& files) {
         // Operations count from 1, so the fifth is the creation of the temporary file. A file
         // operation added earlier in the session would shift this number.
         files.FailOperationNumber = 5;  // after the lock, reading and setting the mark, and the probe
         files.FailError = 4;
       },
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorcolorRun run;
    // Lets the row checks below prove that the screen is cleared even when the session fails
    // early.
    run.Console.Write("left over from before");
    c.arrange(run.Files);
    EXPECT_EQ(run.Run(std::vector<int>(8, kKeyEnter)), c.exit_code);
    ASSERT_EQ(run.Console.Reports.size(), 1u);
    EXPECT_EQ(run.Console.Reports[0], IoErrorReport(c.exit_code, "creating", "STATCOL.CFG"));
    // The screen was cleared; only the report stands on it.
    EXPECT_EQ(TrimmedRowText(run.Console.Model, 1), run.Console.Reports[0]);
    for (int row = 2; row <= kScreenRows; ++row) EXPECT_EQ(TrimmedRowText(run.Console.Model, row), "") << row;
    // Eight Enters were ready, yet none may be read: the file is started before the preview is
    // drawn or a key is asked for.
    EXPECT_EQ(run.Keys.ColourFileAtRead.size(), 0u);
    EXPECT_EQ(run.Files.Files.count(kColourPath), 0u);
    EXPECT_TRUE(run.TemporaryFiles().empty());
    EXPECT_EQ(run.Console.Finishes, 1);
  }
}

TEST(RunKorcolorProgram, TemporaryFileOfAKilledSessionIsErasedFirst) {
  struct Case {
    const char* name;
    bool directory_in_the_way;  // STATCOL.CFG is a directory: the session stops at once
    bool read_only_leftover;    // another user's, say: noted and left
    bool marked;                // the directory carries the mark the killed session left
    int exit_code;
    const char* report;
    const char* note;
  };
  // Only a marked directory is swept, and the sweep comes before the new file is started. That is
  // why the second case stops with error 5 and has still erased the leftover.
  const Case cases[] = {
      {"a complete session", false, false, true, 0, "", ""},
      {"a session that stops before its own temporary file", true, false, true, 5,
       "I/O error 5 (access denied) creating STATCOL.CFG", ""},
      {"a leftover that cannot be erased keeps the mark, so the next session tries again", false, true, true, 0, "",
       "I/O error 5 (access denied) erasing the leftover ~KVLEFT0.TMP: it is read-only, so it is kept; left as it is"},
      {"no mark: the directory is not looked through", false, false, false, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorcolorRun run;
    const std::string leftover = "/~KVLEFT0.TMP";
    run.Files.AddFile(leftover, "4\r\n9\r\n");
    // Two files the sweep must pass over: one whose name does not fit the temporary pattern, and
    // one that fits but lies in a subdirectory.
    run.Files.AddFile("/OTHER.BBS.korval-tmp", "not of the temporary pattern");
    run.Files.AddFile("/SUB/~KVLEFT1.TMP", "not in this directory");
    if (c.directory_in_the_way) run.Files.AddDirectory(kColourPath);
    if (c.read_only_leftover) run.Files.ReadOnly.insert(leftover);
    if (c.marked) run.Files.Unfinished.insert("/");
    EXPECT_EQ(run.Run(std::vector<int>(8, kKeyEnter)), c.exit_code);
    if (*c.report) {
      ASSERT_EQ(run.Console.Reports.size(), 1u);
      EXPECT_EQ(run.Console.Reports[0], c.report);
    } else {
      EXPECT_TRUE(run.Console.Reports.empty());
    }
    if (*c.note) {
      EXPECT_EQ(run.Console.Notes, std::vector<std::string>{c.note});
    } else {
      EXPECT_TRUE(run.Console.Notes.empty());
    }
    // A leftover survives for two reasons: it could not be erased, or without a mark nobody looked
    // for it. Only the first keeps the mark set; in the unmarked case the session clears the mark
    // it set itself.
    const bool kept = c.read_only_leftover || !c.marked;
    EXPECT_EQ(run.Files.Files.count(leftover), kept ? 1u : 0u);
    EXPECT_EQ(run.Files.Unfinished.count("/"), c.read_only_leftover ? 1u : 0u);
    EXPECT_EQ(run.Files.Files.count("/OTHER.BBS.korval-tmp"), 1u);
    EXPECT_EQ(run.Files.Files.count("/SUB/~KVLEFT1.TMP"), 1u);
    EXPECT_TRUE(run.Files.Locked.empty());
  }
}

// A second session in the same directory (or a KORVAL run writing its bulletins there) holds the
// lock: this one ends at once and touches nothing.
TEST(RunKorcolorProgram, ASecondSessionRefusesAtOnce) {
  KorcolorRun run;
  run.Files.AddFile(kColourPath, kPreviousFile);
  run.Files.AddFile("/~KVLIVE0.TMP", "the first session's");
  // Stands for the other program's lock. The session asks for the lock before it starts its colour
  // file, so it stops with the disk untouched.
  run.Files.Locked.insert("/");
  EXPECT_EQ(run.Run(std::vector<int>(8, kKeyEnter)), kDosSharingViolation);
  EXPECT_EQ(run.Console.Reports,
            std::vector<std::string>{"I/O error 32 (sharing violation) locking .: another program has locked it"});
  EXPECT_TRUE(run.Keys.ColourFileAtRead.empty());
  EXPECT_EQ(run.Files.Files.at(kColourPath), kPreviousFile);
  EXPECT_EQ(run.Files.Files.at("/~KVLIVE0.TMP"), "the first session's");
  // Still two files: the refused session has not made a temporary file of its own.
  EXPECT_EQ(run.Files.Files.size(), 2u);
  EXPECT_EQ(run.Console.Finishes, 1);
}

TEST(RunKorcolorProgram, MemoryRunningOutEndsWithErrorEightAndKeepsThePreviousFile) {
  KorcolorRun run;
  run.Files.AddFile(kColourPath, kPreviousFile);
  // Counted from 0, so the third read throws; ReadKey notes the disk before throwing, which gives
  // the three entries expected below.
  run.Keys.OutOfMemoryAt = 2;
  EXPECT_EQ(run.Run(std::vector<int>(8, kKeyEnter)), 8);
  EXPECT_EQ(run.Keys.ColourFileAtRead.size(), 3u);
  EXPECT_EQ(run.Console.Reports, std::vector<std::string>{"I/O error 8 (not enough memory) running"});
  EXPECT_EQ(run.Files.Files.at(kColourPath), kPreviousFile);
  EXPECT_TRUE(run.TemporaryFiles().empty());
  // The exception unwinds the session before it is reported: the temporary file goes first, then
  // the mark, then the lock. These checks see that none of them is left.
  EXPECT_TRUE(run.Files.Unfinished.empty());
  EXPECT_TRUE(run.Files.Locked.empty());
  EXPECT_EQ(run.Files.OpenFiles, 0);
  EXPECT_EQ(run.Console.Finishes, 1);
}

// The session says 0 only once the saved file survives a power cut: its directory is synced after
// the rename; a sync that fails ends the session as a failed save does, the new file in place.
TEST(RunKorcolorProgram, TheSavedFileIsSyncedBeforeTheSessionSaysSo) {
  struct Case {
    const char* name;
    int sync_error;
    int exit_code;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {"the sync succeeds", kDosOk, 0, {}},
      {"the sync fails", kDosHardwareFailure, kDosHardwareFailure, {"I/O error 162 (hardware failure) syncing ."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorcolorRun run;
    run.Files.AddFile(kColourPath, kPreviousFile);
    if (c.sync_error != kDosOk) run.Files.SyncErrors["/"] = c.sync_error;
    EXPECT_EQ(run.Run(std::vector<int>(8, kKeyEnter)), c.exit_code);
    EXPECT_EQ(run.Console.Reports, c.reports);
    // The same in both cases: the rename is already done when the sync fails, and it is not
    // undone.
    EXPECT_EQ(run.Files.Files[kColourPath], "15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n");
    // Gathers renames and syncs only, so the comparison below demands exactly one of each, in that
    // order, whatever other operations surround them. A sync that fails is still listed as an
    // event.
    std::vector<FileOperation> commit;
    for (const FileEvent& event : run.Files.Events) {
      if (event.Operation == FileOperation::kRename || event.Operation == FileOperation::kSync) {
        commit.push_back(event.Operation);
      }
    }
    EXPECT_EQ(commit, (std::vector<FileOperation>{FileOperation::kRename, FileOperation::kSync}));
    EXPECT_EQ(run.Files.Unsynced.empty(), c.sync_error == kDosOk);
    EXPECT_TRUE(run.TemporaryFiles().empty());
    EXPECT_TRUE(run.Files.Unfinished.empty());
    EXPECT_TRUE(run.Files.Locked.empty());
    EXPECT_EQ(run.Console.Finishes, 1);
  }
}

TEST(RunKorcolorProgram, FailedSaveKeepsThePreviousFile) {
  KorcolorRun run;
  run.Files.AddFile(kColourPath, kPreviousFile);
  // The previous file takes 29 bytes, so the limit is 39. Eight lines of "15" need 32 bytes beside
  // it, 61 in all, and only 10 are free.
  run.Files.DiskCapacity = kPreviousFile.size() + 10;  // the eight new lines do not fit beside it
  const int exit_code = run.Run(std::vector<int>(8, kKeyEnter));
  EXPECT_EQ(exit_code, 101);
  ASSERT_EQ(run.Console.Reports.size(), 1u);
  // Only the file name is checked, which leaves open the step at which the full disk is noticed.
  EXPECT_NE(run.Console.Reports[0].find("STATCOL.CFG"), std::string::npos);
  EXPECT_EQ(run.Files.Files[kColourPath], kPreviousFile);
  EXPECT_TRUE(run.TemporaryFiles().empty());
  EXPECT_EQ(run.Console.Finishes, 1);
}

}  // namespace
