/*
 * Drives WindowsConsole over two kinds of output: a console screen buffer, whose cells and cursor
 * are read back, and a pipe or temporary file, whose bytes are compared once Finish() has written
 * them. The buffer tests share a fixture that sets the window and notes its top left, so its
 * helpers count rows and columns from 1 as the screen model does. Time comes from a MemoryClock.
 * Console events are raised with NoteConsoleEvent; their flags outlive a test, so they are cleared
 * before each console is built.
 */
#include "platform/windows/windows_console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/memory/memory_clock.h"
#include "platform/run_stop.h"
#include "platform/windows/console_events.h"

namespace {

// A pipe standing for output that is no console (a file, the Task Scheduler's log).
struct OutputPipe {
  HANDLE Read = nullptr;
  HANDLE Write = nullptr;
  // The large buffer lets Finish() write the whole screen before anything reads: writer and reader
  // are the same thread, and a full pipe would block it.
  OutputPipe() { CreatePipe(&Read, &Write, nullptr, 1 << 20); }
  ~OutputPipe() {
    if (Write != nullptr) CloseHandle(Write);
    CloseHandle(Read);
  }
  // Reads everything written so far. The write end is closed first, because ReadFile reports the
  // end of a pipe only when no write handle is left; call it once, after the console is finished.
  std::string Drain() {
    CloseHandle(Write);
    Write = nullptr;
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(Read, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    return bytes;
  }
};

// A console screen buffer of this process, drawn on without showing it; skipped where the system
// gives the process no console.
class ConsoleBuffer : public testing::Test {
 protected:
  void SetUp() override {
    ClearConsoleEvents();
    // AllocConsole fails with ERROR_ACCESS_DENIED when the process already has a console, so that
    // error counts as having one even though there is no window.
    if (GetConsoleWindow() == nullptr && !AllocConsole() && GetLastError() != ERROR_ACCESS_DENIED) {
      GTEST_SKIP() << "no console for this process";
    }
    Buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (Buffer == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console screen buffer";
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(Buffer, &info));
    // The window an 80x25 screen would have (a new buffer may get a taller one).
    if (info.dwSize.X < 80 || info.dwSize.Y < 25) SetConsoleScreenBufferSize(Buffer, COORD{80, 25});
    // Both corners are inclusive, so 79 and 24 make 80x25. The buffer is enlarged first because a
    // window cannot be larger than its buffer.
    SMALL_RECT window{0, 0, 79, 24};
    SetConsoleWindowInfo(Buffer, TRUE, &window);
    ASSERT_TRUE(GetConsoleScreenBufferInfo(Buffer, &info));
    Left = info.srWindow.Left;
    Top = info.srWindow.Top;
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when Buffer may still be null or hold the failed
    // handle.
    if (Buffer != nullptr && Buffer != INVALID_HANDLE_VALUE) CloseHandle(Buffer);
    ClearConsoleEvents();
  }

  // The cells of a row (from 1) as the buffer holds them: glyphs and attributes.
  std::vector<CHAR_INFO> Row(int row) {
    std::vector<CHAR_INFO> cells(80);
    SMALL_RECT area{Left, static_cast<SHORT>(Top + row - 1), static_cast<SHORT>(Left + 79),
                    static_cast<SHORT>(Top + row - 1)};
    EXPECT_TRUE(ReadConsoleOutputW(Buffer, cells.data(), COORD{80, 1}, COORD{0, 0}, &area));
    return cells;
  }
  std::wstring RowText(int row) {
    std::wstring text;
    for (const CHAR_INFO& cell : Row(row)) text += cell.Char.UnicodeChar;
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the text is empty.
    return text.substr(0, text.find_last_not_of(L' ') + 1);
  }
  // The cursor as "column row visible", from 1.
  std::string Cursor() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(Buffer, &info);
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(Buffer, &cursor);
    return std::to_string(info.dwCursorPosition.X - Left + 1) + " " +
           std::to_string(info.dwCursorPosition.Y - Top + 1) + " " + (cursor.bVisible ? "1" : "0");
  }
  // Puts a character straight into the buffer, as another program would.
  void Scribble(int column, int row, wchar_t character) {
    DWORD done = 0;
    // Only the glyph changes, not the attributes. The console's record of what it sent knows
    // nothing of it, so the mark stays until that row is drawn again.
    WriteConsoleOutputCharacterW(
        Buffer, &character, 1, COORD{static_cast<SHORT>(Left + column - 1), static_cast<SHORT>(Top + row - 1)}, &done);
  }

  HANDLE Buffer = nullptr;
  SHORT Left = 0;
  SHORT Top = 0;
  MemoryClock Clock;
};

TEST_F(ConsoleBuffer, DrawsGlyphsAndColoursAsCellsWithTheCursorPlacedAndShaped) {
  WindowsConsole console(Buffer, Clock);
  EXPECT_TRUE(console.DrawsOnConsole());
  console.Clear();
  console.SetCursorShape(CursorShape::kHidden);
  console.MoveTo(3, 2);
  console.SetColour(14);
  // Six characters from column 3 fill columns 3 to 8; the next byte lands in column 9 and leaves
  // the cursor in column 10.
  console.Write("\xC9\xCD\xBB Hi");  // a double frame's corner and line in code page 437
  console.SetColour(9);
  // Byte 1 is drawn as its code page 437 glyph, not taken as a control character.
  console.Write("\x01");
  console.Present();
  EXPECT_EQ(RowText(2), L"  \u2554\u2550\u2557 Hi\u263A");
  const std::vector<CHAR_INFO> row = Row(2);
  // The low four bits are the text colour; the bits above them hold the window's background, which
  // depends on the machine.
  EXPECT_EQ(row[0].Attributes & 0x0F, 7);
  EXPECT_EQ(row[2].Attributes & 0x0F, 14);
  EXPECT_EQ(row[7].Attributes & 0x0F, 14);
  EXPECT_EQ(row[8].Attributes & 0x0F, 9);
  EXPECT_EQ(RowText(1), L"");
  EXPECT_EQ(Cursor(), "10 2 0");
  console.SetCursorShape(CursorShape::kLines6To7);
  // Finish() draws the waiting shape change, then puts back the cursor the constructor found,
  // which is visible in a new buffer.
  console.Finish();
  EXPECT_EQ(Cursor().back(), '1');
}

TEST_F(ConsoleBuffer, FramesArePacedAndOnlyChangedRowsAreDrawnAgain) {
  Clock.Step = 1;
  WindowsConsole console(Buffer, Clock);
  console.Clear();
  console.MoveTo(1, 3);
  console.Write("three");
  console.MoveTo(1, 5);
  console.Write("five");
  EXPECT_EQ(RowText(3), L"") << "a frame went out before its time";
  // Once a frame's time has passed, the next change sends everything that was waiting, not just
  // itself.
  Clock.Milliseconds += kFrameMilliseconds;
  console.Write("!");
  EXPECT_EQ(RowText(3), L"three");
  EXPECT_EQ(RowText(5), L"five!");
  // Another program writes on rows 3 and 5; only row 3 changes in the model.
  Scribble(1, 3, L'X');
  Scribble(1, 5, L'X');
  console.MoveTo(1, 3);
  console.Write("THREE");
  console.Present();
  EXPECT_EQ(RowText(3), L"THREE");
  // The X is still there, which shows that row 5 was skipped: the model's row equals the one last
  // sent.
  EXPECT_EQ(RowText(5), L"Xive!");
  console.Finish();
}

TEST_F(ConsoleBuffer, AResizedWindowGetsTheWholeScreenAgain) {
  WindowsConsole console(Buffer, Clock);
  console.Clear();
  // Each row has its own letter: row 1 gets B, row 5 F and row 25 Z.
  for (int row = 1; row <= 25; ++row) {
    console.MoveTo(1, row);
    // 79 characters: the 80th would take the cursor on, and on the last row scroll the screen.
    console.Write(std::string(79, static_cast<char>('A' + row % 26)));
  }
  console.Present();
  Scribble(1, 5, L'?');
  SMALL_RECT small{Left, Top, static_cast<SHORT>(Left + 39), static_cast<SHORT>(Top + 9)};
  if (!SetConsoleWindowInfo(Buffer, TRUE, &small)) GTEST_SKIP() << "the window's size cannot be set";
  // Present() sends only when a change is waiting, and the window's size is looked at while a
  // frame is sent, so the test needs a change to have the resize noticed.
  console.MoveTo(1, 1);
  console.Write("x");
  console.Present();
  // Cut to 40x10, every row of it is drawn again: the other program's mark is gone.
  EXPECT_EQ(RowText(5).substr(0, 40), std::wstring(40, L'F'));
  EXPECT_EQ(RowText(1).substr(0, 40), L"x" + std::wstring(39, L'B'));
  SMALL_RECT full{Left, Top, static_cast<SHORT>(Left + 79), static_cast<SHORT>(Top + 24)};
  ASSERT_TRUE(SetConsoleWindowInfo(Buffer, TRUE, &full));
  // The cursor stayed in column 2 after the x, so the y lands beside it: x, y and 77 Bs make up
  // the 79 characters.
  console.Write("y");
  console.Present();
  EXPECT_EQ(RowText(5), std::wstring(79, L'F'));
  EXPECT_EQ(RowText(25), std::wstring(79, L'Z'));
  EXPECT_EQ(RowText(1), L"xy" + std::wstring(77, L'B'));
  console.Finish();
}

TEST_F(ConsoleBuffer, WindowSizeIsTheVisibleWindowsAndTheCursorEndsBelowTheDrawing) {
  WindowsConsole console(Buffer, Clock);
  int columns = 0;
  int rows = 0;
  console.WindowSize(columns, rows);
  EXPECT_EQ(columns, 80);
  EXPECT_EQ(rows, 25);
  console.Clear();
  console.MoveTo(1, 20);
  console.Write("last notice");
  console.MoveTo(1, 12);
  SMALL_RECT small{Left, Top, static_cast<SHORT>(Left + 39), static_cast<SHORT>(Top + 9)};
  if (!SetConsoleWindowInfo(Buffer, TRUE, &small)) GTEST_SKIP() << "the window's size cannot be set";
  // The size is asked of the console itself, so it is right even before a frame has noticed the
  // smaller window.
  console.WindowSize(columns, rows);
  EXPECT_EQ(columns, 40);
  EXPECT_EQ(rows, 10);
  // The lowest row with text is 20, so the cursor is meant for row 21, but it is limited to the
  // row after the window: min(21, 10 + 1) = 11, which is Top + 10.
  console.Finish();
  // Below the 10-row window, on the first row after it.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(Buffer, &info));
  EXPECT_EQ(info.dwCursorPosition.Y - Top, 10);
  EXPECT_EQ(info.dwCursorPosition.X - Left, 0);
}

TEST_F(ConsoleBuffer, CtrlCWritesItsMarkAndStopsTheRun) {
  WindowsConsole console(Buffer, Clock);
  console.Clear();
  console.Write("Scanning");
  NoteConsoleEvent(CTRL_C_EVENT);
  try {
    // The event is acted on before the text reaches the model, so "more" does not appear on the
    // screen.
    console.Write("more");
    FAIL() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.ExitCode, kExitBreak);
  }
  // The event is forgotten before the stop is thrown, so calls made while the run winds down do
  // not stop again.
  EXPECT_EQ(PendingStopCode(), 0);
  console.Finish();
  EXPECT_EQ(RowText(1), L"Scanning^C");
  EXPECT_EQ(Cursor(), "1 2 1");
}

TEST(WindowsConsole, WithoutAConsoleWritesPlainUtf8LinesAtTheEnd) {
  ClearConsoleEvents();
  OutputPipe out;
  MemoryClock time;
  {
    WindowsConsole console(out.Write, time);
    EXPECT_FALSE(console.DrawsOnConsole());
    console.Clear();
    console.SetColour(14);
    console.Write("\xC9\xCD\xBB");
    console.MoveTo(2, 3);
    console.Write("\xFE ok");
    console.Present();
    console.Finish();
  }
  // Row 2 is an empty line and row 3 keeps the blank before column 2; the rows below the last text
  // are left out, and the colour leaves no trace.
  EXPECT_EQ(out.Drain(), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n\n \xE2\x96\xA0 ok\n");
}

TEST(WindowsConsole, LongReportIsShortenedOnTheScreenAndWholeOnStandardError) {
  ClearConsoleEvents();
  OutputPipe out;
  OutputPipe errors;
  const HANDLE standard_error = GetStdHandle(STD_ERROR_HANDLE);
  // Must come before the console is built: its constructor decides whether standard error is the
  // output. Two different pipes count as separate.
  SetStdHandle(STD_ERROR_HANDLE, errors.Write);
  MemoryClock time;
  // The text is 54 + 200 = 254 characters, far more than a row holds.
  const std::string report = "I/O error 3 (path not found) changing to directory C:\\" + std::string(200, 'X');
  {
    WindowsConsole console(out.Write, time);
    console.Write("Scanning");
    console.ReportFailure(report);
    console.Finish();
  }
  // Put back before Drain() closes the pipe, so that the process is not left with a closed
  // standard error.
  SetStdHandle(STD_ERROR_HANDLE, standard_error);
  const std::string shown = out.Drain();
  // The report starts a line of its own although the cursor stood after "Scanning".
  EXPECT_EQ(shown, "Scanning\n" + ShortenedToRow(report) + "\n");
  EXPECT_LE(ShortenedToRow(report).size(), kRowTextLength);
  // Written once: with no console the whole report goes out at once, and Finish() does not repeat
  // it.
  EXPECT_EQ(errors.Drain(), report + "\n");
}

// `korval.exe > last-run.txt 2>&1`: standard error is another handle of the file the lines go
// to, and a report stands there once, in the lines; one too long for a row follows them whole.
TEST(WindowsConsole, ReportStandsOnceWhereStandardErrorIsTheOutputFile) {
  const std::string report = "I/O error 3 (path not found) opening C:\\SF\\LOGS\\Callers.Log";
  const std::string long_report = "I/O error 3 (path not found) changing to directory C:\\" + std::string(200, 'X');
  struct Case {
    const char* name;
    std::string report;
    std::string expected;
  };
  const Case cases[] = {
      {"a report", report, "Scanning\n" + report + "\n"},
      {"a long report", long_report, "Scanning\n" + ShortenedToRow(long_report) + "\n" + long_report + "\n"},
  };
  ClearConsoleEvents();
  char directory[MAX_PATH];
  char name[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, directory), 0u);
  ASSERT_NE(GetTempFileNameA(directory, "kvt", 0, name), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE errors = nullptr;
    // The duplicate has another handle value, so the console must recognise the file by its volume
    // and index. Both handles share one file position, so what is written through one follows what
    // was written through the other.
    ASSERT_TRUE(
        DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &errors, 0, FALSE, DUPLICATE_SAME_ACCESS));
    const HANDLE standard_error = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, errors);
    MemoryClock time;
    {
      WindowsConsole console(file, time);
      console.Write("Scanning");
      console.LineBreak();
      console.ReportFailure(c.report);
      console.Finish();
    }
    SetStdHandle(STD_ERROR_HANDLE, standard_error);
    CloseHandle(errors);
    // The shared position stands at the end after the writes; reading starts from the beginning.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::string written;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) written.append(buffer, got);
    CloseHandle(file);
    EXPECT_EQ(written, c.expected);
  }
  DeleteFileA(name);
}

TEST(WindowsConsole, WithoutAConsoleTheWindowIs80x25AndWaitsActOnEvents) {
  ClearConsoleEvents();
  OutputPipe out;
  MemoryClock time;
  WindowsConsole console(out.Write, time);
  int columns = 0;
  int rows = 0;
  console.WindowSize(columns, rows);
  EXPECT_EQ(columns, 80);
  EXPECT_EQ(rows, 25);
  console.PresentBeforeWait();
  NoteConsoleEvent(CTRL_SHUTDOWN_EVENT);
  try {
    // Waiting acts on events even where nothing is drawn, so a run with its output redirected can
    // still be stopped.
    console.PresentBeforeWait();
    ADD_FAILURE() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.ExitCode, kExitSessionEnding);
  }
  ClearConsoleEvents();
  console.Finish();
}

TEST(WindowsConsole, EventsThatEndTheSessionStopWithTheirCodeAndNoMark) {
  struct Case {
    const char* name;
    DWORD event;
    int code;
  };
  const Case cases[] = {
      {"console closed", CTRL_CLOSE_EVENT, kExitConsoleClosed},
      {"logging off", CTRL_LOGOFF_EVENT, kExitSessionEnding},
      {"shutting down", CTRL_SHUTDOWN_EVENT, kExitSessionEnding},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An event left by a round that failed to stop would otherwise end this one at its first
    // Write.
    ClearConsoleEvents();
    OutputPipe out;
    MemoryClock time;
    {
      WindowsConsole console(out.Write, time);
      console.Write("run");
      NoteConsoleEvent(c.event);
      try {
        // The stop is thrown before the line is broken.
        console.LineBreak();
        ADD_FAILURE() << "no stop";
      } catch (const RunStop& stop) {
        EXPECT_EQ(stop.ExitCode, c.code);
      }
      console.Finish();
    }
    // A mark would show here as "run^C"; the line feed is the one that ends each written row.
    EXPECT_EQ(out.Drain(), "run\n");
  }
  ClearConsoleEvents();
}

}  // namespace
