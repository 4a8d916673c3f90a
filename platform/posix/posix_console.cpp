#include "platform/posix/posix_console.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "platform/cp437.h"
#include "platform/posix/signal_flags.h"
#include "platform/posix/terminal_video_mode.h"
#include "platform/posix/terminfo_cursor.h"
#include "platform/render_frame.h"
#include "platform/run_stop.h"

namespace {

constexpr int64_t kFrameMilliseconds = 33;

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
// signal blocked the change is simply made.
void SetTerminalAttributes(int fd, const termios& settings) {
  sigset_t block;
  sigset_t previous;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &previous);
  while (tcsetattr(fd, TCSADRAIN, &settings) != 0 && errno == EINTR) {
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

// Writes every byte, going on after an interrupted or partial write; false when the output fails.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (!(written < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

// NO_COLOR: set and not empty asks for no colour; an empty value counts as unset.
bool NoColourAsked(Environment& environment) {
  const std::optional<std::string> value = environment.Variable("NO_COLOR");
  return value.has_value() && !value->empty();
}

// Every cell of a screen the terminal is not known to show; no model cell looks like it.
void ForgetShownCells(Screen& screen) { screen.Cells.fill(Cell{1, 0xFF}); }

}  // namespace

PosixConsole::PosixConsole(int output_fd, Clock& clock, Environment& environment) : OutputFd(output_fd), Time(clock) {
  InstallSignalFlags();
  Terminal = isatty(OutputFd) == 1;
  Utf8 = LocaleIsUtf8();
  NoColour = NoColourAsked(environment);
  const std::string term = environment.Variable("TERM").value_or("");
  // A dumb terminal gets what a file gets; it still has a line discipline that echoes keys.
  Drawing = Terminal && term != "dumb";
  VideoMode = TerminalVideoMode(Drawing, term);
  if (!Terminal) return;
  if (Drawing) Cursor = TerminfoCursorSequences(term);

  winsize size{};
  if (Drawing && ioctl(OutputFd, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0) {
    Columns = size.ws_col;
    Rows = size.ws_row;
  }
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
}

void PosixConsole::ActOnSignal() {
  int signal_number = PendingSignal();
  while (signal_number == SIGTSTP) {
    Suspend();
    signal_number = PendingSignal();
  }
  if (signal_number == 0) return;
  ClearSignalFlags();
  if (signal_number != SIGINT) throw RunStop{128 + signal_number};
  WriteText(Model, "^C");
  BreakLine(Model);
  // The terminal may have shown the key itself somewhere; the last frame draws every row.
  ForgetShownCells(Sent);
  NoteChange();
  throw RunStop{kExitBreak};
}

void PosixConsole::NoteChange() {
  if (!Drawing || Finished) return;
  const int64_t now = Time.MonotonicMilliseconds();
  if (!Unsent) {
    Unsent = true;
    FirstUnsentMilliseconds = now;
  }
  if (now - FirstUnsentMilliseconds >= kFrameMilliseconds) SendFrame();
}

std::string PosixConsole::TakeFrame() {
  Screen shown = Sent;
  if (FirstFrame) shown.Cells.fill(Cell{});
  const RenderOptions options{
      .Utf8 = Utf8, .FirstFrame = FirstFrame, .NoColour = NoColour, .Columns = Columns, .Rows = Rows, .Cursor = Cursor};
  std::string frame = RenderFrame(shown, Model, options);
  Sent = Model;
  FirstFrame = false;
  Unsent = false;
  return frame;
}

void PosixConsole::SendFrame() { WriteOut(TakeFrame()); }

std::string PosixConsole::LeavingText() {
  std::string text = Unsent ? TakeFrame() : std::string();
  text += TerminalRestoreText(Sent.Cursor, NoColour, Cursor);
  return text;
}

void PosixConsole::WriteOut(std::string_view bytes) {
  // A terminal that hung up or a closed pipe: the run goes on without a screen.
  if (!OutputFailed && !WriteAll(OutputFd, bytes)) OutputFailed = true;
}

void PosixConsole::Clear() {
  ActOnSignal();
  ClearScreen(Model);
  NoteChange();
}

void PosixConsole::MoveTo(int column, int row) {
  ActOnSignal();
  MoveCursor(Model, column, row);
  NoteChange();
}

void PosixConsole::SetColour(int colour) {
  ActOnSignal();
  SetTextColour(Model, colour);
}

void PosixConsole::Write(std::string_view text) {
  ActOnSignal();
  WriteText(Model, text);
  NoteChange();
}

void PosixConsole::LineBreak() {
  ActOnSignal();
  BreakLine(Model);
  NoteChange();
}

void PosixConsole::SetCursorShape(CursorShape shape) {
  ActOnSignal();
  Model.Cursor = shape;
  NoteChange();
}

void PosixConsole::ReportFailure(std::string_view line) {
  WriteOwnLine(Model, line);
  NoteChange();
  // Where no person watches the output, the report must reach one at once. On a dumb terminal
  // the plain lines follow at once on the same screen: a copy on standard error would show twice.
  if (!Terminal) WriteAll(STDERR_FILENO, LocaleText(line, Utf8) + "\n");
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
  if (Drawing && !Finished && Unsent) SendFrame();
}

void PosixConsole::AddRestoreStep(std::function<void()> undo, std::function<void()> redo) {
  RestoreSteps.push_back(RestoreStep{std::move(undo), std::move(redo)});
}

void PosixConsole::Suspend() {
  ClearSuspendRequest();
  const bool draws = Drawing && !Finished;
  if (draws) WriteOut(LeavingText());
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
  WriteOut(Drawing ? LeavingText() : PlainScreenText(Model, Utf8));
  Finished = true;
  while (!RestoreSteps.empty()) {
    const RestoreStep step = std::move(RestoreSteps.back());
    RestoreSteps.pop_back();
    RunStep(step.Undo);
  }
  for (const std::string& text : Notes) WriteAll(STDERR_FILENO, text);
  Notes.clear();
}
