/*
 * Checks a console that buffers drawing and sends it as escape sequences to a terminal, or as
 * plain lines to a pipe, file or dumb terminal. A test makes a pseudo-terminal or pipe, builds a
 * console on its writing end, draws, and compares the bytes that arrive at the other end. The
 * fixture supplies the environment variables and a clock set by hand, so frame timing can be
 * stepped exactly; waits that really take time are measured on a separate wall clock. Signal flags
 * and standard error belong to the whole process, so they are cleared or put back around their
 * use. Tests that really stop or block the program run the console in a child process and use
 * pipes to agree on the moment to look.
 */
#include "platform/posix/posix_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_error.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_environment.h"
#include "platform/memory/stop_code.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_speaker.h"
#include "platform/posix/signal_flags.h"
#include "platform/posix/test_child.h"
#include "platform/posix/test_pseudo_terminal.h"
#include "platform/posix/test_scoped_variable.h"
#include "platform/run_stop.h"

namespace {

// A std::string rather than a literal, so that kEsc + "[2J" joins into a string instead of adding
// to a pointer.
const std::string kEsc = "\x1b";

// Polls for up to ten seconds.
bool WaitUntil(const std::function<bool()>& condition) {
  // 2000 tries with 5 ms of sleep make the ten seconds; the time the condition itself takes comes
  // on top.
  for (int tries = 0; tries < 2000; ++tries) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Reads what is waiting in a pipe without waiting for more.
std::string Drain(int fd) {
  // Without O_NONBLOCK the last read would block for as long as a write end is open, and the tests
  // usually still hold one. The loop ends on -1 when the pipe is empty and on 0 when the writers
  // are gone.
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::string data;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(got));
  // The mode belongs to the open pipe, not to this call, so a later read that means to wait would
  // fail at once if it were left on.
  fcntl(fd, F_SETFL, flags);
  return data;
}

// For a child process, where no check can report: writes every byte or gives up.
void WriteAll(int fd, std::string_view bytes) {
  // A write may take part of the bytes, so what was taken is cut from the front and the rest is
  // tried again. An interrupted write returns -1 with EINTR, removes nothing and goes round once
  // more.
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0 && errno != EINTR) return;
    if (written > 0) bytes.remove_prefix(static_cast<size_t>(written));
  }
}

// Waits up to ten seconds for a byte on the pipe; false when none came.
bool AwaitByte(int fd) {
  // A hang-up also makes poll return 1, but read then yields 0, so a closed pipe without a byte
  // counts as false. A signal during the poll gives false as well.
  pollfd ready{fd, POLLIN, 0};
  char byte = 0;
  return poll(&ready, 1, 10000) == 1 && read(fd, &byte, 1) == 1;
}

// Owns both descriptors and closes them at the end of its scope. A copy would close the same
// numbers twice, so it is passed by member, never by value. A test that closes an end itself must
// set that member to -1.
struct Pipe {
  Pipe() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    Read = fds[0];
    Write = fds[1];
  }
  ~Pipe() {
    if (Read >= 0) close(Read);
    if (Write >= 0) close(Write);
  }
  int Read = -1;
  int Write = -1;
};

// Standard error goes into a pipe for the life of the object.
class CapturedStandardError {
 public:
  // Errors is declared before Saved, so the pipe exists before descriptor 2 is pointed at it.
  // Nobody reads while the test writes, so what is captured between two calls of Take must fit the
  // pipe's buffer.
  CapturedStandardError() : Saved(dup(STDERR_FILENO)) { dup2(Errors.Write, STDERR_FILENO); }
  ~CapturedStandardError() {
    // Descriptor 2 goes back to its old target first; the pipe's own two ends are closed
    // afterwards, when the member Errors is destroyed.
    dup2(Saved, STDERR_FILENO);
    close(Saved);
  }
  std::string Take() { return Drain(Errors.Read); }

 private:
  Pipe Errors;
  int Saved;
};

// Gives each test a fresh set of variables and a fresh clock, to be handed to the consoles it
// builds. A test changes TERM or NO_COLOR through SetVariable before it builds the console that is
// to see them.
class PosixConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetVariable("TERM", "xterm");
    // The flags outlive a console, so a signal raised by one test would otherwise still be pending
    // for the next. That is why they are cleared on both sides of a test.
    ClearSignalFlags();
    // setlocale returns null when the system has no such locale. The expected glyphs need UTF-8
    // output, so the test is skipped rather than failed.
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  void TearDown() override { ClearSignalFlags(); }

  // Sets, or for a null value removes, a variable the console reads.
  void SetVariable(const std::string& name, const char* value) {
    // The old entry goes first, so a name stands in the list at most once. An empty string is kept
    // as a variable that is set but empty, which is a different case from a null value; the
    // NO_COLOR test relies on it.
    std::erase_if(Settings.Variables, [&](const auto& variable) { return variable.first == name; });
    if (value != nullptr) Settings.Variables.emplace_back(name, value);
  }

  // The default for all tests; one that needs another locale lays a ScopedVariable of its own over
  // this for a shorter scope.
  ScopedVariable Locale{"LC_ALL", "C.UTF-8"};
  SystemTerminfoOnly Terminfo;
  MemoryEnvironment Settings;
  MemoryClock Clock;
};

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(PosixConsoleTest, FrameWaitsUntil33MillisecondsAfterTheFirstChange) {
  PseudoTerminal terminal;
  PosixConsole console(terminal.Slave, Clock, Settings);
  // The clear at 1000 is the first change, so the frame is due at 1033. The write at 1032 comes
  // after 32 ms and sends nothing; the one at 1033 sends all the text gathered so far in one
  // frame.
  Clock.Milliseconds = 1000;
  console.Clear();
  console.Write("Please");
  Clock.Milliseconds = 1032;
  console.Write(" Hold");
  EXPECT_EQ(terminal.TakeOutput(), "");

  Clock.Milliseconds = 1033;
  console.Write("...");
  const std::string frame = terminal.TakeOutput();
  EXPECT_EQ(Count(frame, kEsc + "[2J"), 1u);
  EXPECT_NE(frame.find("Please Hold..."), std::string::npos) << frame;

  // The next change starts a new wait.
  console.Write("!");
  // The "!" was written at 1033, so this frame is due at 1066: 27 ms have passed at 1060 and 33 at
  // 1066.
  Clock.Milliseconds = 1060;
  console.LineBreak();
  EXPECT_EQ(terminal.TakeOutput(), "");
  Clock.Milliseconds = 1066;
  console.Write("x");
  // Just the two changed rows are sent, each cleared to its end with ESC[K, and no ESC[2J comes
  // again. Row 1 is sent from its first column although a single character was added. The last
  // move puts the cursor after the x.
  EXPECT_EQ(terminal.TakeOutput(), kEsc + "[1;1H" + kEsc + "[39mPlease Hold...!" + kEsc + "[K" + kEsc + "[2;1Hx" +
                                       kEsc + "[K" + kEsc + "[2;2H");
}

TEST_F(PosixConsoleTest, PresentSendsAtOnceAndFinishSendsTheLastFrame) {
  PseudoTerminal terminal;
  PosixConsole console(terminal.Slave, Clock, Settings);
  console.Clear();
  console.SetColour(11);
  console.Write("Banner");
  console.Present();
  // The first frame resets the attributes, goes home and clears the screen before it draws. Colour
  // 11 comes out as SGR 96, and the six letters of "Banner" leave the cursor in column 7.
  EXPECT_EQ(terminal.TakeOutput(), kEsc + "[0m" + kEsc + "[H" + kEsc + "[2J" + kEsc + "[1;1H" + kEsc + "[96mBanner" +
                                       kEsc + "[K" + kEsc + "[1;7H");
  console.Present();
  EXPECT_EQ(terminal.TakeOutput(), "") << "nothing new to send";

  // MoveTo takes the column first, the escape sequence the row first, so (1, 12) becomes
  // ESC[12;1H. No text changed, so the last frame is that move alone, followed by the attribute
  // reset.
  console.MoveTo(1, 12);
  console.Finish();
  EXPECT_EQ(terminal.TakeOutput(), kEsc + "[12;1H" + kEsc + "[0m");
  console.Finish();
  EXPECT_EQ(terminal.TakeOutput(), "") << "a second Finish does nothing";
}

TEST_F(PosixConsoleTest, HiddenCursorIsShownAgainOnTheWayOut) {
  // A cursor still hidden at the end is put right after the frame, in restore_text. One restored
  // by the program is put right within the frame, in after_rows, and then the attribute reset is
  // all that is left to do.
  struct Case {
    const char* name;
    std::vector<CursorShape> shapes;
    std::string before_rows;   // what the frame sets before drawing
    std::string after_rows;    // ... and after drawing
    std::string restore_text;  // what follows the frame
  };
  // clang-format off
  const Case cases[] = {
      {"left hidden", {CursorShape::kHidden}, kEsc + "[?25l", "", kEsc + "[?25h" + kEsc + "[0m" + kEsc + "[0 q"},
      {"restored for colour text", {CursorShape::kHidden, CursorShape::kLines6To7}, "",
       kEsc + "[?25h" + kEsc + "[0 q", kEsc + "[0m"},
      {"restored for another mode", {CursorShape::kHidden, CursorShape::kLines12To13}, "",
       kEsc + "[?25h" + kEsc + "[3 q", kEsc + "[0m"},
      {"never touched", {}, "", "", kEsc + "[0m"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal terminal;
    PosixConsole console(terminal.Slave, Clock, Settings);
    console.Write("x");
    // No time passes on the clock and nothing is presented, so the frame shows the last shape
    // alone. That is why the restored cases expect no hiding sequence in before_rows.
    for (CursorShape shape : c.shapes) console.SetCursorShape(shape);
    console.Finish();
    // The x leaves the cursor in row 1, column 2. Row 1 has text in it, so the way out moves on to
    // row 2.
    EXPECT_EQ(terminal.TakeOutput(), kEsc + "[0m" + kEsc + "[H" + kEsc + "[2J" + c.before_rows + kEsc + "[1;1H" + kEsc +
                                         "[39mx" + kEsc + "[K" + c.after_rows + kEsc + "[1;2H" + c.restore_text + kEsc +
                                         "[2;1H")
        << "the shell's line comes below the x";
  }
}

TEST_F(PosixConsoleTest, KeyEchoIsOffUntilFinishAndRestoreStepsRunLastAddedFirst) {
  PseudoTerminal terminal;
  // Taken before the console exists, as the state it has to bring back. The assertion that follows
  // makes sure echo was on at all; otherwise finding it off later would prove nothing.
  const tcflag_t before = terminal.LocalModes();
  ASSERT_NE(before & ECHO, 0u);
  std::vector<int> order;
  {
    PosixConsole console(terminal.Slave, Clock, Settings);
    // Echo goes off, but line input and signal keys stay on, so Ctrl-C still arrives as SIGINT.
    const tcflag_t during = terminal.LocalModes();
    EXPECT_EQ(during & ECHO, 0u);
    EXPECT_NE(during & ICANON, 0u);
    EXPECT_NE(during & ISIG, 0u);
    console.AddRestoreStep([&] { order.push_back(1); });
    // The failing step sits in the middle on purpose: step 1 is run after it, so its number in the
    // list shows that an exception neither ends the chain nor leaves Finish.
    console.AddRestoreStep([&] {
      order.push_back(2);
      throw std::runtime_error("a step that fails");
    });
    console.AddRestoreStep([&] { order.push_back(3); });
    console.Finish();
  }  // the destructor must not run the steps again
  // A second run by the destructor would lengthen the list to six numbers.
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(terminal.LocalModes(), before);
}

TEST_F(PosixConsoleTest, DestructorFinishesAConsoleLeftUnfinished) {
  PseudoTerminal terminal;
  const tcflag_t before = terminal.LocalModes();
  {
    // Finish is not called in this block, so the text, the cursor and the terminal modes all
    // depend on the destructor. The terminal is declared outside and can still be read afterwards.
    PosixConsole console(terminal.Slave, Clock, Settings);
    console.SetCursorShape(CursorShape::kHidden);
    console.Write("half");
  }
  const std::string output = terminal.TakeOutput();
  EXPECT_NE(output.find("half"), std::string::npos);
  EXPECT_TRUE(output.ends_with(kEsc + "[?25h" + kEsc + "[0m" + kEsc + "[0 q" + kEsc + "[2;1H")) << output;
  EXPECT_EQ(terminal.LocalModes(), before);
}

TEST_F(PosixConsoleTest, Utf8LocaleGetsGlyphsOtherLocalesAsciiStandIns) {
  struct Case {
    const char* name;
    const char* locale;
    std::string drawn;
  };
  // The bytes C9 CD BB FE 01 are code page 437 characters: a double-line corner, bar and corner, a
  // square and a smiling face. Outside UTF-8 the corners become +, the bar =, the square * and the
  // face a question mark.
  const Case cases[] = {
      {"UTF-8", "C.UTF-8", "\u2554\u2550\u2557 \u25A0 \u263A"},
      {"C", "C", "+=+ * ?"},
      {"POSIX", "POSIX", "+=+ * ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // LC_ALL outranks LANG and the other LC_ variables, so the locale of the machine running the
    // test plays no part.
    ScopedVariable locale("LC_ALL", c.locale);
    PseudoTerminal terminal;
    PosixConsole console(terminal.Slave, Clock, Settings);
    console.Write("\xC9\xCD\xBB \xFE \x01");
    console.Present();
    const std::string output = terminal.TakeOutput();
    EXPECT_NE(output.find(kEsc + "[39m" + c.drawn + kEsc + "[K"), std::string::npos) << output;
    console.Finish();
  }
}

TEST_F(PosixConsoleTest, SmallTerminalShowsWhatFits) {
  PseudoTerminal terminal(40, 10);
  PosixConsole console(terminal.Slave, Clock, Settings);
  console.Write(std::string(60, 'a'));
  console.MoveTo(1, 12);
  console.Write("row twelve");
  console.Finish();
  const std::string output = terminal.TakeOutput();
  EXPECT_NE(output.find(std::string(40, 'a')), std::string::npos);
  // A run of 41 would mean that text went past the right edge and wrapped into the next row.
  EXPECT_EQ(output.find(std::string(41, 'a')), std::string::npos);
  EXPECT_EQ(output.find("twelve"), std::string::npos);
  // The ten characters of "row twelve" leave the cursor in column 11 of row 12. The row is brought
  // down to 10, the last one there is, while the column already fits.
  EXPECT_NE(output.find(kEsc + "[10;11H"), std::string::npos) << "cursor brought inside the terminal";
}

// Draws the rows a korval run leaves: the banner's ten rows, the cursor on row 12.
void DrawTenRows(Console& console) {
  // Each line is longer than 40 columns, and the cut falls inside "forty": row 1 ends in "fort" on
  // a 40-column window. The whole word in the output therefore shows that a row was not cut.
  console.Clear();
  for (int row = 1; row <= 10; ++row) {
    console.MoveTo(1, row);
    console.Write("row " + std::to_string(row) + " of a run, long enough to pass forty columns");
  }
  console.MoveTo(1, 12);
}

void SetWindowSize(PseudoTerminal& terminal, int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  // ASSERT leaves this helper, not the test that called it, so the test goes on after a failure
  // here.
  ASSERT_EQ(ioctl(terminal.Master, TIOCSWINSZ, &size), 0);
}

TEST_F(PosixConsoleTest, NewWindowSizeGetsTheWholeFrameAtTheNextCall) {
  PseudoTerminal terminal;
  PosixConsole console(terminal.Slave, Clock, Settings);
  DrawTenRows(console);
  console.Present();
  // Throws away the first full-size frame, so that the counts below apply to the redrawn one.
  terminal.TakeOutput();

  // The test process is not the terminal's foreground job, so the signal is sent by hand.
  SetWindowSize(terminal, 40, 10);
  // raise returns after the handler has run, so the flag is already up when the next console call
  // is made.
  raise(SIGWINCH);
  int columns = 0;
  int rows = 0;
  // Asking for the size is itself that next call: it reports the new size and also sends the
  // redrawn frame, without Write or Present.
  console.WindowSize(columns, rows);
  EXPECT_EQ(columns, 40);
  EXPECT_EQ(rows, 10);
  const std::string shrunk = terminal.TakeOutput();
  EXPECT_EQ(Count(shrunk, kEsc + "[2J"), 1u) << "drawn on a clear screen";
  EXPECT_NE(shrunk.find(kEsc + "[10;1H"), std::string::npos) << shrunk;
  EXPECT_EQ(shrunk.find(kEsc + "[11;1H"), std::string::npos) << "nothing below the window";
  EXPECT_NE(shrunk.find("row 1 of a run, long enough to pass fort"), std::string::npos);
  EXPECT_EQ(shrunk.find("forty"), std::string::npos) << "nothing right of the window";

  SetWindowSize(terminal, 80, 25);
  raise(SIGWINCH);
  console.Write("!");
  console.Present();
  const std::string grown = terminal.TakeOutput();
  EXPECT_EQ(Count(grown, kEsc + "[2J"), 1u);
  // The text cut at 40 columns comes back whole although nobody wrote it again, so the console has
  // to keep its full rows whatever the window shows.
  EXPECT_NE(grown.find("row 10 of a run, long enough to pass forty columns"), std::string::npos) << grown;
  console.Finish();
}

TEST_F(PosixConsoleTest, RunEndsWithTheCursorBelowEverythingDrawnWhateverTheHeight) {
  struct Case {
    const char* name;
    int columns;
    int rows;
    std::string ending;  // the end of what the terminal is sent
  };
  // The ten rows decide the ending. With 25 rows the cursor already stands below them, in row 12.
  // With 11 rows it is brought up to row 11, which is empty. With 10 rows no empty row is left, so
  // a line feed at the bottom scrolls one in.
  const Case cases[] = {
      {"80x25: row 12, as on the PC", 80, 25, kEsc + "[12;1H" + kEsc + "[0m"},
      {"80x11: the empty row 11", 80, 11, kEsc + "[11;1H" + kEsc + "[0m" + kEsc + "[11;1H"},
      {"40x10: a line feed below the last notice", 40, 10, kEsc + "[10;1H" + kEsc + "[0m" + kEsc + "[10;1H\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal terminal(c.columns, c.rows);
    PosixConsole console(terminal.Slave, Clock, Settings);
    DrawTenRows(console);
    console.Finish();
    const std::string output = terminal.TakeOutput();
    EXPECT_TRUE(output.ends_with(c.ending)) << testing::PrintToString(output.substr(output.size() - 40));
  }
}

TEST_F(PosixConsoleTest, LongReportIsShortenedOnTheScreenAndWholeOnStandardError) {
  // More than 3000 characters cannot fit a row of 80, and the /end at the tail shows whether the
  // end of the report survives the shortening. The report still fits a pipe's buffer, which
  // matters because it is read after it was written.
  const std::string report = "I/O error 3 (path not found) changing to /" + std::string(3000, 'x') + "/end";
  {
    SCOPED_TRACE("terminal: the whole report after the last screen");
    PseudoTerminal terminal;
    // Declared before the console, so the console is destroyed first and standard error is still
    // captured while that happens.
    CapturedStandardError errors;
    PosixConsole console(terminal.Slave, Clock, Settings);
    console.ReportFailure(report);
    console.Present();
    const std::string shown = terminal.TakeOutput();
    // The shortened form keeps the start and the tail and puts three dots between them.
    EXPECT_NE(shown.find("I/O error 3 (path not found) changing to /xxxxxxxxxx...xxx"), std::string::npos) << shown;
    EXPECT_NE(shown.find("xxx/end"), std::string::npos);
    EXPECT_EQ(shown.find(std::string(80, 'x')), std::string::npos);
    EXPECT_EQ(errors.Take(), "") << "not while the screen is drawn";
    console.Finish();
    EXPECT_EQ(errors.Take(), report + "\n");
  }
  {
    SCOPED_TRACE("pipe: the whole report at once, the short one in the lines");
    Pipe pipe;
    CapturedStandardError errors;
    PosixConsole console(pipe.Write, Clock, Settings);
    console.ReportFailure(report);
    // A pipe has no drawn screen to spoil, so the whole report need not wait for Finish as it does
    // on a terminal.
    EXPECT_EQ(errors.Take(), report + "\n");
    console.Finish();
    EXPECT_EQ(Drain(pipe.Read), ShortenedToRow(report) + "\n");
  }
}

TEST_F(PosixConsoleTest, LinesThatCannotBeWrittenAreToldOnStandardError) {
  // Opening /dev/full succeeds and each write to it fails with "no space left", so the error first
  // shows when the lines are sent.
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  CapturedStandardError errors;
  {
    PosixConsole console(full, Clock, Settings);
    console.Write("Creating ANSI Bulletin");
    console.Finish();
  }
  close(full);
  // Comparing the complete text also shows that the failure is told once, although both Finish and
  // the destructor have run.
  EXPECT_EQ(errors.Take(),
            "I/O error 101 (" + std::string(DosErrorName(kDosDiskWrite)) + ") writing standard output\n");
}

// Ctrl-S holds the terminal's output: the frame write waits. Termination must end that wait, and
// the way out lets the output go so the terminal is given back.
TEST_F(PosixConsoleTest, HeldOutputGivesWayToTerminationAndIsLetGo) {
  struct Case {
    const char* name;
    int signal_number;
    int exit_code;
  };
  // The first three codes are 128 plus the signal number: SIGTERM is 15 and gives 143, SIGHUP is 1
  // and gives 129, SIGQUIT is 3 and gives 131. An interrupt has its own code, 255.
  const Case cases[] = {
      {"termination", SIGTERM, 143},
      {"hang-up", SIGHUP, 129},
      {"quit", SIGQUIT, 131},
      {"interrupt", SIGINT, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal terminal;
    const int slave = terminal.Slave;
    ASSERT_EQ(write(terminal.Master, "\x13", 1), 1);  // Ctrl-S typed
    // A terminal whose output is held stops polling as writable, so a poll result of 0 tells that
    // the Ctrl-S has taken effect. The child is started after that, or its frame might slip
    // through.
    pollfd room{slave, POLLOUT, 0};
    ASSERT_TRUE(WaitUntil([&] { return poll(&room, 1, 0) == 0; })) << "output never held";
    Pipe drawing;
    const pid_t child = terminal.StartChild([&] {
      PosixConsole console(slave, Clock, Settings);
      int code = 0;
      try {
        console.Clear();
        console.SetCursorShape(CursorShape::kHidden);
        console.Write("Scanning Line Number: 7");
        // Sent before Present, because Present is the call that gets stuck. The parent therefore
        // knows that the text is written, but not that the child is already waiting.
        WriteAll(drawing.Write, "d");
        console.Present();
        console.Write("8");
      } catch (const RunStop& stop) {
        // The exception carries the exit code out of whichever console call noticed the signal.
        // Finish comes after the catch, so it runs with or without a stop.
        code = stop.ExitCode;
      }
      console.Finish();
      return code;
    });
    ASSERT_TRUE(AwaitByte(drawing.Read));
    PosixClock wall;
    // The child may not wait yet; the signal is sent again until it ends.
    const int64_t start = wall.MonotonicMilliseconds();
    std::string change;
    // At most 100 rounds of 10 ms, about one second. Sending to a child that has ended but is not
    // yet collected does no harm, and the loop stops as soon as waitpid has collected it.
    for (int tries = 0; tries < 100; ++tries) {
      kill(child, c.signal_number);
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        change = WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status)) : "killed";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Reached without a result if the child outlived all the rounds; the time check below then
    // fails too.
    if (change.empty()) change = NextChildChange(child);
    EXPECT_EQ(change, "exited with " + std::to_string(c.exit_code));
    EXPECT_LT(wall.MonotonicMilliseconds() - start, 1000);
    EXPECT_EQ(poll(&room, 1, 0), 1) << "the output is let go";
    const std::string output = terminal.TakeOutput();
    EXPECT_NE(output.find("Scanning Line Number: 7"), std::string::npos) << output;
    EXPECT_NE(output.find(kEsc + "[?25h"), std::string::npos) << "cursor shown again";
  }
}

TEST_F(PosixConsoleTest, StartupVideoModeReadOffTermAndOutput) {
  struct Case {
    const char* name;
    const char* term;
    int mode;
  };
  // On a terminal the mode follows TERM. The pipe in the loop gets colour text in both cases, even
  // when TERM names a monochrome terminal.
  const Case cases[] = {
      {"colour", "xterm-256color", kVideoModeColourText},
      {"monochrome", "xterm-mono", kVideoModeMonochrome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetVariable("TERM", c.term);
    PseudoTerminal terminal;
    PosixConsole on_terminal(terminal.Slave, Clock, Settings);
    EXPECT_EQ(on_terminal.StartupVideoMode(), c.mode);
    EXPECT_TRUE(on_terminal.IsTerminal());
    EXPECT_TRUE(on_terminal.DrawsOnTerminal());
    Pipe pipe;
    PosixConsole on_pipe(pipe.Write, Clock, Settings);
    EXPECT_EQ(on_pipe.StartupVideoMode(), kVideoModeColourText);
    EXPECT_FALSE(on_pipe.IsTerminal());
    EXPECT_FALSE(on_pipe.DrawsOnTerminal());
  }
}

TEST_F(PosixConsoleTest, PipeGetsNoEscapeByteOnlyPlainLinesAtFinish) {
  Pipe pipe;
  PosixConsole console(pipe.Write, Clock, Settings);
  Clock.Step = 50;  // every frame would be due
  console.Clear();
  console.SetCursorShape(CursorShape::kHidden);
  console.SetColour(11);
  console.Write("\xFE Please Hold...   ");
  console.MoveTo(2, 3);
  console.SetColour(13);
  // These bytes would clear the screen and ring the bell if they went out raw. They are drawn as
  // their code page 437 characters instead, a left arrow for 1B and a bullet for 07.
  console.Write("\x1b[2J\x07");
  console.Present();
  console.SetCursorShape(CursorShape::kLines6To7);
  console.MoveTo(1, 12);
  EXPECT_EQ(Drain(pipe.Read), "");
  console.Finish();
  // Blanks at the end of a row are dropped, while the one before column 2 stays. Row 2 becomes an
  // empty line, and moving the cursor to row 12 adds no lines after the last text.
  EXPECT_EQ(Drain(pipe.Read), "\u25A0 Please Hold...\n\n \u2190[2J\u2022\n");
}

// What a run of the programs draws: colours, a hidden cursor, positions, a restored cursor.
void DrawRun(PosixConsole& console) {
  console.Clear();
  console.SetCursorShape(CursorShape::kHidden);
  console.SetColour(14);
  console.Write("\xD5\xCD\xB8");
  console.MoveTo(2, 7);
  console.SetColour(11);
  console.Write("\xFE Please Hold... ");
  console.SetColour(15);
  console.Write("42");
  // Sends a frame while the cursor is hidden. Without it the shape set next would replace the
  // hidden one before a terminal had seen it, and the tests could not look for the hiding
  // sequence.
  console.Present();
  console.SetCursorShape(CursorShape::kLines6To7);
  console.MoveTo(1, 12);
}

// Looks for ESC[ followed by digits and semicolons and then an m. ESC[96m matches; ESC[12;1H ends
// in H, and ESC[?25l stops at the question mark, so neither does.
bool HasSgr(const std::string& output) {
  for (size_t at = output.find(kEsc + "["); at != std::string::npos; at = output.find(kEsc + "[", at + 1)) {
    size_t end = at + 2;
    while (end < output.size() && ((output[end] >= '0' && output[end] <= '9') || output[end] == ';')) ++end;
    if (end < output.size() && output[end] == 'm') return true;
  }
  return false;
}

TEST_F(PosixConsoleTest, NoColorSetAndNotEmptyLeavesOutEveryColourSequence) {
  struct Case {
    const char* name;
    const char* no_color;
    bool coloured;
  };
  const Case cases[] = {
      {"unset", nullptr, true},
      {"empty", "", true},
      {"set", "1", false},
      {"any word", "no thanks", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetVariable("NO_COLOR", c.no_color);
    PseudoTerminal terminal;
    PosixConsole console(terminal.Slave, Clock, Settings);
    DrawRun(console);
    console.Finish();
    const std::string output = terminal.TakeOutput();
    // Without colour the plain resets have to go as well: ESC[0m also ends in m and would be
    // found.
    EXPECT_EQ(HasSgr(output), c.coloured) << output;
    // Writing began in column 2, so column 1 is a blank in the default colour, 39. Colours 11 and
    // 15 then give 96 and 97. Without colour the same characters follow the move directly.
    const std::string text_and_places =
        c.coloured ? kEsc + "[7;1H" + kEsc + "[39m " + kEsc + "[96m\u25A0 Please Hold... " + kEsc + "[97m42"
                   : kEsc + "[7;1H \u25A0 Please Hold... 42";
    EXPECT_NE(output.find(text_and_places), std::string::npos) << output;
    EXPECT_NE(output.find(kEsc + "[?25l"), std::string::npos) << "cursor hidden as before";
    EXPECT_TRUE(output.ends_with(kEsc + "[?25h" + kEsc + "[0 q" + kEsc + "[12;1H" + (c.coloured ? kEsc + "[0m" : "")))
        << output;
  }
}

// The cursor is hidden, shown and shaped as the terminal's terminfo entry says; a TERM without an
// entry gets the xterm sequences. A run that restores the cursor, and one that leaves it hidden.
TEST_F(PosixConsoleTest, CursorSequencesFollowTheTerminalsEntry) {
  struct Case {
    const char* name;
    const char* term;
    std::string hide;
    std::string show;
    std::string default_shape;
  };
  const Case cases[] = {
      {"xterm-256color: the bytes of every earlier run", "xterm-256color", kEsc + "[?25l", kEsc + "[?25h",
       kEsc + "[0 q"},
      {"vt100: the cursor stays, no shape", "vt100", "", "", ""},
      {"linux: its own visibility, no shape", "linux", kEsc + "[?25l" + kEsc + "[?1c", kEsc + "[?25h" + kEsc + "[?0c",
       ""},
      {"xterm-mono: no sequence at all, no underline left behind", "xterm-mono", "", "", ""},
      {"no entry: the xterm sequences", "korval-no-such-terminal", kEsc + "[?25l", kEsc + "[?25h", kEsc + "[0 q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetVariable("TERM", c.term);
    // The two ways of ending a run send the same sequences at different points, so each terminal
    // type is tried with both.
    for (const bool left_hidden : {false, true}) {
      SCOPED_TRACE(left_hidden ? "left hidden" : "restored");
      PseudoTerminal terminal;
      PosixConsole console(terminal.Slave, Clock, Settings);
      DrawRun(console);
      if (left_hidden) console.SetCursorShape(CursorShape::kHidden);
      console.Finish();
      const std::string output = terminal.TakeOutput();
      // With an empty hide string this asks for the clear and the first move side by side, so it
      // also proves that nothing was sent between them.
      EXPECT_NE(output.find(kEsc + "[2J" + c.hide + kEsc + "[1;1H"), std::string::npos) << output;
      // A restored cursor is part of the last frame and comes before the final move to row 12. One
      // left hidden is shown after that move, on the way out, with the attribute reset ahead of
      // the shape.
      const std::string ending = left_hidden ? kEsc + "[12;1H" + c.show + kEsc + "[0m" + c.default_shape
                                             : c.show + c.default_shape + kEsc + "[12;1H" + kEsc + "[0m";
      EXPECT_TRUE(output.ends_with(ending)) << output;
      if (c.default_shape.empty()) {
        // The shape sequence ends in a blank and a q, and the drawn text contains no such pair, so
        // finding one would mean that a shape was sent.
        EXPECT_EQ(output.find(" q"), std::string::npos) << output;
      }
      if (c.hide.empty()) {
        EXPECT_EQ(output.find("[?25"), std::string::npos) << output;
      }
    }
  }
}

TEST_F(PosixConsoleTest, DumbTerminalGetsPlainLinesAtFinishLikeAFile) {
  SetVariable("TERM", "dumb");
  PseudoTerminal terminal;
  const tcflag_t before = terminal.LocalModes();
  CapturedStandardError errors;
  PosixClock wall;
  int64_t tone_took = 0;
  {
    PosixConsole console(terminal.Slave, Clock, Settings);
    PosixSpeaker speaker(console);
    EXPECT_TRUE(console.IsTerminal());
    EXPECT_FALSE(console.DrawsOnTerminal());
    EXPECT_EQ(console.StartupVideoMode(), kVideoModeColourText);
    EXPECT_EQ(terminal.LocalModes() & ECHO, 0u) << "keys are not echoed on a dumb terminal either";

    Clock.Step = 50;  // every frame would be due
    DrawRun(console);
    const int64_t start = wall.MonotonicMilliseconds();
    // Two seconds of tone measured against a limit of one: a speaker that waited could not pass,
    // while a slow machine still has room.
    speaker.Tone(900, 2000);
    tone_took = wall.MonotonicMilliseconds() - start;
    // DrawRun left the cursor in row 12, so the report becomes the twelfth line: four empty lines
    // separate it from the text in row 7.
    console.ReportFailure("I/O error 5 (access denied) creating X");
    EXPECT_EQ(terminal.TakeOutput(), "") << "nothing before the end of the run";
    console.Finish();
  }
  EXPECT_LT(tone_took, 1000) << "no bell, no wait";
  // The terminal's own line discipline turns each line end into CR LF.
  EXPECT_EQ(terminal.TakeOutput(),
            "\u2552\u2550\u2555\r\n\r\n\r\n\r\n\r\n\r\n \u25A0 Please Hold... 42\r\n\r\n\r\n\r\n\r\n"
            "I/O error 5 (access denied) creating X\r\n");
  EXPECT_EQ(errors.Take(), "") << "the report is on the terminal already";
  EXPECT_EQ(terminal.LocalModes(), before);
}

TEST_F(PosixConsoleTest, PipeFailureReportGoesToStandardErrorAtOnce) {
  Pipe pipe;
  CapturedStandardError errors;
  PosixConsole console(pipe.Write, Clock, Settings);
  console.Write("Scanning");
  console.LineBreak();
  console.ReportFailure("I/O error 3 (path not found) opening C:\\LOGS\\CALLERS.LOG");
  EXPECT_EQ(errors.Take(), "I/O error 3 (path not found) opening C:\\LOGS\\CALLERS.LOG\n");
  console.Finish();
  EXPECT_EQ(Drain(pipe.Read), "Scanning\nI/O error 3 (path not found) opening C:\\LOGS\\CALLERS.LOG\n");
  // Finish writes the report among the lines of the pipe but does not send it to standard error
  // again.
  EXPECT_EQ(errors.Take(), "");
}

// `>last-run.txt 2>&1` or one pipe for both: standard error is the open file the lines go to, and
// a report stands there once, in the screen's lines; one too long for a row follows them whole.
TEST_F(PosixConsoleTest, ReportStandsOnceWhereStandardErrorIsTheOutput) {
  const std::string report = "I/O error 3 (path not found) opening C:\\LOGS\\CALLERS.LOG";
  const std::string long_report = "I/O error 3 (path not found) changing to /" + std::string(200, 'x');
  struct Case {
    const char* name;
    bool pipe;
    std::string report;
    std::string expected;
  };
  const Case cases[] = {
      {"a file", false, report, "Scanning\n" + report + "\n"},
      {"a pipe", true, report, "Scanning\n" + report + "\n"},
      {"a file, a long report", false, long_report,
       "Scanning\n" + ShortenedToRow(long_report) + "\n" + long_report + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe pipe;
    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    const int output = c.pipe ? pipe.Write : fileno(file);
    const int saved = dup(STDERR_FILENO);
    // Makes descriptor 2 a duplicate of the output, as the shell does for 2>&1. It is done before
    // the console is built, and both names then share one open file and one write position.
    dup2(output, STDERR_FILENO);
    {
      PosixConsole console(output, Clock, Settings);
      console.Write("Scanning");
      console.LineBreak();
      console.ReportFailure(c.report);
      console.Finish();
    }
    // Put back before the check below, so that a failure message goes to the real standard error
    // and not into the file under test.
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string written;
    if (c.pipe) {
      written = Drain(pipe.Read);
    } else {
      char buffer[4096];
      // The writes left the file position at the end, so a plain read would find nothing; pread
      // starts at byte 0 whatever the position.
      const ssize_t got = pread(fileno(file), buffer, sizeof buffer, 0);
      if (got > 0) written.assign(buffer, static_cast<size_t>(got));
    }
    fclose(file);
    EXPECT_EQ(written, c.expected);
  }
}

TEST_F(PosixConsoleTest, TerminalFailureReportStaysOnTheScreen) {
  PseudoTerminal terminal;
  CapturedStandardError errors;
  PosixConsole console(terminal.Slave, Clock, Settings);
  console.ReportFailure("I/O error 5 (access denied) creating X");
  console.Finish();
  EXPECT_NE(terminal.TakeOutput().find("I/O error 5 (access denied) creating X"), std::string::npos);
  EXPECT_EQ(errors.Take(), "");
}

TEST_F(PosixConsoleTest, ClosedPipeEndsOutputWithoutStoppingTheRun) {
  Pipe pipe;
  close(pipe.Read);
  // Tells the Pipe that this end is gone. Its destructor would otherwise close the number again,
  // and by then that could belong to another open file.
  pipe.Read = -1;
  PosixConsole console(pipe.Write, Clock, Settings);
  console.Write("nobody reads this");
  console.Finish();  // SIGPIPE would end the process here
  SUCCEED();
}

TEST_F(PosixConsoleTest, SignalsStopTheNextConsoleCall) {
  struct Case {
    const char* name;
    int signal_number;
    int exit_code;
    std::string screen;
  };
  const Case cases[] = {
      {"interrupt", SIGINT, 255, "Line: 12^C\n"},
      {"termination", SIGTERM, 143, "Line: 12\n"},
      {"hang-up", SIGHUP, 129, "Line: 12\n"},
      {"quit", SIGQUIT, 131, "Line: 12\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe pipe;
    PosixConsole console(pipe.Write, Clock, Settings);
    console.Write("Line: 12");
    ClearSignalFlags();
    // The default action of these signals would end the test process, so the raise has to come
    // after the console is built.
    raise(c.signal_number);
    EXPECT_EQ(PendingSignal(), c.signal_number);
    // Setting a colour draws nothing, yet it acts on the pending signal, so a run is stopped even
    // between two pieces of output.
    EXPECT_EQ(StopCode([&] { console.SetColour(15); }), c.exit_code);
    EXPECT_EQ(PendingSignal(), 0) << "acted on once";
    // The lines are still delivered after a stop. An interrupt adds ^C to them, and the other
    // three signals leave the text as it was.
    console.Finish();
    EXPECT_EQ(Drain(pipe.Read), c.screen);
  }
}

TEST_F(PosixConsoleTest, InterruptOnTerminalRedrawsEveryRow) {
  PseudoTerminal terminal;
  PosixConsole console(terminal.Slave, Clock, Settings);
  console.Clear();
  console.Write("Scanning Line Number: 7");
  console.Present();
  terminal.TakeOutput();
  raise(SIGINT);
  // The stop comes before the text is taken: the 8 is never drawn, and the ^C stands right after
  // the 7.
  EXPECT_THROW(console.Write("8"), RunStop);
  console.Finish();
  const std::string output = terminal.TakeOutput();
  // The terminal may have echoed the key anywhere: every row is drawn again.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_NE(output.find(kEsc + "[" + std::to_string(row) + ";1H"), std::string::npos) << row;
  }
  EXPECT_NE(output.find("Scanning Line Number: 7^C"), std::string::npos);
  EXPECT_NE(output.find(kEsc + "[2;1H" + kEsc + "[0m"), std::string::npos) << "cursor below the ^C";
}

TEST_F(PosixConsoleTest, SuspendGivesTheTerminalBackAndTakesItAgainWithAWholeFrame) {
  PseudoTerminal terminal;
  const tcflag_t before = terminal.LocalModes();
  ASSERT_NE(before & ECHO, 0u);
  // Two pipes for two directions. The child reports on the first that it runs again, then waits on
  // the second, so the parent can look at modes and output before Finish changes them.
  Pipe continued;
  Pipe go_on;
  const int slave = terminal.Slave;
  const pid_t child = terminal.StartChild([&] {
    PosixConsole console(slave, Clock, Settings);
    console.AddRestoreStep([&] { WriteAll(slave, "<at the end only>"); });
    // A step given with two functions is undone at a suspend and redone when the run continues.
    // The step above has one function, so it is left out of the suspend and runs at the end.
    console.AddRestoreStep([&] { WriteAll(slave, "<undo>"); }, [&] { WriteAll(slave, "<redo>"); });
    console.Clear();
    console.SetCursorShape(CursorShape::kHidden);
    console.SetColour(14);
    console.Write("Scanning Line Number: 7");
    console.Present();
    // Raises a flag and does not stop the child yet; the terminal has to be given back first,
    // which the next console call does.
    raise(SIGTSTP);
    console.Write("8");  // the suspend is made here, and the call goes on once continued
    WriteAll(continued.Write, "c");
    AwaitByte(go_on.Read);
    console.Finish();
    return PendingSignal() == 0 ? 0 : 1;
  });
  const std::string restore = kEsc + "[?25h" + kEsc + "[0m" + kEsc + "[0 q";

  ASSERT_EQ(NextChildChange(child), "stopped by " + std::to_string(SIGTSTP));
  const std::string suspended = terminal.TakeOutput();
  EXPECT_NE(suspended.find("Scanning Line Number: 7"), std::string::npos) << suspended;
  // The cursor and colours are restored before the step's own undo, so the undo is the last thing
  // sent before the child stops.
  EXPECT_TRUE(suspended.ends_with(restore + "<undo>")) << suspended;
  EXPECT_EQ(terminal.LocalModes(), before) << "key echo back on while stopped";

  ASSERT_EQ(kill(child, SIGCONT), 0);
  // The modes are looked at after this byte, because kill returns before the child has taken the
  // terminal again.
  ASSERT_TRUE(AwaitByte(continued.Read)) << "the child never went on";
  EXPECT_EQ(terminal.LocalModes() & ECHO, 0u) << "key echo off again";
  // The shell drew on the terminal meanwhile: the screen is cleared and drawn whole, the cursor
  // hidden again.
  EXPECT_EQ(terminal.TakeOutput(), "<redo>" + kEsc + "[0m" + kEsc + "[H" + kEsc + "[2J" + kEsc + "[?25l" + kEsc +
                                       "[1;1H" + kEsc + "[93mScanning Line Number: 7" + kEsc + "[K" + kEsc + "[1;24H");

  WriteAll(go_on.Write, "g");
  EXPECT_EQ(NextChildChange(child), "exited with 0");
  // The 8 was missing from the frame after the continue: no time passed on the child's clock, so
  // it waited for Finish.
  const std::string finished = terminal.TakeOutput();
  EXPECT_NE(finished.find("8"), std::string::npos) << finished;
  // The steps run last added first, so the undo comes ahead of the step meant for the end, and
  // both come after the cursor has left the drawn row.
  EXPECT_TRUE(finished.ends_with(restore + kEsc + "[2;1H<undo><at the end only>")) << finished;
  EXPECT_EQ(terminal.LocalModes(), before);
}

TEST_F(PosixConsoleTest, AStopOfTheRunWinsOverASuspendAndAPipeJustStops) {
  struct Case {
    const char* name;
    std::vector<int> signals;
    bool stops;
    int exit_code;
  };
  const Case cases[] = {
      {"suspend alone", {SIGTSTP}, true, 0},
      {"interrupt wins", {SIGTSTP, SIGINT}, false, 255},
      {"termination wins", {SIGTSTP, SIGTERM}, false, 143},
      {"hang-up wins", {SIGHUP, SIGTSTP}, false, 129},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe pipe;
    const pid_t child = StartTestChild([&] {
      PosixConsole console(pipe.Write, Clock, Settings);
      // All signals are raised before the first console call, so that call finds both requests at
      // once. The hang-up case raises the stop first, to show that the order does not decide.
      for (int signal_number : c.signals) raise(signal_number);
      // StopCode gives no value when the call returns normally, as it does after a suspend and a
      // continue, and that counts as 0.
      int code = StopCode([&] { console.Write("x"); }).value_or(0);
      // A stop forgets the suspend request with the rest.
      return PendingSignal() == 0 ? code : 1;
    });
    if (c.stops) {
      ASSERT_EQ(NextChildChange(child), "stopped by " + std::to_string(SIGTSTP));
      EXPECT_EQ(Drain(pipe.Read), "") << "nothing to give back on a pipe";
      ASSERT_EQ(kill(child, SIGCONT), 0);
    }
    EXPECT_EQ(NextChildChange(child), "exited with " + std::to_string(c.exit_code));
  }
}

TEST_F(PosixConsoleTest, HandlersOnlyRaiseFlagsAndLetABlockedReadReturn) {
  Pipe pipe;
  PosixConsole console(pipe.Write, Clock, Settings);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH}) {
    struct sigaction action {};
    sigaction(signal_number, nullptr, &action);
    // With SA_RESTART the system would resume a blocked read by itself, and the program would not
    // notice the signal until a key came.
    EXPECT_EQ(action.sa_flags & SA_RESTART, 0) << signal_number;
    EXPECT_NE(action.sa_handler, SIG_DFL);
    EXPECT_NE(action.sa_handler, SIG_IGN);
  }
  struct sigaction pipe_action {};
  sigaction(SIGPIPE, nullptr, &pipe_action);
  EXPECT_EQ(pipe_action.sa_handler, SIG_IGN);

  // Interrupts keep coming until the read gives up; a byte ends the read if it never does.
  Pipe keys;
  std::atomic<bool> done = false;
  // The signal is aimed at this thread, because one sent to the process could be handled by the
  // presser and leave the read asleep.
  const pthread_t reader = pthread_self();
  std::thread presser([&] {
    // One signal would not be enough: if it landed before the read had begun, it would not
    // interrupt it. 200 rounds of 10 ms give two seconds, after which the byte ends the read and
    // the checks below fail instead of hanging.
    for (int i = 0; i < 200 && !done; ++i) {
      pthread_kill(reader, SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!done) {
      EXPECT_EQ(write(keys.Write, "k", 1), 1);
    }
  });
  char key = 0;
  const ssize_t got = read(keys.Read, &key, 1);
  // Saved at once, because the join and the checks that follow may change errno.
  const int read_errno = errno;
  done = true;
  presser.join();
  EXPECT_EQ(got, -1);
  EXPECT_EQ(read_errno, EINTR);
  EXPECT_EQ(PendingSignal(), SIGINT);
  ClearSignalFlags();
  console.Finish();
}

TEST_F(PosixConsoleTest, SpeakerRingsTheBellAfterTheFrameThenWaits) {
  PseudoTerminal terminal;
  PosixConsole console(terminal.Slave, Clock, Settings);
  PosixSpeaker speaker(console);
  // The tone is timed on the real clock, since the fixture's clock does not show how long a call
  // took.
  PosixClock wall;
  console.Write(" \xFE Sorry... KORVAL.CFG Was Not Found");
  const int64_t start = wall.MonotonicMilliseconds();
  // There was no Present, so the speaker has to bring out the waiting frame itself; otherwise the
  // bell would sound before its message could be read.
  speaker.Tone(900, 60);
  EXPECT_GE(wall.MonotonicMilliseconds() - start, 60);
  const std::string output = terminal.TakeOutput();
  const size_t message = output.find("Sorry");
  ASSERT_NE(message, std::string::npos);
  // The first bell found is also the last byte, so there is exactly one and nothing follows it.
  EXPECT_EQ(output.find('\a'), output.size() - 1);
  EXPECT_LT(message, output.find('\a'));
  console.Finish();
}

TEST_F(PosixConsoleTest, SpeakerIsSilentWithoutATerminal) {
  Pipe pipe;
  PosixConsole console(pipe.Write, Clock, Settings);
  PosixSpeaker speaker(console);
  PosixClock wall;
  const int64_t start = wall.MonotonicMilliseconds();
  speaker.Tone(900, 2000);
  // Without a terminal there is no bell, so waiting out the two seconds would only hold up the
  // run.
  EXPECT_LT(wall.MonotonicMilliseconds() - start, 1000);
  console.Finish();
  EXPECT_EQ(Drain(pipe.Read), "");
}

}  // namespace
