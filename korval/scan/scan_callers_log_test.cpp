#include "korval/scan/scan_callers_log.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "korval/node_info.h"
#include "korval/run_config.h"
#include "korval/scan/log_blocks.h"
#include "korval/scan/log_reader.h"
#include "korval/scan/stat_table.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/stop_code.h"
#include "platform/pc_colours.h"
#include "platform/run_stop.h"

namespace {

// 39 characters written from column 2, so they fill columns 2 to 40 and the number starts at
// column 41.
const std::string kLabel = "\xfe Please Hold... Scanning Line Number: ";

struct ScanFixture {
  MemoryConsole Console;
  MemoryFileSystem Files;
  MemoryClock Clock;
  RunConfig Config;
  // The log directory carries its closing slash because the scan joins directory and file name as
  // plain text.
  NodeInfo Node{"/logs/", "/bulletins/"};
  StatTable Table;

  explicit ScanFixture(std::string log = "") {
    Files.AddFile("/logs/Callers.Log", std::move(log));
    Files.AddDirectory("/bbs");
    // Differs from the log's directory, so an empty LogDirectory leads to another place than
    // /logs.
    Files.Current = "/bbs";
  }

  // The exit code of the stop, or kNoStop when the scan ran to its end.
  std::optional<int> Scan(int wait_seconds = kNoSilenceBound) {
    return StopCode([&] { ScanCallersLog(Console, Files, Clock, Config, Node, Table, wait_seconds); });
  }

  std::string Row(int row) const { return TrimmedRowText(Console.Model, row); }
};

// The CR and LF count towards the size of a log: a line of "CALLER" takes 8 bytes, which the tests
// with small pieces build on.
std::string Lines(const std::string& line, int count) {
  std::string log;
  for (int i = 0; i < count; ++i) log += line + "\r\n";
  return log;
}

TEST(ScanCallersLog, ThreeLinesShowRowsSevenAndEight) {
  ScanFixture fixture("Caller one at 2400 bps\r\nnode 1 executed door a\r\nANSI\r\n");
  ASSERT_EQ(fixture.Scan(), kNoStop);

  EXPECT_EQ(fixture.Row(7), " " + kLabel + "3");
  // 3 lines times 84 keywords.
  EXPECT_EQ(fixture.Row(8), " \xfe There Were 252 Calculations Made!");
  const Screen& screen = fixture.Console.Model;
  for (int column = 2; column <= 40; ++column) EXPECT_EQ(CellAt(screen, column, 7).Colour, kLightCyan) << column;
  // The label's closing space still has the label's colour; the change to white comes just before
  // the number.
  EXPECT_EQ(CellAt(screen, 40, 7).Byte, ' ');
  EXPECT_EQ(CellAt(screen, 41, 7).Colour, kWhite);
  for (int column = 2; column <= 36; ++column) EXPECT_EQ(CellAt(screen, column, 8).Colour, kLightMagenta) << column;
  // The line break after the row 8 text leaves the cursor at the start of row 9, with the colour
  // as last set.
  EXPECT_EQ(screen.Column, 1);
  EXPECT_EQ(screen.Row, 9);
  EXPECT_EQ(screen.Colour, kLightMagenta);

  EXPECT_EQ(fixture.Table.LineCount, 3);
  // Lines are matched upper-cased, and one line can count for several keywords: the first holds
  // both 2400 BPS and CALLER, the second both NODE 1 and EXECUTED DOOR A.
  EXPECT_EQ(fixture.Table.Counts[2], 1);   // 2400 BPS
  EXPECT_EQ(fixture.Table.Counts[12], 1);  // CALLER
  EXPECT_EQ(fixture.Table.Counts[14], 1);  // ANSI
  EXPECT_EQ(fixture.Table.Counts[17], 1);  // NODE 1
  EXPECT_EQ(fixture.Table.Counts[60], 1);  // EXECUTED DOOR A
  // The scan itself fills in the line count and the keyword counts; this total comes from
  // FinishStatTable.
  EXPECT_EQ(fixture.Table.DoorTotal, 1);
  EXPECT_EQ(fixture.Files.OpenFiles, 0);
}

TEST(ScanCallersLog, LogsWithoutLinesShowNoNumberAndNoSearches) {
  // The Ctrl-Z case is written as two literals because the C and A of CALLER are hex digits and
  // would be read as part of the \x escape.
  struct Case {
    const char* name;
    std::string log;
  };
  // clang-format off
  const Case cases[] = {{"empty", ""}, {"Ctrl-Z first", "\x1a" "CALLER\r\nANSI\r\n"}};
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanFixture fixture(c.log);
    ASSERT_EQ(fixture.Scan(), kNoStop);
    // The untrimmed row is used so that column 41 can be seen to be blank. No 0 appears there, as
    // the figure shown starts at 0 and is written only when it changes.
    EXPECT_EQ(RowText(fixture.Console.Model, 7).substr(0, 41), " " + kLabel + " ");
    EXPECT_EQ(fixture.Row(8), " \xfe There Were 0 Calculations Made!");
    EXPECT_EQ(fixture.Table.LineCount, 0);
    for (int k = 1; k <= kKeywordCount; ++k) EXPECT_EQ(fixture.Table.Counts[static_cast<size_t>(k)], 0) << k;
  }
}

TEST(ScanCallersLog, ReadsInSmallPiecesCountTheSame) {
  std::string log = Lines("12/01/96 08:13  NODE 8  Caller: TOM at 16800 bps", 40) +
                    Lines(std::string(64, ' ') + "EXECUTED DOOR B and more", 3) + "ANSI\r" + "\nRIP \r\n" +
                    Lines("lower case: executed door k, requested e:\\cdrom", 5) + "last line without CR";
  ScanFixture whole(log);
  ASSERT_EQ(whole.Scan(), kNoStop);
  ASSERT_EQ(whole.Table.LineCount, 51);
  // A plain file is read at its blocks' offsets (ReadAt), a device one read after another (Read).
  for (bool device : {false, true}) {
    for (size_t chunk : {1u, 2u, 13u, 78u, 79u, 80u, 81u, 1000u}) {
      SCOPED_TRACE(std::string(device ? "device" : "plain file") + ", pieces of " + std::to_string(chunk));
      ScanFixture pieces(log);
      pieces.Files.ReadChunk = chunk;
      if (device) pieces.Files.Devices.insert("/logs/Callers.Log");
      ASSERT_EQ(pieces.Scan(), kNoStop);
      EXPECT_EQ(pieces.Table.LineCount, 51);
      EXPECT_EQ(pieces.Table.Counts, whole.Table.Counts);
      EXPECT_EQ(pieces.Row(7), " " + kLabel + "51");
      EXPECT_EQ(pieces.Row(8), " \xfe There Were 4284 Calculations Made!");
      EXPECT_EQ(pieces.Table.Log.Bytes, static_cast<int64_t>(log.size()));
      EXPECT_EQ(pieces.Table.Log.Start, log.substr(0, kLogStartBytes));
    }
  }
  EXPECT_EQ(whole.Table.Counts[61], 3);
  EXPECT_EQ(whole.Table.Counts[69], 5);
  EXPECT_EQ(whole.Table.Counts[31], 5);
  EXPECT_EQ(whole.Table.Counts[15], 1);
  EXPECT_EQ(whole.Table.CdRomRequests, 5);
}

TEST(ScanCallersLog, NumberIsWrittenPerBlockNotPerLine) {
  ScanFixture one(Lines("CALLER", 1));
  ASSERT_EQ(one.Scan(), kNoStop);
  ScanFixture many(Lines("CALLER", 5000));
  ASSERT_EQ(many.Scan(), kNoStop);
  // 5000 lines of 8 bytes are 40000 bytes and still come as one block, so "5000" costs the same
  // one move and one write as "1".
  EXPECT_EQ(many.Console.Calls, one.Console.Calls);
  EXPECT_EQ(many.Row(7), " " + kLabel + "5000");
}

// A console that keeps the progress row of every frame it is asked to show.
class ProgressFramesConsole : public MemoryConsole {
 public:
  void PresentBeforeWait() override {
    MemoryConsole::PresentBeforeWait();
    Frames.push_back(TrimmedRowText(Model, 7));
  }
  std::vector<std::string> Frames;
};

// One line that goes on block after block (a device of zeros, a log without CR): the mark after
// the figure turns by the clock, and each turn is shown at once, so that no pace of blocks can
// keep showing one glyph.
TEST(ScanCallersLog, TheMarkTurnsByTheClockAndEachTurnIsShown) {
  struct Case {
    const char* name;
    int64_t milliseconds_per_block;
  };
  // 125 ms a turn: a turn every block, every other block, every fourth block.
  const Case cases[] = {{"a slow log", 200}, {"every other block", 70}, {"every fourth block", 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgressFramesConsole console;
    MemoryFileSystem files;
    files.AddFile("/logs/Callers.Log", std::string(size_t{2} << 20, 'x'));
    MemoryClock clock;
    clock.Step = c.milliseconds_per_block;
    RunConfig config;
    const NodeInfo node{"/logs/", "/bulletins/"};
    StatTable table;
    ASSERT_EQ(StopCode([&] { ScanCallersLog(console, files, clock, config, node, table, kNoSilenceBound); }), kNoStop);
    ASSERT_GE(console.Frames.size(), 6u);
    const std::string glyphs = "|/-\\";
    for (size_t i = 0; i < console.Frames.size(); ++i) {
      EXPECT_EQ(console.Frames[i], " " + kLabel + "1 " + glyphs[i % glyphs.size()]) << "turn " << i;
    }
    EXPECT_EQ(TrimmedRowText(console.Model, 7), " " + kLabel + "1") << "the mark is gone once the log ends";
  }
}

TEST(ScanCallersLog, FrameIsPresentedOnlyBeforeTheLogWaits) {
  struct Case {
    const char* name;
    bool device;
    bool waits;  // past its content the device waits, and a signal comes during the wait
    long presents;
  };
  const Case cases[] = {
      {"plain file, read block by block", false, false, 0},
      {"device that ends after its content", true, false, 0},
      {"device that waits after its content", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanFixture fixture(Lines("CALLER", 30));
    // Two lines to a piece, so the 240 bytes take 15 reads with content; none of them may present
    // a frame.
    fixture.Files.ReadChunk = 16;
    if (c.device) fixture.Files.Devices.insert("/logs/Callers.Log");
    // Stays -1 if the wait never happens, so the check below cannot pass by chance.
    long presents_at_wait = -1;
    std::string progress_at_wait;
    if (c.waits) {
      fixture.Files.WhileWaiting = [&] {
        presents_at_wait = fixture.Console.Presents;
        progress_at_wait = fixture.Row(7);
        // Ends a scan that would otherwise wait for more of the log; the exit code then comes back
        // from Scan.
        fixture.Console.PendingSignalExit = 143;
      };
    }
    EXPECT_EQ(fixture.Scan(), c.waits ? std::optional<int>(143) : kNoStop);
    EXPECT_EQ(fixture.Console.Presents, c.presents);
    if (c.waits) {
      EXPECT_EQ(presents_at_wait, 1) << "the frame goes out before the wait";
      // All 30 lines are counted and shown before the wait, not held back until more comes.
      EXPECT_EQ(progress_at_wait, " " + kLabel + "30");
    }
  }
}

// A pipe or a device that sends nothing holds the run (and the bulletin directories' locks) no
// longer than KORVAL_LOCK_WAIT: the wait is said once on standard error, and its end is an I/O
// error that names the log. A plain file's reads never say it.
TEST(ScanCallersLog, ALogThatSendsNothingEndsTheRunAfterTheWait) {
  struct Case {
    const char* name;
    bool device;
    int wait_seconds;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"device", true, 600, {"Waiting up to 600 seconds for /logs/Callers.Log, which sends nothing"}},
      {"device, no wait at all", true, 0, {}},
      {"plain file", false, 600, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanFixture fixture(Lines("CALLER", 3));
    fixture.Files.ReadChunk = 8;
    if (c.device) fixture.Files.Devices.insert("/logs/Callers.Log");
    fixture.Files.SilenceRunsOut = true;
    EXPECT_EQ(fixture.Scan(c.wait_seconds), c.device ? std::optional<int>(kDosDeviceReadFault) : kNoStop);
    EXPECT_EQ(fixture.Files.SilenceBounds, std::vector<int>{c.wait_seconds}) << "the limit reaches the file system";
    EXPECT_EQ(fixture.Console.Notes, c.notes);
    if (!c.device) continue;
    ASSERT_EQ(fixture.Console.Reports.size(), 1u);
    EXPECT_EQ(fixture.Console.Reports[0],
              IoErrorReport(kDosDeviceReadFault, "reading",
                            "/logs/Callers.Log: it sent nothing for " + std::to_string(c.wait_seconds) +
                                " seconds (KORVAL_LOCK_WAIT)"));
    EXPECT_EQ(fixture.Row(7), " " + kLabel + "3") << "what came before the wait is counted";
    EXPECT_EQ(fixture.Files.OpenFiles, 0);
  }
}

// The console of a run whose signal (a request to end it) comes while the scan waits for a read:
// right after the frame is presented before the wait, which is when the read goes on.
class SignalDuringWaitConsole : public MemoryConsole {
 public:
  void PresentBeforeWait() override {
    MemoryConsole::PresentBeforeWait();
    PendingSignalExit = 143;
    {
      std::lock_guard<std::mutex> hold(Lock);
      Presented = true;
    }
    Changed.notify_all();
  }
  void AwaitPresent() {
    std::unique_lock<std::mutex> hold(Lock);
    Changed.wait(hold, [this] { return Presented; });
  }

 private:
  std::mutex Lock;
  std::condition_variable Changed;
  bool Presented = false;
};

TEST(ScanCallersLog, SignalDuringASlowReadOfALaneEndsTheRunBeforeAnotherRead) {
  for (size_t lanes : {size_t{2}, size_t{4}}) {
    SCOPED_TRACE(std::to_string(lanes) + " lanes");
    // One line across many blocks: the progress row changes nothing from block to block, so no
    // console call of its own would see the signal.
    MemoryFileSystem files;
    const uint64_t size = kLeastLaneLog;
    files.AddFile("/logs/Callers.Log", std::string(size, 'x'));
    // The second block, the first lane's, waits for the disk until the scan waits for it too.
    SignalDuringWaitConsole console;
    files.SlowReadOffsets = {BlockSizeForLog(size, lanes, kCallersLogBlockSize)};
    files.WhileReading = [&console] { console.AwaitPresent(); };
    RunConfig config;
    MemoryClock clock;
    const NodeInfo node{"/logs/", "/bulletins/"};
    StatTable table;
    EXPECT_EQ(StopCode([&] {
                ScanCallersLog(console, files, clock, config, node, table, kNoSilenceBound, FastestMatchPath(), lanes);
              }),
              143);
    long reads = 0;
    for (const FileEvent& event : files.Events) reads += event.Operation == FileOperation::kRead ? 1 : 0;
    // The caller's first block and the lanes' first ones, asked together: a lane whose thread had
    // not begun its read when the run ended begins none.
    EXPECT_GE(reads, 2);
    EXPECT_LE(reads, static_cast<long>(lanes)) << "no read after the blocks asked when the signal came";
    EXPECT_EQ(console.Presents, 1);
    EXPECT_EQ(files.OpenFiles, 0);
  }
}

TEST(ScanCallersLog, CtrlZEndsTheLogAndNothingAfterIsRead) {
  // Read in pieces: a Ctrl-Z in a piece that leaves part of the block to read ends the reads there;
  // one in the piece that fills the block is found in its lines, and no other block is read.
  struct Case {
    const char* name;
    std::string log;
    size_t chunk;  // the most bytes a read gives
    long reads;
    int64_t lines;
  };
  // A log of 3 MiB, read in one lane's blocks.
  std::string filled = Lines("CALLER", 4) + "ANSI" + std::string(kOneLaneBlockSize - 100, 'x') + "\x1a";
  filled += Lines("CALLER", 3) + std::string(3 * kCallersLogBlockSize, 'y');
  // clang-format off
  const std::vector<Case> cases = {
      {"in the first piece", "CALLER\r\nANSI\x1a" "CALLER\r\n" + std::string(600000, 'x'), 4096, 1, 2},
      {"in the piece that fills the first block", filled, kOneLaneBlockSize / 4, 4, 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanFixture fixture(c.log);
    fixture.Files.ReadChunk = c.chunk;
    ASSERT_EQ(fixture.Scan(), kNoStop);
    EXPECT_EQ(fixture.Table.LineCount, c.lines);
    EXPECT_EQ(fixture.Table.Counts[12], c.lines - 1);
    EXPECT_EQ(fixture.Table.Counts[14], 1);
    long reads = 0;
    for (const FileEvent& event : fixture.Files.Events) reads += event.Operation == FileOperation::kRead ? 1 : 0;
    EXPECT_EQ(reads, c.reads);
  }
}

TEST(ScanCallersLog, LogExtentIsTheLogUpToItsEndOrCtrlZ) {
  struct Case {
    const char* name;
    std::string log;
    int64_t bytes;
    std::string start;
  };
  const std::string long_log = Lines(std::string(70, 'a'), 20);
  // clang-format off
  const Case cases[] = {
      {"empty", "", 0, ""},
      {"shorter than the kept start", "CALLER\r\nANSI", 12, "CALLER\r\nANSI"},
      {"longer: its first bytes kept", long_log, static_cast<int64_t>(long_log.size()), long_log.substr(0, kLogStartBytes)},
      {"a Ctrl-Z ends it", "CALLER\r\nANSI\x1a" "CALLER\r\n" + long_log, 12, "CALLER\r\nANSI"},
      {"a Ctrl-Z past the kept start", long_log + "\x1a" "tail", static_cast<int64_t>(long_log.size()),
       long_log.substr(0, kLogStartBytes)},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (bool device : {false, true}) {
      for (size_t chunk : {7u, 100u, 1000000u}) {
        SCOPED_TRACE(std::string(c.name) + (device ? ", device" : ", plain file") + ", pieces of " +
                     std::to_string(chunk));
        ScanFixture fixture(c.log);
        fixture.Files.ReadChunk = chunk;
        if (device) fixture.Files.Devices.insert("/logs/Callers.Log");
        fixture.Table.Log.Bytes = 99;  // a scan starts its own
        ASSERT_EQ(fixture.Scan(), kNoStop);
        EXPECT_EQ(fixture.Table.Log.Bytes, c.bytes);
        EXPECT_EQ(fixture.Table.Log.Start, c.start);
      }
    }
  }
}

TEST(ScanCallersLog, FinishesTheTableAfterTheScan) {
  ScanFixture fixture(Lines("LOCAL LOG ON requested d:\\x", 4) + Lines("executed door z", 2));
  fixture.Config.LocalLogons = "N";
  ASSERT_EQ(fixture.Scan(), kNoStop);
  // Four lines say LOCAL LOG ON, yet the count must come out as 0 with LocalLogons at "N". The
  // scan only hands the config on to FinishStatTable, so this shows that the call was made.
  EXPECT_EQ(fixture.Table.Counts[1], 0);
  EXPECT_EQ(fixture.Table.CdRomRequests, 4);
  EXPECT_EQ(fixture.Table.DoorTotal, 2);
  EXPECT_EQ(fixture.Table.BusiestDoor, '\0');  // picked later by the run sequence
}

TEST(ScanCallersLog, LogPathIsTheDirectoryTextFollowedByTheName) {
  struct Case {
    const char* name;
    std::string log_directory;
    std::string file;              // where the log is
    std::optional<int> exit_code;  // kNoStop: scanned
    std::string report;            // the path the report names
  };
  // clang-format off
  const Case cases[] = {
      {"directory with its slash", "/logs/", "/logs/Callers.Log", kNoStop, ""},
      {"current directory", "", "/bbs/CALLERS.LOG", kNoStop, ""},
      {"DOS separators", "\\logs\\", "/logs/callers.log", kNoStop, ""},
      {"no slash at the end", "/logs", "/logs/Callers.Log", 2, "/logsCallers.Log"},
      {"missing directory", "/nothing/", "/logs/Callers.Log", 3, "/nothing/Callers.Log"},
      {"missing file", "/logs/", "/logs/Other.Log", 2, "/logs/Callers.Log"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanFixture fixture;
    // Drops the log the fixture put into /logs, so that the case's own file is the only one to be
    // found.
    fixture.Files.Files.clear();
    fixture.Files.AddFile(c.file, "CALLER\r\n");
    fixture.Node.LogDirectory = c.log_directory;
    ASSERT_EQ(fixture.Scan(), c.exit_code);
    if (c.exit_code == kNoStop) {
      EXPECT_EQ(fixture.Table.Counts[12], 1);
      EXPECT_TRUE(fixture.Console.Reports.empty());
    } else {
      ASSERT_EQ(fixture.Console.Reports.size(), 1u);
      // The report names the path as joined, so "/logs" without a slash gives "/logsCallers.Log".
      EXPECT_EQ(fixture.Console.Reports[0], IoErrorReport(*c.exit_code, "opening", c.report));
      EXPECT_EQ(fixture.Row(7), "");  // no label before the log is open
      EXPECT_EQ(fixture.Row(8), "");
    }
  }
}

TEST(ScanCallersLog, ReadAndCloseFailuresStopWithTheirError) {
  const std::string log = Lines("CALLER", 10);
  ScanFixture clean(log);
  clean.Files.ReadChunk = 20;
  ASSERT_EQ(clean.Scan(), kNoStop);
  // Ten lines are 80 bytes: after the open come four reads of 20 bytes and one that gives nothing,
  // then the close as operation 7.
  const long last = clean.Files.Operations;  // the close

  struct Case {
    const char* name;
    long operation;
    const char* verb;
  };
  // The open is operation 1, so the first read is 2 and the third is 4.
  const Case cases[] = {{"first read", 2, "reading"}, {"third read", 4, "reading"}, {"close", last, "closing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanFixture fixture(log);
    fixture.Files.ReadChunk = 20;
    fixture.Files.FailOperationNumber = c.operation;
    fixture.Files.FailError = kDosHardwareFailure;
    ASSERT_EQ(fixture.Scan(), kDosHardwareFailure);
    ASSERT_EQ(fixture.Console.Reports.size(), 1u);
    EXPECT_EQ(fixture.Console.Reports[0], IoErrorReport(kDosHardwareFailure, c.verb, "/logs/Callers.Log"));
    // Row 8 is written after the close, so a failure at any of these points leaves it without the
    // figure.
    EXPECT_EQ(fixture.Row(8).find("Calculations"), std::string::npos);
    EXPECT_EQ(fixture.Files.OpenFiles, 0);
  }
}

}  // namespace
