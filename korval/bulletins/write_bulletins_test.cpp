#include "korval/bulletins/write_bulletins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "korval/bulletins/output_directories.h"
#include "korval/bulletins/written_screens.h"
#include "korval/scan/keyword_table.h"
#include "korval/testing/bulletin_disk_fixture.h"
#include "platform/dos_error.h"
#include "platform/memory/memory_clock.h"
#include "platform/temporary_name.h"
#ifdef _WIN32
#include "platform/windows/windows_file_system.h"
using DiskFileSystem = WindowsFileSystem;
#else
#include "platform/posix/posix_file_system.h"
using DiskFileSystem = PosixFileSystem;
#endif

namespace {

// The run's part from its locks on: the bulletin directories locked, then the bulletins written.
void LockAndWriteBulletins(Console& console, FileSystem& files, const RunState& state) {
  MemoryClock clock;
  OutputDirectories output;
  LockOutputDirectories(console, files, clock, state.Config, state.Node, kDefaultLockWaitSeconds, output);
  WriteBulletins(console, files, state, BuildWrittenScreens(state), output);
}

// The order is that of the run: each bulletin's plain file, then its ANSI file. The tests below
// use the index as a position in time, so the order must not change.
const char* const kNormalFiles[] = {"MODEM.BBS",   "MODEM.CLR",   "GENERAL.BBS", "GENERAL.CLR",
                                    "MESSAGE.BBS", "MESSAGE.CLR", "DOORS.BBS",   "DOORS.CLR"};

// Gives the text a caller sees, so that columns can be counted: an escape sequence is dropped from
// its escape byte to the "m" that ends it. The index is left on that "m" and the loop's increment
// steps past it.
std::string WithoutEscapes(const std::string& line) {
  std::string visible;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      i = line.find('m', i);
      continue;
    }
    visible += line[i];
  }
  return visible;
}

// Splits at CR LF and leaves the pair out. Moving on by 2 skips it, and once the last pair is
// consumed, start must equal the size; "A\r\nB" would leave start at 3 of 4 and fail.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "bytes after the last CR LF";
  return lines;
}

// The names in the order the directory listing gives them.
std::string NamesOf(std::set<std::string> names) {
  std::string joined;
  for (const std::string& name : names) joined += name + " ";
  return joined;
}

std::string Erased(std::string text, const std::string& sequence) {
  for (size_t at; (at = text.find(sequence)) != std::string::npos;) text.erase(at, sequence.size());
  return text;
}

TEST(WriteBulletins, NormalRunWritesTheEightGoldenFilesInOrder) {
  BulletinDisk d;
  ASSERT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kNoStop);

  EXPECT_EQ(d.BulletinNames(),
            "DOORS.BBS DOORS.CLR GENERAL.BBS GENERAL.CLR MESSAGE.BBS MESSAGE.CLR MODEM.BBS MODEM.CLR ");
  for (const char* name : kNormalFiles) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(d.Has(name));
    ExpectGolden(d.Content(name), std::string("normal/") + name);
    // Both sides are truth values that must agree: a .BBS file holds no escape byte, and a .CLR
    // file holds at least one.
    EXPECT_EQ(d.Content(name).find('\x1b') == std::string::npos, std::string(name).find(".BBS") != std::string::npos)
        << "escape bytes only in the ANSI files";
  }
  // Each file is written in full and then takes its name, in the order of the run.
  std::vector<std::string> created;
  // A create event carries two names: Path is the temporary file that is really made, Target the
  // bulletin it is to become.
  for (const FileEvent& event : d.Files.Events) {
    if (event.Operation == FileOperation::kCreate) created.push_back(event.Target);
    if (event.Operation == FileOperation::kCreate) {
      EXPECT_TRUE(IsTemporaryPath(event.Path)) << event.Path;
    }
  }
  // Four bulletins with two files each; comparing them by index then proves the order as well.
  ASSERT_EQ(created.size(), 8u);
  for (size_t i = 0; i < created.size(); ++i) {
    EXPECT_EQ(created[i], BulletinDisk::PathOf(kNormalFiles[i]));
  }
  // Every file the run opened has been closed again.
  EXPECT_EQ(d.Files.OpenFiles, 0);
}

TEST(WriteBulletins, ShowsTheTwoNoticesInTheirColours) {
  BulletinDisk d;
  ASSERT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kNoStop);
  const Screen& screen = d.Console.Model;
  EXPECT_EQ(TrimmedRowText(screen, 9), " \xfe Creating ASCII Bulletin..... (DONE!)");
  EXPECT_EQ(TrimmedRowText(screen, 10), " \xfe Creating ANSI Bulletin...... (DONE!)");
  // Column 1 is the leading blank and is not checked. The text itself fills columns 2 to 39, from
  // the block character to the closing parenthesis, in both notices.
  for (int column = 2; column <= 39; ++column) {
    EXPECT_EQ(CellAt(screen, column, 9).Colour, 7) << column;
    EXPECT_EQ(CellAt(screen, column, 10).Colour, 14) << column;
  }
  // The cursor rests just behind the second notice, whose text ends in column 39, and the colour
  // of that notice is still set.
  EXPECT_EQ(screen.Row, 10);
  EXPECT_EQ(screen.Column, 40);
  EXPECT_EQ(screen.Colour, 14);
}

TEST(WriteBulletins, ExistingFilesAreReplacedNeverAppendedTo) {
  BulletinDisk d;
  d.Put("MODEM.BBS", "an old modem bulletin\r\n");
  // The stored name differs from the configured GENERAL only in case, to show that the replacement
  // finds it as DOS would.
  d.Put("general.clr", "an old general bulletin in lower case\r\n");
  ASSERT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kNoStop);
  ExpectSameBytes(d.Content("MODEM.BBS"), ReadGoldenFile("normal/MODEM.BBS"), "MODEM.BBS");
  // The file whose name differs only in case is the one replaced; it keeps its name, so that
  // whoever reads it under that name finds the new one.
  EXPECT_FALSE(d.Has("GENERAL.CLR"));
  ExpectSameBytes(d.Content("general.clr"), ReadGoldenFile("normal/GENERAL.CLR"), "general.clr");
  // Still eight files: a ninth would mean that the lower-case file had been left beside a new one.
  EXPECT_EQ(d.Bulletins().size(), 8u);
}

TEST(WriteBulletins, AppendRunLeavesOnlyTheCombinedGoldenFiles) {
  struct Case {
    const char* name;
    std::string combined;
    std::string kept;  // the name it has on the disk: the work file's, which stood there when it was begun
  };
  // Three of the four names collide with a work file. The run must neither erase its own result
  // together with the work files nor leave a second copy under the other spelling.
  const Case cases[] = {
      {"a name of its own", "COMBINED", "COMBINED"},
      {"the first work name in lower case", "temp1", "Temp1"},
      {"the last work name", "Temp4", "Temp4"},
      {"a middle work name in upper case", "TEMP2", "Temp2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.State = FixtureAppendRunState(c.combined);
    // Names from an earlier configuration play no part in an append run.
    d.State.Config.ModemBulletin = "MODEM";
    d.State.Config.GeneralBulletin = "NONE";
    // With a bulletin named NONE a normal run would erase this file; an append run must leave it
    // alone.
    d.Put("NONE.BBS", "kept");
    ASSERT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kNoStop);

    // The names go through NamesOf because their sorted order depends on the case: "COMBINED"
    // sorts before "NONE", "Temp1" after it.
    EXPECT_EQ(d.BulletinNames(), NamesOf({c.kept + ".BBS", c.kept + ".CLR", "NONE.BBS"}));
    ExpectGolden(d.Content(c.kept + ".BBS"), "append/COMBINED.BBS");
    ExpectGolden(d.Content(c.kept + ".CLR"), "append/COMBINED.CLR");
    EXPECT_EQ(d.Content("NONE.BBS"), "kept");
    EXPECT_EQ(d.Files.OpenFiles, 0);
  }
}

// Compares golden files with one another and runs nothing. It ties the two sets together, so that
// a change to one of the normal files has to be made in the combined ones too.
TEST(WriteBulletins, CombinedFilesAreTheFourBulletinsWhole) {
  const std::string golden_names[] = {"MODEM", "GENERAL", "MESSAGE", "DOORS"};
  for (const char* extension : {".BBS", ".CLR"}) {
    SCOPED_TRACE(extension);
    std::string joined;
    for (const std::string& name : golden_names) joined += ReadGoldenFile("normal/" + name + extension);
    ExpectSameBytes(ReadGoldenFile(std::string("append/COMBINED") + extension), joined, "combined");
    // The checks of the first and last three bytes guard against golden files that are empty or
    // cut short, which would still compare equal.
    EXPECT_EQ(joined.substr(0, 3), "\x0c\x02\x03");
    EXPECT_EQ(joined.substr(joined.size() - 3), "\x10\r\n");
  }
}

TEST(WriteBulletins, PlaceholderNamesLeaveNoFilesBehind) {
  struct Case {
    const char* name;
    std::string modem, general, message, door;
    std::string files;
  };
  // The expected lists show the files left after the placeholder pair is gone. With all four
  // bulletins named NONE, each overwrites the pair of the one before it, and a single removal
  // empties the directory. "none" is an ordinary name and sorts last, behind the capitals.
  const Case cases[] = {
      {"no placeholder", "MODEM", "GENERAL", "MESSAGE", "DOORS",
       "DOORS.BBS DOORS.CLR GENERAL.BBS GENERAL.CLR MESSAGE.BBS MESSAGE.CLR MODEM.BBS MODEM.CLR "},
      {"general named NONE", "MODEM", "NONE", "MESSAGE", "DOORS",
       "DOORS.BBS DOORS.CLR MESSAGE.BBS MESSAGE.CLR MODEM.BBS MODEM.CLR "},
      {"two named NONE", "NONE", "GENERAL", "MESSAGE", "NONE", "GENERAL.BBS GENERAL.CLR MESSAGE.BBS MESSAGE.CLR "},
      {"all named NONE", "NONE", "NONE", "NONE", "NONE", ""},
      {"none in lower case is a name", "MODEM", "none", "MESSAGE", "DOORS",
       "DOORS.BBS DOORS.CLR MESSAGE.BBS MESSAGE.CLR MODEM.BBS MODEM.CLR none.BBS none.CLR "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.NameBulletins(c.modem, c.general, c.message, c.door);
    ASSERT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kNoStop);
    EXPECT_EQ(d.BulletinNames(), c.files);
    EXPECT_TRUE(d.Console.Reports.empty());
  }
}

// DOS makes no file whose name is only its extension: a bulletin whose line of KORVAL.CFG is
// empty stops the run where its plain file is created, with DOS's error 3 and the line named;
// the bulletins before it are written, those after it kept as they were.
TEST(WriteBulletins, AnEmptyNameStopsAtItsBulletinAndSaysWhichLine) {
  struct Case {
    const char* name;
    std::string modem, general, message, door;
    std::string written;  // the bulletins written before the stop
    int line;
  };
  const Case cases[] = {
      {"the modem bulletin's", "", "GENERAL", "MESSAGE", "DOORS", "", 2},
      {"the general bulletin's", "MODEM", "", "MESSAGE", "DOORS", "MODEM", 3},
      {"the door bulletin's", "MODEM", "GENERAL", "MESSAGE", "", "MODEM GENERAL MESSAGE", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.NameBulletins(c.modem, c.general, c.message, c.door);
    for (const char* old : kNormalFiles) d.Put(old, std::string("old ") + old);
    EXPECT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kDosPathNotFound);
    EXPECT_EQ(d.Console.Reports, std::vector<std::string>{"I/O error 3 (path not found) creating " +
                                                          std::string(kFixtureBulletinDirectory) + ".BBS: line " +
                                                          std::to_string(c.line) + " of KORVAL.CFG is empty"});
    EXPECT_FALSE(d.Has(".BBS"));
    EXPECT_FALSE(d.Has(".CLR"));
    EXPECT_FALSE(d.HasTemporaryFile());
    for (const char* file : kNormalFiles) {
      const std::string name = file;
      const bool written =
          (" " + c.written + " ").find(" " + name.substr(0, name.find('.')) + " ") != std::string::npos;
      if (written) {
        ExpectSameBytes(d.Content(name), ReadGoldenFile("normal/" + name), name);
      } else {
        EXPECT_EQ(d.Content(name), "old " + name);
      }
    }
  }
}

TEST(WriteBulletins, LongFiguresWidenTheirRowsInBothFiles) {
  BulletinDisk d;
  // Five digits in a field four columns wide push the rest of the row one column to the right.
  d.State.Stats.Counts[12] = 12345;   // "CALLER", the first figure of the modem bulletin
  d.State.Stats.DoorTotal = 1234567;  // the first figure of the door bulletin
  d.State.Stats.Counts[84] = -1000;   // "IMPROPER", the last figure of that row
  ASSERT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kNoStop);
  const std::string v = "\xb3";
  for (const char* extension : {".BBS", ".CLR"}) {
    SCOPED_TRACE(extension);
    std::vector<std::string> modem = Lines(d.Content(std::string("MODEM") + extension));
    std::vector<std::string> golden = Lines(ReadGoldenFile(std::string("normal/MODEM") + extension));
    ASSERT_EQ(modem.size(), 23u);
    // Index 8 is the ninth row, the one that holds the changed figure in both bulletins.
    std::string row9 = WithoutEscapes(modem[8]);
    // The row is 79 columns wide as a rule, so one extra digit makes it 80.
    EXPECT_EQ(row9.size(), 80u);
    EXPECT_EQ(row9.substr(17, 5), "12345");
    EXPECT_EQ(row9.substr(38, 4), " 196") << "the next figure moves one column right";
    // The closing borders move along with the row instead of being cut off or overwritten.
    EXPECT_EQ(row9.substr(76), " " + v + " " + v);
    // Apart from the widened row, each row must equal its golden row, colour sequences included,
    // so the widening does not spill over into its neighbours.
    for (size_t i = 0; i < modem.size(); ++i) {
      if (i == 8) continue;
      EXPECT_EQ(modem[i], golden[i]) << "row " << i + 1;
    }

    std::vector<std::string> door = Lines(d.Content(std::string("DOORS") + extension));
    std::string door9 = WithoutEscapes(door[8]);
    // The total 1234567 takes 7 columns instead of 4 and -1000 takes 5 instead of 4, so the row
    // grows by 3 and 1, from 79 to 83.
    EXPECT_EQ(door9.size(), 83u);
    EXPECT_EQ(door9.substr(22, 7), "1234567");
    // The door letter normally stands at index 47. Only the total lies before it, so it moves by
    // 3; the figure -1000 comes later in the row and does not affect it.
    EXPECT_EQ(door9[50], 'Z') << "the busiest door moves three columns right";
    EXPECT_EQ(door9.substr(74, 5), "-1000");
    EXPECT_EQ(door9.substr(79), " " + v + " " + v);
  }
}

// Every door used equally often: no door is chosen, and the busiest door is a blank. A NUL there
// would be dropped by some callers' terminal programs, pulling the rest of the row one column left.
TEST(WriteBulletins, NoDoorChosenWritesABlankForTheBusiestDoor) {
  BulletinDisk d;
  d.NameBulletins("NONE", "NONE", "NONE", "DOORS");
  StatTable& stats = d.State.Stats;
  // Equal counts make a tie, and on a tie no door may win.
  for (int k = kKeywordFirstDoor; k <= kKeywordLastDoor; ++k) stats.Counts[static_cast<size_t>(k)] = 7;
  FinishStatTable(d.State.Config, stats);
  // The field is emptied by hand before the choice is made once more. PickBusiestDoor has to leave
  // it as it is, which the assertion confirms before any file is written.
  stats.BusiestDoor = '\0';
  PickBusiestDoor(stats);
  ASSERT_EQ(stats.BusiestDoor, '\0');
  ASSERT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kNoStop);
  for (const char* extension : {".BBS", ".CLR"}) {
    SCOPED_TRACE(extension);
    const std::string& content = d.Content(std::string("DOORS") + extension);
    EXPECT_EQ(content.find('\0'), std::string::npos);
    const std::string row9 = WithoutEscapes(Lines(content)[8]);
    EXPECT_EQ(row9.size(), 79u);
    // Two blanks follow the colon: the one that separates label and letter, and the one written in
    // place of the letter. The row keeps its 79 columns.
    EXPECT_EQ(row9.substr(31, 17), "Most Used Door:  ");
    EXPECT_EQ(row9.substr(22, 4), " 168") << "the door total";
    ExpectGolden(content, std::string("nodoor/DOORS") + extension);
  }
}

TEST(WriteBulletins, EmptyColourRoleWritesNothingAtItsSwitches) {
  for (int role = 0; role < kColourRoleCount; ++role) {
    SCOPED_TRACE(ColourRoleLabel(static_cast<ColourRole>(role)));
    BulletinDisk d;
    // The sequence is copied before it is cleared below, as it is needed to work out the expected
    // files.
    const std::string sequence = d.State.Colours.Sequences[static_cast<size_t>(role)];
    d.State.Colours.Numbers[static_cast<size_t>(role)] = 0;
    d.State.Colours.Sequences[static_cast<size_t>(role)].clear();
    ASSERT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kNoStop);
    for (const char* name : kNormalFiles) {
      SCOPED_TRACE(name);
      const std::string golden = ReadGoldenFile(std::string("normal/") + name);
      // The expected file is the golden one with this role's sequence taken out wherever it
      // occurs. Two roles sharing a sequence would break this comparison, since the other role
      // would still write it.
      ExpectSameBytes(d.Content(name), Erased(golden, sequence), name);
    }
  }
}

// A failure of one file operation at one bulletin file: found by its place in the operation log
// of a run that succeeds, then injected into a fresh run whose directory holds older files.
TEST(WriteBulletins, FailedFileOperationKeepsThePreviousFileAndStops) {
  struct Step {
    const char* name;
    FileOperation operation;
    int error;
    const char* report;  // the operation as the report names it
  };
  // The steps stand in the order one file goes through them, and each has its own DOS error, which
  // must come back as the exit code.
  const Step steps[] = {
      {"create", FileOperation::kCreate, kDosPathNotFound, "creating"},
      {"write", FileOperation::kWrite, kDosDiskWrite, "writing"},
      {"close", FileOperation::kClose, kDosDiskWrite, "closing"},
      {"rename", FileOperation::kRename, kDosAccessDenied, "replacing"},
  };

  BulletinDisk dry;
  ASSERT_EQ(StopCode([&] { LockAndWriteBulletins(dry.Console, dry.Files, dry.State); }), kNoStop);
  // This equality lets a position in the log serve as an operation number. An operation that
  // logged nothing would shift each number after it, and the failure would be injected in the
  // wrong place.
  ASSERT_EQ(static_cast<long>(dry.Files.Events.size()), dry.Files.Operations) << "one logged event per operation";

  for (size_t file = 0; file < std::size(kNormalFiles); ++file) {
    const std::string name = kNormalFiles[file];
    const std::string target = BulletinDisk::PathOf(name);
    size_t created = 0;
    // The search goes by Target, because the path of a creation is a temporary name that says
    // nothing about the bulletin.
    while (created < dry.Files.Events.size() && !(dry.Files.Events[created].Operation == FileOperation::kCreate &&
                                                  dry.Files.Events[created].Target == target)) {
      ++created;
    }
    ASSERT_LT(created, dry.Files.Events.size()) << name;
    for (const Step& step : steps) {
      SCOPED_TRACE(name + " " + step.name);
      // The search starts at this file's creation, so the first write, close or rename found
      // belongs to this file: a file is finished before the next is created.
      size_t at = created;
      while (at < dry.Files.Events.size() && dry.Files.Events[at].Operation != step.operation) ++at;
      ASSERT_LT(at, dry.Files.Events.size());

      BulletinDisk d;
      // Each file gets older content of its own, which later tells a file that was left alone from
      // one that was replaced.
      for (const char* old : kNormalFiles) d.Put(old, std::string("old ") + old);
      // The log counts from 0 and operations from 1, so the event at index 4 is operation 5.
      d.Files.FailOperationNumber = static_cast<long>(at) + 1;
      d.Files.FailError = step.error;
      EXPECT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), step.error);

      EXPECT_EQ(d.Content(name), "old " + name) << "the previous file stays";
      // The half-written file must be gone whichever step failed, even when only the rename was
      // still to come.
      EXPECT_FALSE(d.HasTemporaryFile());
      EXPECT_EQ(d.Files.OpenFiles, 0);
      // Files before the failing one carry their new golden content, and files after it still have
      // the old one: the run neither undoes finished bulletins nor goes on to later ones.
      for (size_t other = 0; other < std::size(kNormalFiles); ++other) {
        const std::string other_name = kNormalFiles[other];
        if (other < file) {
          ExpectSameBytes(d.Content(other_name), ReadGoldenFile("normal/" + other_name), other_name + " finished");
        } else if (other > file) {
          EXPECT_EQ(d.Content(other_name), "old " + other_name) << "not written after the stop";
        }
      }
      EXPECT_EQ(d.Bulletins().size(), 8u);
      // The report names the bulletin the user knows, not the temporary file the operation was
      // really working on.
      const std::string report = "I/O error " + std::to_string(step.error) + " (" +
                                 std::string(DosErrorName(step.error)) + ") " + step.report + " " +
                                 kFixtureBulletinDirectory + name;
      ASSERT_EQ(d.Console.Reports.size(), 1u);
      EXPECT_EQ(d.Console.Reports[0], report);

      // The ANSI notice comes only once the general plain file is complete.
      const bool ansi_notice_due = file >= 3;
      // Searching backwards from position 0 can only match at the start, so this asks whether the
      // row begins with the notice. It is on the screen even when the very first creation fails.
      EXPECT_EQ(TrimmedRowText(d.Console.Model, 9).rfind(" \xfe Creating ASCII Bulletin..... (DONE!)", 0), 0u);
      EXPECT_EQ(TrimmedRowText(d.Console.Model, 10).find("Creating ANSI Bulletin") != std::string::npos,
                ansi_notice_due);
    }
  }
}

TEST(WriteBulletins, FailedMergeKeepsThePreviousCombinedFile) {
  // The dry run needs no older combined files: it serves only to find out when the merge opens its
  // third input.
  BulletinDisk dry;
  dry.State = FixtureAppendRunState("BULLET1");
  ASSERT_EQ(StopCode([&] { LockAndWriteBulletins(dry.Console, dry.Files, dry.State); }), kNoStop);
  // The opening of the third plain work file for the merge, made to fail as a missing file.
  size_t at = 0;
  while (at < dry.Files.Events.size() && !(dry.Files.Events[at].Operation == FileOperation::kOpen &&
                                           dry.Files.Events[at].Path == BulletinDisk::PathOf("Temp3.BBS"))) {
    ++at;
  }
  ASSERT_LT(at, dry.Files.Events.size());

  BulletinDisk d;
  d.State = FixtureAppendRunState("BULLET1");
  d.Put("BULLET1.BBS", "old plain");
  d.Put("BULLET1.CLR", "old ansi");
  // By then two of the four plain work files have gone into the new combined file, so the test
  // shows that a partly merged file does not take the old one's place.
  d.Files.FailOperationNumber = static_cast<long>(at) + 1;
  d.Files.FailError = kDosFileNotFound;
  EXPECT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kDosFileNotFound);
  EXPECT_EQ(d.Content("BULLET1.BBS"), "old plain");
  EXPECT_EQ(d.Content("BULLET1.CLR"), "old ansi");
  EXPECT_FALSE(d.HasTemporaryFile());
  // The work files are erased on the way out, and the directory's mark with them.
  EXPECT_EQ(d.BulletinNames(), "BULLET1.BBS BULLET1.CLR ");
  EXPECT_TRUE(d.Files.Unfinished.empty());
  ASSERT_EQ(d.Console.Reports.size(), 1u);
  EXPECT_EQ(d.Console.Reports[0], "I/O error 2 (file not found) opening C:\\BBS\\BULL\\Temp3.BBS");
}

// The operation number of the first event of `operation` on `name` in the bulletin directory, in a
// run without failures of the append fixture.
long FirstOperationOn(FileOperation operation, const std::string& name) {
  BulletinDisk dry;
  dry.State = FixtureAppendRunState("BULLET1");
  EXPECT_EQ(StopCode([&] { LockAndWriteBulletins(dry.Console, dry.Files, dry.State); }), kNoStop);
  for (size_t at = 0; at < dry.Files.Events.size(); ++at) {
    const FileEvent& event = dry.Files.Events[at];
    // Both names are compared because a creation has the bulletin's name in Target, while an
    // opening has it in Path.
    if (event.Operation == operation &&
        (event.Path == BulletinDisk::PathOf(name) || event.Target == BulletinDisk::PathOf(name))) {
      return static_cast<long>(at) + 1;
    }
  }
  ADD_FAILURE() << "no such operation on " << name;
  return 0;
}

// An append run that stops before its merge is done erases the work files it made; one it cannot
// erase keeps the directory marked, so the next run sweeps it.
TEST(WriteBulletins, AnAppendRunThatStopsErasesItsWorkFiles) {
  struct Case {
    const char* name;
    const char* failing_name;  // the work file whose creation fails
    bool first_work_file_read_only;
    std::string names_left;
    bool marked;
  };
  // The combined file BULLET1.BBS is created by the merge, when the work files are all written;
  // Temp3.BBS is created while only the first two bulletins have theirs. In the last case
  // Temp1.BBS cannot be erased and must show up both in the listing and in the mark.
  const Case cases[] = {
      {"stopped at the third bulletin", "Temp3.BBS", false, "BULLET1.BBS BULLET1.CLR ", false},
      {"stopped at the merge", "BULLET1.BBS", false, "BULLET1.BBS BULLET1.CLR ", false},
      {"a work file that cannot be erased", "Temp3.BBS", true, "BULLET1.BBS BULLET1.CLR Temp1.BBS ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long failing = FirstOperationOn(FileOperation::kCreate, c.failing_name);
    BulletinDisk d;
    d.State = FixtureAppendRunState("BULLET1");
    d.Put("BULLET1.BBS", "old plain");
    d.Put("BULLET1.CLR", "old ansi");
    d.Files.FailOperationNumber = failing;
    d.Files.FailError = kDosDiskWrite;
    if (c.first_work_file_read_only) {
      // The file turns read-only just as the failing operation begins. Earlier it would not exist
      // yet, and the run must first have written it undisturbed.
      d.Files.BeforeOperation = [&d, failing](long operation) {
        if (operation == failing) d.Files.ReadOnly.insert(BulletinDisk::PathOf("Temp1.BBS"));
      };
    }
    EXPECT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kDosDiskWrite);
    EXPECT_EQ(d.BulletinNames(), c.names_left);
    EXPECT_FALSE(d.HasTemporaryFile());
    EXPECT_EQ(d.Content("BULLET1.BBS"), "old plain");
    // The mark and the leftover go together: cleared once the directory is clean, kept while a
    // work file remains.
    EXPECT_EQ(d.Files.Unfinished.count(kFixtureBulletinFolder), c.marked ? 1u : 0u);
    // The locks are released in each case, even with the mark still standing, so the next run can
    // get in and sweep.
    EXPECT_TRUE(d.Files.Locked.empty());
  }
}

// An append run that stops erases only the work files it put in place and did not merge yet:
// under "/A Temp3" last night's combined bulletin keeps its names until this run's work files take
// them, and under "/A Temp1" the combined bulletin the plain merge made stays when the ANSI merge
// stops (last night's ANSI one gave its name to this run's work file, which goes).
TEST(WriteBulletins, AnAppendRunThatStopsKeepsTheCombinedBulletinOfAWorkName) {
  struct Case {
    const char* name;
    const char* combined;
    FileOperation failing;
    const char* failing_name;
    bool new_plain;  // the combined plain file after the stop is this run's, else last night's
    bool ansi_kept;  // last night's ANSI file stays
  };
  const Case cases[] = {
      {"/A Temp3 stopped at its second work file", "Temp3", FileOperation::kCreate, "Temp1.CLR", false, true},
      {"/A Temp1 stopped in the ANSI merge", "Temp1", FileOperation::kOpen, "Temp2.CLR", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long failing = 0;
    std::string new_plain;
    {
      BulletinDisk dry;
      dry.State = FixtureAppendRunState(c.combined);
      ASSERT_EQ(StopCode([&] { LockAndWriteBulletins(dry.Console, dry.Files, dry.State); }), kNoStop);
      new_plain = dry.Content(std::string(c.combined) + ".BBS");
      const std::string target = BulletinDisk::PathOf(c.failing_name);
      for (size_t i = 0; i < dry.Files.Events.size() && failing == 0; ++i) {
        const FileEvent& event = dry.Files.Events[i];
        const std::string& path = c.failing == FileOperation::kCreate ? event.Target : event.Path;
        if (event.Operation == c.failing && path == target) failing = static_cast<long>(i) + 1;
      }
      ASSERT_GT(failing, 0);
    }
    BulletinDisk d;
    d.State = FixtureAppendRunState(c.combined);
    d.Put(std::string(c.combined) + ".BBS", "last night's plain");
    d.Put(std::string(c.combined) + ".CLR", "last night's ansi");
    d.Files.FailOperationNumber = failing;
    d.Files.FailError = kDosHardwareFailure;
    EXPECT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kDosHardwareFailure);
    const std::string plain = std::string(c.combined) + ".BBS";
    const std::string ansi = std::string(c.combined) + ".CLR";
    EXPECT_EQ(d.BulletinNames(), plain + " " + (c.ansi_kept ? ansi + " " : ""));
    ASSERT_TRUE(d.Has(plain));
    EXPECT_EQ(d.Content(plain), c.new_plain ? new_plain : "last night's plain");
    if (c.ansi_kept) {
      EXPECT_EQ(d.Content(ansi), "last night's ansi");
    }
    EXPECT_FALSE(d.HasTemporaryFile());
  }
}

// A run killed (SIGKILL, a power cut) leaves its work files and its mark; the next run takes the
// work files it finds in the state the killed run put them in, and no other file of their names:
// the combined bulletin of "/A Temp1" the killed run's plain merge made, a file the sysop put at
// a work file's name afterwards.
TEST(WriteBulletins, TheNextRunTakesOnlyTheWorkFilesAKilledRunLeft) {
  struct Case {
    const char* name;
    const char* combined;
    const char* killed_at;          // the file whose replacement the run was killed in ...
    int begun;                      // ... as it was begun this many times
    std::vector<std::string> kept;  // the names the next run's sweep keeps
  };
  const Case cases[] = {
      {"killed before its merge", "BULLET1", "BULLET1.BBS", 1, {"Temp4.CLR"}},
      // Its ANSI merge's combined file is the second file begun as Temp1.CLR.
      {"/A Temp1 killed after its plain merge", "Temp1", "Temp1.CLR", 2, {"Temp1.BBS", "Temp4.CLR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.State = FixtureAppendRunState(c.combined);
    std::map<std::string, std::string> files_when_killed;
    std::set<std::string> marks_when_killed;
    std::map<std::string, std::map<std::string, uint64_t>> records_when_killed;
    std::map<std::string, uint64_t> serials_when_killed;
    const std::string target = BulletinDisk::PathOf(c.killed_at);
    int begun = 0;
    d.Files.BeforeOperation = [&](long) {
      // Just after the create, with its temporary file made: a copy of the disk as a kill leaves it.
      if (d.Files.Events.empty() || begun == c.begun) return;
      const FileEvent& last = d.Files.Events.back();
      if (last.Operation != FileOperation::kCreate || last.Target != target) return;
      if (++begun < c.begun) return;
      files_when_killed = d.Files.Files;
      marks_when_killed = d.Files.Unfinished;
      records_when_killed = d.Files.RecordedWorkFiles;
      serials_when_killed = d.Files.Serials;
    };
    ASSERT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kNoStop);
    ASSERT_EQ(begun, c.begun);
    d.Files.BeforeOperation = nullptr;
    // The disk as the kill left it, and a file of the sysop's at one of the work files' names.
    d.Files.Files = files_when_killed;
    d.Files.Unfinished = marks_when_killed;
    d.Files.RecordedWorkFiles = records_when_killed;
    d.Files.Serials = serials_when_killed;
    d.Put("Temp4.CLR", "the sysop's");
    const std::map<std::string, std::string> before = d.Bulletins();
    ASSERT_EQ(StopCode([&] {
                OutputDirectories output;
                LockOutputDirectories(d.Console, d.Files, d.Clock, d.State.Config, d.State.Node,
                                      kDefaultLockWaitSeconds, output);
                StartBulletinStage(d.Console, d.Files, output);
              }),
              kNoStop);
    std::vector<std::string> left;
    for (const auto& [name, content] : d.Bulletins()) {
      if (name.starts_with("Temp")) left.push_back(name);
    }
    EXPECT_EQ(left, c.kept);
    for (const std::string& name : c.kept) EXPECT_EQ(d.Content(name), before.at(name)) << name;
    EXPECT_FALSE(d.HasTemporaryFile());
  }
}

// Another user swaps a work file for a file of theirs (a hard link to one only root may read)
// between its writing and the merge: the merge refuses it, and nothing of it reaches the combined
// bulletin.
TEST(WriteBulletins, TheMergeReadsOnlyTheWorkFilesThisRunWrote) {
  // The number is that of the merge's first opening of this work file, the last moment at which a
  // swap can still matter.
  const long opening = FirstOperationOn(FileOperation::kOpen, "Temp2.BBS");
  BulletinDisk d;
  d.State = FixtureAppendRunState("BULLET1");
  d.Put("BULLET1.BBS", "old plain");
  d.Put("BULLET1.CLR", "old ansi");
  // The hook runs before the operation itself, so the opening already meets the other file under
  // the expected name.
  d.Files.BeforeOperation = [&d, opening](long operation) {
    if (operation == opening) d.Files.AddFile(BulletinDisk::PathOf("Temp2.BBS"), "root:secret:\r\n");
  };
  // The name matches but the file is not the one this run wrote, and the opening is answered with
  // access denied instead of its content.
  EXPECT_EQ(StopCode([&] { LockAndWriteBulletins(d.Console, d.Files, d.State); }), kDosAccessDenied);
  EXPECT_EQ(d.Content("BULLET1.BBS"), "old plain");
  EXPECT_EQ(d.Content("BULLET1.CLR"), "old ansi");
  // The search covers all files on the disk, so neither a combined, a temporary nor a work file
  // may still hold the foreign text.
  for (const auto& [path, content] : d.Files.Files) EXPECT_EQ(content.find("secret"), std::string::npos) << path;
  EXPECT_EQ(d.Console.Reports,
            std::vector<std::string>{"I/O error 5 (access denied) opening C:\\BBS\\BULL\\Temp2.BBS"});
}

TEST(WriteBulletins, RealDiskGetsTheSameGoldenFiles) {
  namespace fs = std::filesystem;
  // The random number keeps test runs that go on at the same time apart. create_directory returns
  // false for a directory that already exists, so the test ends there and the remove_all at the
  // end takes away only what was made here.
  const fs::path made = fs::temp_directory_path() / ("korval-bulletins-" + std::to_string(std::random_device{}()));
  ASSERT_TRUE(fs::create_directory(made));
  const std::string root = made.string();
  fs::create_directories(fs::path(root) / "BBS" / "BULL");
  DriveMap drives;
  // Drive C is the third entry, index 2, and is mapped to the temporary directory; "C:\BBS\BULL\"
  // thus becomes BBS/BULL below it.
  drives.Roots['C' - 'A'] = root;
  auto read = [&](const std::string& name) {
    // Binary mode keeps CR LF as it is on Windows too, where text mode would turn it into a single
    // LF and spoil the comparison.
    std::ifstream in(fs::path(root) / "BBS" / "BULL" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Lists whatever is in the directory, so a temporary or lock file left behind would show up as
  // an extra name.
  auto listing = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(root) / "BBS" / "BULL")) {
      names.insert(entry.path().filename().string());
    }
    return NamesOf(names);
  };
  MemoryConsole console;
  DiskFileSystem files(drives);
  RunState state = FixtureRunState();
  LockAndWriteBulletins(console, files, state);
  EXPECT_EQ(listing(), "DOORS.BBS DOORS.CLR GENERAL.BBS GENERAL.CLR MESSAGE.BBS MESSAGE.CLR MODEM.BBS MODEM.CLR ");
  for (const char* name : kNormalFiles) {
    ExpectSameBytes(read(name), ReadGoldenFile(std::string("normal/") + name), name);
  }

  // The first run's files are removed so that the next listing shows the append run's files alone.
  for (const char* name : kNormalFiles) fs::remove(fs::path(root) / "BBS" / "BULL" / name);
  state = FixtureAppendRunState("temp1");
  LockAndWriteBulletins(console, files, state);
  // The combined file is begun while the work file of that name stands: it takes that file's name.
  EXPECT_EQ(listing(), "Temp1.BBS Temp1.CLR ");
  ExpectSameBytes(read("Temp1.BBS"), ReadGoldenFile("append/COMBINED.BBS"), "plain");
  ExpectSameBytes(read("Temp1.CLR"), ReadGoldenFile("append/COMBINED.CLR"), "ansi");
  // The console was used for both runs, so this covers the normal one as well.
  EXPECT_TRUE(console.Reports.empty());
  fs::remove_all(root);
}

}  // namespace
