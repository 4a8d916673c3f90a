#include "platform/posix/posix_console.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/frame_pacing.h"
#include "platform/posix/signal_flags.h"
#include "platform/posix/terminal_video_mode.h"
#include "platform/posix/terminfo_cursor.h"
#include "platform/render_frame.h"
#include "platform/run_stop.h"

namespace {

enum class WriteResult { kWritten, kFailed, kGivenUp };

bool LocaleIsUtf8() {
  setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

std::string LocaleText(std::string_view cp437, bool utf8) {
  if (utf8) return Cp437ToUtf8(cp437);
  std::string text;
  for (char c : cp437) text += Cp437ToAscii(static_cast<unsigned char>(c));
  return text;
}

// Terminal settings changed from a background process would stop it with SIGTTOU; with the
// signal blocked the change is simply made. `when`: TCSADRAIN, or TCSANOW not to wait for the
// output to drain.
void SetTerminalAttributes(int fd, const termios& settings, int when = TCSADRAIN) {
  sigset_t block;
  sigset_t previous;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &previous);
  while (tcsetattr(fd, when, &settings) != 0 && errno == EINTR) {
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Unlike SetTerminalAttributes, lets the terminal stop a process that tries it from the background
// (SIGTTOU) until the shell brings it to the foreground: a run continued in the background does
// not take the terminal from the shell.
void TakeTerminal(int fd, const termios& settings) {
  while (tcsetattr(fd, TCSADRAIN, &settings) != 0 && errno == EINTR) {
  }
}

// Stops the process as the suspend key does by default; returns once it is continued.
void StopUntilContinued() {
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction flag_only {};
  sigaction(SIGTSTP, &stop, &flag_only);
  sigset_t suspend;
  sigset_t previous;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &suspend, &previous);
  raise(SIGTSTP);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGTSTP, &flag_only, nullptr);
}

// Runs one undo or redo step; one that fails must not keep the others from running.
void RunStep(const std::function<void()>& step) {
  try {
    step();
  } catch (...) {
  }
}

// Writes every byte, going on after an interrupted or partial write. A write that waits (a terminal
// held with Ctrl-S, a full pipe) gives way to a signal that ends the run: the rest is then given
// up. The signals stay blocked from the look at the flags until the wait for room has begun.
WriteResult WriteAll(int fd, std::string_view bytes) {
  const sigset_t signals = FlaggedSignals();
  while (!bytes.empty()) {
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    if (EndRequested()) {
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      return WriteResult::kGivenUp;
    }
    pollfd room{fd, POLLOUT, 0};
    const int ready = ppoll(&room, 1, nullptr, &previous);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (!(written < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))) {
      return WriteResult::kFailed;
    }
  }
  return WriteResult::kWritten;
}

// The console's own non-blocking description of the terminal, or -1: output held with Ctrl-S is
// then waited for in ppoll, which a signal always ends (a blocking write would sleep until Ctrl-Q);
// O_NONBLOCK set on the description the program was given would reach the shell sharing it.
int OpenOwnTerminal(int fd) {
  char name[PATH_MAX];
  if (ttyname_r(fd, name, sizeof name) != 0) return -1;
  const int own = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0) return -1;
  struct stat given {};
  struct stat opened {};
  if (fstat(fd, &given) != 0 || fstat(own, &opened) != 0 || !S_ISCHR(opened.st_mode) ||
      given.st_rdev != opened.st_rdev) {
    close(own);
    return -1;
  }
  return own;
}

// Output held with Ctrl-S would keep the way out from writing for as long as the user does not
// press Ctrl-Q. Turning off the flow control lets it go; the settings are put back at once.
void ReleaseHeldOutput(int fd) {
  pollfd room{fd, POLLOUT, 0};
  if (poll(&room, 1, 0) == 1) return;
  termios settings{};
  if (tcgetattr(fd, &settings) != 0 || (settings.c_iflag & IXON) == 0) return;
  termios released = settings;
  released.c_iflag &= ~static_cast<tcflag_t>(IXON);
  SetTerminalAttributes(fd, released, TCSANOW);
  SetTerminalAttributes(fd, settings, TCSANOW);
}

// Whether standard error is the open file the output goes to (`>last-run.txt 2>&1`, one pipe for
// both): what the screen's lines carry need not be written there again.
bool StandardErrorIsOutput(int output_fd) {
  struct stat output {};
  struct stat errors {};
  return fstat(output_fd, &output) == 0 && fstat(STDERR_FILENO, &errors) == 0 && output.st_dev == errors.st_dev &&
         output.st_ino == errors.st_ino;
}

// NO_COLOR: set and not empty asks for no colour; an empty value counts as unset.
bool NoColourAsked(Environment& environment) {
  const std::optional<std::string> value = environment.Variable("NO_COLOR");
  return value.has_value() && !value->empty();
}

// Every cell of a screen the terminal is not known to show; no model cell looks like it.
void ForgetShownCells(Screen& screen) { screen.Cells.fill(Cell{1, 0xFF}); }

}  // namespace

PosixConsole::PosixConsole(int output_fd, ::Clock& clock, Environment& environment)
    : OutputFd(output_fd), Clock(clock) {
  InstallSignalFlags();
  Terminal = isatty(OutputFd) == 1;
  Utf8 = LocaleIsUtf8();
  NoColour = NoColourAsked(environment);
  const std::string term = environment.Variable("TERM").value_or("");
  // A dumb terminal gets what a file gets; it still has a line discipline that echoes keys.
  Drawing = Terminal && term != "dumb";
  VideoMode = TerminalVideoMode(Drawing, term);
  if (!Terminal) {
    ErrorsInOutput = StandardErrorIsOutput(OutputFd);
    return;
  }
  if (Drawing) Cursor = TerminfoCursorSequences(term);
  OwnTerminalFd = OpenOwnTerminal(OutputFd);

  ReadWindowSize();
  termios started{};
  // A background job must not change its controlling terminal; another terminal has no jobs.
  const pid_t foreground = tcgetpgrp(OutputFd);
  if (tcgetattr(OutputFd, &started) == 0 && (foreground == -1 || foreground == getpgrp())) {
    termios quiet = started;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    SetTerminalAttributes(OutputFd, quiet);
    AddRestoreStep([fd = OutputFd, started] { SetTerminalAttributes(fd, started); },
                   [fd = OutputFd, quiet] { TakeTerminal(fd, quiet); });
  }
}

PosixConsole::~PosixConsole() {
  if (!Finished) Finish();
  if (OwnTerminalFd >= 0) close(OwnTerminalFd);
}

void PosixConsole::ReadWindowSize() {
  winsize size{};
  if (Drawing && ioctl(OutputFd, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0) {
    Columns = size.ws_col;
    Rows = size.ws_row;
  }
}

void PosixConsole::FollowResize() {
  if (!TakeResize() || !Drawing || Finished) return;
  ReadWindowSize();
  // What the terminal kept of the old picture is unknown: the whole frame is drawn on a clear
  // screen (the first frame does that anyway).
  if (FirstFrame) return;
  FirstFrame = true;
  SendFrame();
}

void PosixConsole::FollowWhileWaiting() {
  while (PendingSignal() == SIGTSTP) Suspend();
  FollowResize();
}

void PosixConsole::ActOnSignal() {
  int signal_number = PendingSignal();
  while (signal_number == SIGTSTP) {
    Suspend();
    signal_number = PendingSignal();
  }
  if (signal_number == 0) {
    FollowResize();
    return;
  }
  ClearSignalFlags();
  EndSignal = signal_number;
  // No frame is sent here: the output may be held, and Finish() knows how to let it go.
  if (signal_number != SIGINT) throw RunStop{128 + signal_number};
  WriteText(Model, "^C");
  BreakLine(Model);
  // The terminal may have shown the key itself somewhere; the last frame draws every row.
  ForgetShownCells(Sent);
  Pacing.Unsent = Drawing;
  throw RunStop{kExitBreak};
}

void PosixConsole::AfterChange() {
  NoteChange();
  // A frame that gave way to a signal: the run ends here rather than at the next call.
  if (EndRequested()) ActOnSignal();
}

void PosixConsole::NoteChange() {
  if (!Drawing || Finished) return;
  const bool due = FrameDueAfterChange(Pacing, Clock.MonotonicMilliseconds());
  // On the way out the output may be held (Ctrl-S): the last frame, sent by Finish, lets it go.
  if (due && EndSignal == 0) SendFrame();
}

std::string PosixConsole::TakeFrame() {
  Screen shown = Sent;
  if (FirstFrame) shown.Cells.fill(Cell{});
  const RenderOptions options{
      .Utf8 = Utf8, .FirstFrame = FirstFrame, .NoColour = NoColour, .Columns = Columns, .Rows = Rows, .Cursor = Cursor};
  std::string frame = RenderFrame(shown, Model, options);
  Sent = Model;
  FirstFrame = false;
  NoteFrameSent(Pacing);
  return frame;
}

void PosixConsole::SendFrame() {
  if (WriteOut(TakeFrame())) return;
  // Part of the frame may have reached the terminal: the last frame draws every row anew.
  FirstFrame = true;
  Pacing.Unsent = true;
}

std::string PosixConsole::LeavingText(bool on_a_line_below) {
  std::string text = Pacing.Unsent ? TakeFrame() : std::string();
  text += TerminalRestoreText(Sent.Cursor, NoColour, Cursor);
  if (!on_a_line_below) return text;
  // The shell's next line must come on a line of its own below everything drawn, whatever the
  // window's height: below a short window the cursor stands on its last row, and a line feed
  // there scrolls when that row shows something.
  const auto row_drawn = [this](int row, int columns) {
    for (int column = 1; column <= columns; ++column) {
      const uint8_t byte = CellAt(Sent, column, row).Byte;
      if (byte != ' ' && byte != 0) return true;
    }
    return false;
  };
  int target = Sent.Column > 1 ? Sent.Row + 1 : Sent.Row;
  for (int row = kScreenRows; row > target; --row) {
    if (row_drawn(row, kScreenColumns)) {
      target = row + 1;
      break;
    }
  }
  if (target == Sent.Row && target <= Rows) return text;
  if (target <= Rows) {
    text += CursorPositionText(1, target);
  } else {
    text += CursorPositionText(1, Rows);
    if (Rows <= kScreenRows && row_drawn(Rows, std::min(Columns, kScreenColumns))) text += kLf;
  }
  return text;
}

bool PosixConsole::WriteOut(std::string_view bytes) {
  if (OutputFailed) return true;
  const WriteResult result = WriteAll(OwnTerminalFd >= 0 ? OwnTerminalFd : OutputFd, bytes);
  // A terminal that hung up or a closed pipe: the run goes on without a screen.
  if (result == WriteResult::kFailed) {
    OutputFailed = true;
    OutputError = errno;
  }
  return result != WriteResult::kGivenUp;
}

void PosixConsole::Clear() {
  ActOnSignal();
  ClearScreen(Model);
  AfterChange();
}

void PosixConsole::MoveTo(int column, int row) {
  ActOnSignal();
  MoveCursor(Model, column, row);
  AfterChange();
}

void PosixConsole::SetColour(int colour) {
  ActOnSignal();
  SetTextColour(Model, colour);
}

void PosixConsole::Write(std::string_view text) {
  ActOnSignal();
  WriteText(Model, text);
  AfterChange();
}

void PosixConsole::LineBreak() {
  ActOnSignal();
  BreakLine(Model);
  AfterChange();
}

void PosixConsole::SetCursorShape(CursorShape shape) {
  ActOnSignal();
  Model.Cursor = shape;
  AfterChange();
}

void PosixConsole::ReportFailure(std::string_view line) {
  const std::string shown = ShortenedToRow(line);
  WriteOwnLine(Model, shown);
  NoteChange();
  // Off a terminal no one may watch the screen's lines: the report goes to standard error now,
  // unless standard error is where the lines go. On a terminal (a dumb one shows the lines too),
  // and there, only a shortened report follows whole, at the end.
  const std::string whole = LocaleText(line, Utf8) + "\n";
  if (!Terminal && !ErrorsInOutput) {
    WriteAll(STDERR_FILENO, whole);
    return;
  }
  if (shown.size() != line.size()) WholeReports += whole;
}

void PosixConsole::Note(std::string_view line) {
  std::string text = LocaleText(line, Utf8) + "\n";
  if (Drawing && !Finished) {
    Notes.push_back(std::move(text));
    return;
  }
  WriteAll(STDERR_FILENO, text);
}

void PosixConsole::Present() {
  if (Drawing && !Finished && Pacing.Unsent) SendFrame();
}

void PosixConsole::PresentBeforeWait() {
  ActOnSignal();
  Present();
  ActOnSignal();
}

void PosixConsole::WindowSize(int& columns, int& rows) {
  ActOnSignal();
  columns = Drawing ? Columns : kScreenColumns;
  rows = Drawing ? Rows : kScreenRows;
}

void PosixConsole::AddRestoreStep(std::function<void()> undo, std::function<void()> redo) {
  RestoreSteps.push_back(RestoreStep{std::move(undo), std::move(redo)});
}

void PosixConsole::Suspend() {
  ClearSuspendRequest();
  const bool draws = Drawing && !Finished;
  // A run asked to end (the write may have given way to it) is not stopped first.
  if (draws && !WriteOut(LeavingText(/*on_a_line_below=*/false))) return;
  if (EndRequested()) return;
  for (auto step = RestoreSteps.rbegin(); step != RestoreSteps.rend(); ++step) {
    if (step->Redo) RunStep(step->Undo);
  }
  StopUntilContinued();
  for (const RestoreStep& step : RestoreSteps) {
    if (step.Redo) RunStep(step.Redo);
  }
  // Nothing to draw again before the first frame: that one clears the screen anyway.
  if (!draws || FirstFrame) return;
  // The restore text left the cursor visible in its default shape.
  if (Sent.Cursor == CursorShape::kHidden) Sent.Cursor = CursorShape::kLines6To7;
  FirstFrame = true;
  SendFrame();
}

void PosixConsole::RingBell() {
  if (!Drawing || Finished) return;
  Present();
  WriteOut("\a");
}

void PosixConsole::Finish() {
  if (Finished) return;
  const std::string text = Drawing ? LeavingText(/*on_a_line_below=*/true) : PlainScreenText(Model, Utf8);
  if (Terminal && (EndSignal != 0 || EndRequested())) ReleaseHeldOutput(OutputFd);
  if (!WriteOut(text) && Terminal) {
    // A second signal came while the last frame waited: the terminal is still given back.
    ClearSignalFlags();
    ReleaseHeldOutput(OutputFd);
    WriteOut(text);
  }
  Finished = true;
  if (!Terminal && OutputFailed) {
    // The screen's lines were all a file or a pipe would have had of the run.
    WriteAll(STDERR_FILENO, IoErrorReport(DosErrorFromErrno(OutputError), "writing", "standard output") + "\n");
  }
  while (!RestoreSteps.empty()) {
    const RestoreStep step = std::move(RestoreSteps.back());
    RestoreSteps.pop_back();
    RunStep(step.Undo);
  }
  // On a terminal, or in the file the lines went to, a report too long for a row follows whole.
  if (!WholeReports.empty()) WriteAll(STDERR_FILENO, WholeReports);
  for (const std::string& note : Notes) WriteAll(STDERR_FILENO, note);
  Notes.clear();
}
