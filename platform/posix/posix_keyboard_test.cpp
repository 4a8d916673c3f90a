/*
 * Feeds bytes, ends of input and signals to a PosixKeyboard and checks the keys that ReadKey gives
 * for them. Key decoding and most signals are tested over a pipe, with a console that draws on
 * /dev/null; terminal settings, the drawing before a wait and suspending need a pseudo-terminal,
 * whose master side plays the person typing. Signal flags are shared by the whole process, so the
 * tests that read keys in this process clear them at the end. A suspend stops a whole process, so
 * that test runs the keyboard in a child and watches it from outside.
 */
#include "platform/posix/posix_keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_environment.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/signal_flags.h"
#include "platform/posix/test_child.h"
#include "platform/posix/test_pseudo_terminal.h"

namespace {

// What the console reads from the environment: an xterm.
MemoryEnvironment XtermSettings() {
  MemoryEnvironment settings;
  settings.Variables = {{"TERM", "xterm"}};
  return settings;
}

void WriteAll(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// A keyboard reading a pipe, with a console that draws on /dev/null.
struct PipeKeyboard {
  MemoryClock Clock;
  int Null = open("/dev/null", O_WRONLY);
  MemoryEnvironment Settings = XtermSettings();
  // Members are built in the order they are declared, so Null, Clock and Settings must stand above
  // the console that is made from them.
  PosixConsole Console{Null, Clock, Settings};
  int Pipe[2] = {-1, -1};
  std::unique_ptr<PosixKeyboard> Keys;

  PipeKeyboard() {
    EXPECT_EQ(pipe(Pipe), 0);
    Keys = std::make_unique<PosixKeyboard>(Pipe[0], Console);
    ClearSignalFlags();
  }
  // The keyboard goes first, as it holds a reference to the console, and the console finishes
  // while its descriptor is still open.
  ~PipeKeyboard() {
    Keys.reset();
    Console.Finish();
    close(Pipe[0]);
    if (Pipe[1] >= 0) close(Pipe[1]);
    close(Null);
    ClearSignalFlags();
  }
  void CloseInput() {
    close(Pipe[1]);
    Pipe[1] = -1;
  }
  std::vector<int> Read(size_t count) {
    std::vector<int> keys;
    for (size_t i = 0; i < count; ++i) keys.push_back(Keys->ReadKey());
    return keys;
  }
};

TEST(PosixKeyboard, ReadsTypedKeysOneAtATime) {
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<int> keys;
  };
  // For the lone Esc the write end stays open, so the keyboard waits for more; after
  // kEscapeSequenceMilliseconds without a byte the Esc is taken as key 27. The two bytes of the
  // UTF-8 letter come out as one key.
  const std::vector<Case> cases = {
      {"plain keys", "+-=a ", {'+', '-', '=', 'a', ' '}},
      {"Enter as CR and as LF", "\r\n", {kKeyEnter, kKeyEnter}},
      {"arrows and function keys between the keys",
       "+\x1b[A-\x1bOP\x1b[15~\r",
       {'+', kKeyNoCharacter, '-', kKeyNoCharacter, kKeyNoCharacter, kKeyEnter}},
      {"keypad in application mode", "\x1bOk\x1bOm\x1bOM", {'+', '-', kKeyEnter}},
      {"Alt with a key", "\x1bx+", {kKeyNoCharacter, '+'}},
      {"a lone Esc once nothing follows", "\x1b", {27}},
      {"a UTF-8 letter", "\xc3\xa9", {0x82}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PipeKeyboard keyboard;
    WriteAll(keyboard.Pipe[1], c.bytes);
    EXPECT_EQ(keyboard.Read(c.keys.size()), c.keys);
  }
}

TEST(PosixKeyboard, EndOfInputIsABreak) {
  PipeKeyboard keyboard;
  // '+' is a key at once. The unfinished sequence then waits for more, meets the end of input and
  // is given up as one kKeyNoCharacter; with nothing pending, each further read is a break.
  WriteAll(keyboard.Pipe[1], "+\x1b[");
  keyboard.CloseInput();
  EXPECT_EQ(keyboard.Read(4), (std::vector<int>{'+', kKeyNoCharacter, kKeyBreak, kKeyBreak}));
}

TEST(PosixKeyboard, InterruptIsABreakThatTheConsoleDoesNotSeeAgain) {
  PipeKeyboard keyboard;
  // The flag is set before the read begins, so ReadMore finds it in its look before the wait,
  // although the pipe never gets a byte.
  ASSERT_EQ(raise(SIGINT), 0);  // noted by the console's signal flags
  EXPECT_EQ(keyboard.Keys->ReadKey(), kKeyBreak);
  EXPECT_EQ(PendingSignal(), 0);
}

TEST(PosixKeyboard, SignalWhileWaitingEndsTheWait) {
  struct Case {
    std::string name;
    int signal_number;
    int key;
    int pending_after;
  };
  const std::vector<Case> cases = {
      {"interrupt", SIGINT, kKeyBreak, 0},
      {"termination is left to the console", SIGTERM, kKeyNoCharacter, SIGTERM},
      {"hang-up is left to the console", SIGHUP, kKeyNoCharacter, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PipeKeyboard keyboard;
    const pthread_t reader = pthread_self();
    // Whether the signal comes before or during the wait, the read must end with it.
    std::thread sender([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pthread_kill(reader, c.signal_number);
    });
    const int key = keyboard.Keys->ReadKey();
    sender.join();
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(PendingSignal(), c.pending_after);
  }
}

TEST(PosixKeyboard, TerminalReadsKeysWithoutEchoUntilTheConsoleFinishes) {
  PseudoTerminal terminal;
  const termios started = terminal.Modes();
  MemoryClock clock;
  int null = open("/dev/null", O_WRONLY);
  MemoryEnvironment settings = XtermSettings();
  PosixConsole console(null, clock, settings);
  PosixKeyboard keyboard(terminal.Slave, console);
  const termios reading = terminal.Modes();
  EXPECT_EQ(reading.c_lflag & ICANON, 0u);
  EXPECT_EQ(reading.c_lflag & ECHO, 0u);
  EXPECT_NE(reading.c_lflag & ISIG, 0u);
  // The terminal turns the Enter key's CR into LF; it is still Enter. No line end is needed.
  WriteAll(terminal.Master, "+\r");
  EXPECT_EQ(keyboard.ReadKey(), '+');
  EXPECT_EQ(keyboard.ReadKey(), kKeyEnter);
  // Runs the restore step that the keyboard registered, which puts back the settings found at its
  // construction.
  console.Finish();
  const termios finished = terminal.Modes();
  EXPECT_EQ(finished.c_lflag, started.c_lflag);
  EXPECT_EQ(finished.c_iflag, started.c_iflag);
  EXPECT_EQ(finished.c_cc[VMIN], started.c_cc[VMIN]);
  close(null);
  ClearSignalFlags();
}

TEST(PosixKeyboard, ShowsTheConsoleBeforeItWaits) {
  PseudoTerminal terminal;
  MemoryClock clock;  // never advances: only Present sends the frame
  MemoryEnvironment settings = XtermSettings();
  PosixConsole console(terminal.Slave, clock, settings);
  PosixKeyboard keyboard(terminal.Slave, console);
  console.Write("READY");
  std::string shown;
  std::thread typist([&] {
    // The key is typed only after the text has come through; a ReadKey that waited without
    // presenting first would leave both threads waiting for each other.
    shown = terminal.TakeOutputThrough("READY");
    WriteAll(terminal.Master, "+");
  });
  EXPECT_EQ(keyboard.ReadKey(), '+');
  typist.join();
  EXPECT_TRUE(shown.ends_with("READY"));
  console.Finish();
  ClearSignalFlags();
}

TEST(PosixKeyboard, SuspendWhileWaitingGivesTheTerminalBackAndTheWaitGoesOn) {
  PseudoTerminal terminal;
  const termios started = terminal.Modes();
  const int slave = terminal.Slave;
  const pid_t child = terminal.StartChild([&] {
    MemoryClock clock;
    MemoryEnvironment settings = XtermSettings();
    PosixConsole console(slave, clock, settings);
    PosixKeyboard keyboard(slave, console);
    console.SetCursorShape(CursorShape::kHidden);
    console.Write("READY");
    const int key = keyboard.ReadKey();
    console.Finish();
    // The exit code carries the result to the parent: 0 for the key typed after the suspend, 2
    // when the wait ended without a character, 3 for a break, 4 for another key.
    return key == '+' ? 0 : key == kKeyNoCharacter ? 2 : key == kKeyBreak ? 3 : 4;
  });
  // Shows the cursor, resets the colours and attributes and gives the cursor its default shape.
  const std::string restore = "\x1b[?25h\x1b[0m\x1b[0 q";

  EXPECT_TRUE(terminal.TakeOutputThrough("READY").ends_with("READY")) << "the wait never began";
  ASSERT_EQ(kill(child, SIGTSTP), 0);
  ASSERT_EQ(NextChildChange(child), "stopped by " + std::to_string(SIGTSTP));
  EXPECT_TRUE(terminal.TakeOutputThrough(restore).ends_with(restore));
  EXPECT_EQ(terminal.TakeOutput(), "") << "nothing after the terminal is given back";
  const termios stopped = terminal.Modes();
  EXPECT_EQ(stopped.c_lflag, started.c_lflag) << "line editing and echo back while stopped";
  EXPECT_EQ(stopped.c_cc[VMIN], started.c_cc[VMIN]);

  ASSERT_EQ(kill(child, SIGCONT), 0);
  const std::string redrawn = terminal.TakeOutputThrough("READY");
  // Attributes reset, cursor home, screen cleared, and the cursor hidden again as the child had
  // set it before the stop.
  EXPECT_TRUE(redrawn.starts_with("\x1b[0m\x1b[H\x1b[2J\x1b[?25l")) << redrawn;
  EXPECT_TRUE(redrawn.ends_with("READY"));
  EXPECT_EQ(terminal.LocalModes() & (ICANON | ECHO), 0u) << "keys read one at a time, unechoed, again";
  WriteAll(terminal.Master, "+");
  EXPECT_EQ(NextChildChange(child), "exited with 0") << "0: the wait went on and read the key";
}

}  // namespace
