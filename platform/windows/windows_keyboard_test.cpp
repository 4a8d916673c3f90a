/*
 * Checks how console key records become key codes and how a WindowsKeyboard reads them. The table
 * test passes records built by Key straight to KeyFromRecord; the other three tests put a keyboard
 * over a pipe or over the process's own console input and call ReadKey. Console events are noted
 * outside the keyboard object, so these three clear them before they begin. Their WindowsConsole
 * gets an invalid output handle, as the tests look at keys and stop codes and not at a screen.
 */
#include "platform/windows/windows_keyboard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/memory/memory_clock.h"
#include "platform/windows/console_events.h"
#include "platform/windows/windows_console.h"

namespace {

// Builds a press with a repeat count of 1; FALSE for `down` turns the same record into a release.
// The fields not named here stay zero.
KEY_EVENT_RECORD Key(WORD virtual_key, wchar_t character, DWORD state = 0, BOOL down = TRUE) {
  KEY_EVENT_RECORD record{};
  record.bKeyDown = down;
  record.wRepeatCount = 1;
  record.wVirtualKeyCode = virtual_key;
  record.uChar.UnicodeChar = character;
  record.dwControlKeyState = state;
  return record;
}

// A record carries both a virtual key and a character, and the cases pair them so that each rule
// shows: VK_ESCAPE with character 0 still gives 27, while VK_UP with character 0 gives
// kKeyNoCharacter.
TEST(KeyFromRecord, Table) {
  struct Case {
    const char* name;
    KEY_EVENT_RECORD record;
    int key;
  };
  const Case cases[] = {
      {"plus", Key(VK_OEM_PLUS, L'+', SHIFT_PRESSED), '+'},
      {"minus on the keypad", Key(VK_SUBTRACT, L'-', NUMLOCK_ON), '-'},
      {"Enter", Key(VK_RETURN, L'\r'), 13},
      {"a key released", Key(VK_OEM_PLUS, L'+', 0, FALSE), kKeyIgnored},
      {"Shift alone", Key(VK_SHIFT, 0, SHIFT_PRESSED), kKeyIgnored},
      {"Ctrl alone", Key(VK_CONTROL, 0, LEFT_CTRL_PRESSED), kKeyIgnored},
      {"Esc without its character, as wine sends it", Key(VK_ESCAPE, 0), 27},
      {"Esc", Key(VK_ESCAPE, 27), 27},
      {"an arrow", Key(VK_UP, 0, ENHANCED_KEY), kKeyNoCharacter},
      {"a function key", Key(VK_F5, 0), kKeyNoCharacter},
      {"Alt with a letter", Key('X', L'x', LEFT_ALT_PRESSED), kKeyNoCharacter},
      {"AltGr gives its character", Key('Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), '@'},
      {"Ctrl-C with processed input off", Key('C', 3, LEFT_CTRL_PRESSED), kKeyBreak},
      {"a letter code page 437 has", Key(VK_OEM_7, L'\u00E9'), 0x82},
      {"a letter it lacks", Key('E', L'\u20AC', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), '?'},
      {"a surrogate pair's first half", Key(0, 0xD83D), kKeyIgnored},
      {"its second half", Key(0, 0xDE00), '?'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyFromRecord(c.record), c.key);
  }
}

// Input that is no console: the bytes a pipe carries, decoded as terminal keys.
struct InputPipe {
  HANDLE Read = nullptr;
  HANDLE Write = nullptr;
  // The test writes and reads on one thread, so the pipe asks for 65536 bytes of room: a Send must
  // not wait for a reader that has yet to run.
  InputPipe() { CreatePipe(&Read, &Write, nullptr, 1 << 16); }
  ~InputPipe() {
    if (Write != nullptr) CloseHandle(Write);
    CloseHandle(Read);
  }
  void Send(std::string_view bytes) {
    DWORD written = 0;
    WriteFile(Write, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  void End() {
    // With the write end closed, a reader first gets the bytes still in the pipe and then the end
    // of the input. The null keeps the destructor from closing the handle twice.
    CloseHandle(Write);
    Write = nullptr;
  }
};

// Eight bytes give five keys: three single bytes, the three-byte sequence of the up arrow, and C3
// A9, which is UTF-8 for U+00E9 and so 0x82 in code page 437. The second kKeyBreak shows that the
// end of the input lasts.
TEST(WindowsKeyboard, PipedInputIsDecodedAndItsEndIsABreak) {
  ClearConsoleEvents();
  InputPipe in;
  MemoryClock time;
  WindowsConsole console(INVALID_HANDLE_VALUE, time);
  WindowsKeyboard keyboard(in.Read, console);
  in.Send("+-\r\x1b[A\xC3\xA9");
  in.End();
  EXPECT_EQ(keyboard.ReadKey(), '+');
  EXPECT_EQ(keyboard.ReadKey(), '-');
  EXPECT_EQ(keyboard.ReadKey(), 13);
  EXPECT_EQ(keyboard.ReadKey(), kKeyNoCharacter);
  EXPECT_EQ(keyboard.ReadKey(), 0x82);
  EXPECT_EQ(keyboard.ReadKey(), kKeyBreak);
  EXPECT_EQ(keyboard.ReadKey(), kKeyBreak);
}

TEST(WindowsKeyboard, CtrlCWhileWaitingIsABreakTheConsoleDoesNotMarkAgain) {
  ClearConsoleEvents();
  InputPipe in;
  MemoryClock time;
  WindowsConsole console(INVALID_HANDLE_VALUE, time);
  WindowsKeyboard keyboard(in.Read, console);
  // The pipe is empty and its write end still open, so ReadKey can return here only because of the
  // noted event.
  NoteConsoleEvent(CTRL_C_EVENT);
  EXPECT_EQ(keyboard.ReadKey(), kKeyBreak);
  // ReadKey has used up the Ctrl-C, so no stop is left pending. The close event below differs: its
  // stop code outlives the read.
  EXPECT_EQ(PendingStopCode(), 0);
  NoteConsoleEvent(CTRL_CLOSE_EVENT);
  EXPECT_EQ(keyboard.ReadKey(), kKeyNoCharacter);
  EXPECT_EQ(PendingStopCode(), kExitConsoleClosed);
  ClearConsoleEvents();
}

// Records put into this process's console input buffer, read back as ReadKey gives them.
TEST(WindowsKeyboard, ConsoleInputRecordsSkipReleasesAndModifiersAndRepeat) {
  ClearConsoleEvents();
  // AllocConsole fails with ERROR_ACCESS_DENIED when the process already has a console, which may
  // have no window; the test can go on in that case.
  if (GetConsoleWindow() == nullptr && !AllocConsole() && GetLastError() != ERROR_ACCESS_DENIED) {
    GTEST_SKIP() << "no console for this process";
  }
  // CONIN$ opens the console's input buffer even when standard input is redirected.
  const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console input";
  // Drops records that were waiting before the test, which would otherwise come out ahead of its
  // own.
  FlushConsoleInputBuffer(input);
  std::vector<INPUT_RECORD> records;
  auto add = [&](KEY_EVENT_RECORD key, WORD repeat = 1) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    // Replaces the count of 1 that Key has set.
    key.wRepeatCount = repeat;
    record.Event.KeyEvent = key;
    records.push_back(record);
  };
  add(Key(VK_SHIFT, 0, SHIFT_PRESSED));
  add(Key(VK_OEM_PLUS, L'+', SHIFT_PRESSED), 3);
  add(Key(VK_OEM_PLUS, L'+', SHIFT_PRESSED, FALSE));
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  records.push_back(focus);
  add(Key(VK_RETURN, L'\r'));
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written));
  MemoryClock time;
  WindowsConsole console(INVALID_HANDLE_VALUE, time);
  WindowsKeyboard keyboard(input, console);
  // The record with repeat count 3 gives three keys. Shift, the release and the focus record give
  // none, so Enter comes fourth.
  EXPECT_EQ(keyboard.ReadKey(), '+');
  EXPECT_EQ(keyboard.ReadKey(), '+');
  EXPECT_EQ(keyboard.ReadKey(), '+');
  EXPECT_EQ(keyboard.ReadKey(), 13);
  CloseHandle(input);
}

}  // namespace
