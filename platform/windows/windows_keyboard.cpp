/*
 * Turns keyboard input into one key number per ReadKey call, from console records or, when the
 * handle is no console, from a stream of bytes. Before blocking, both ways bring the screen up to
 * date and look for a pending console event. When the input ends or fails, Ended stays set and the
 * answer becomes kKeyBreak, for bytes once those already read are used up.
 */
#include "platform/windows/windows_keyboard.h"

#include "platform/key_decoder.h"
#include "platform/run_stop.h"
#include "platform/windows/console_events.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_text.h"

namespace {

constexpr wchar_t kCtrlC = 3;

bool IsModifierOnly(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL: return true;
    default: return false;
  }
}

}  // namespace

int KeyFromRecord(const KEY_EVENT_RECORD& record) {
  if (!record.bKeyDown || IsModifierOnly(record.wVirtualKeyCode)) return kKeyIgnored;
  if (record.wVirtualKeyCode == VK_ESCAPE) return 27;
  const wchar_t character = record.uChar.UnicodeChar;
  const DWORD state = record.dwControlKeyState;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  if (character == kCtrlC && ctrl) return kKeyBreak;
  // AltGr arrives as Ctrl and Alt together, so only Alt without Ctrl is turned away here and
  // characters typed with AltGr pass.
  if (character == 0 || (alt && !ctrl)) return kKeyNoCharacter;
  // A character beyond 16 bits comes as two records; the first half is dropped and the second
  // gives the '?', so U+1F600 yields one '?', not two.
  if (character >= 0xD800 && character <= 0xDBFF) return kKeyIgnored;
  if (character >= 0xDC00 && character <= 0xDFFF) return '?';
  const int code = Cp437FromUnicode(static_cast<char32_t>(character));
  return code < 0 ? '?' : code;
}

WindowsKeyboard::WindowsKeyboard(HANDLE input, WindowsConsole& console) : Input(input), Console(console) {
  DWORD mode = 0;
  // GetConsoleMode fails for a pipe or a file, which selects ReadByteKey.
  InputIsConsole = input != INVALID_HANDLE_VALUE && input != nullptr && GetConsoleMode(input, &mode);
}

int WindowsKeyboard::ReadKey() {
  if (Repeats > 0) {
    --Repeats;
    return RepeatedKey;
  }
  return InputIsConsole ? ReadConsoleKey() : ReadByteKey();
}

// Returns 0 when no event is pending. A stop other than the break stays pending, and the caller
// gets kKeyNoCharacter.
int WindowsKeyboard::KeyAfterEvent() {
  const int code = PendingStopCode();
  if (code == 0) return 0;
  if (code != kExitBreak) return kKeyNoCharacter;
  // The break is handled here: the console must not write a second "^C" for it.
  ClearConsoleEvents();
  return kKeyBreak;
}

int WindowsKeyboard::ReadConsoleKey() {
  if (Ended) return kKeyBreak;
  Console.Present();
  const HANDLE waits[] = {Input, ConsoleEventWakeup()};
  for (;;) {
    if (const int key = KeyAfterEvent(); key != 0) return key;
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    // The event itself is read at the top of the loop.
    if (woke == WAIT_OBJECT_0 + 1) continue;
    if (woke != WAIT_OBJECT_0) break;
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(Input, &record, 1, &got)) break;
    if (got != 0 && record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      // The window shows the whole screen at its new size; the caller may want to say more.
      Console.Redraw();
      return kKeyNoCharacter;
    }
    if (got == 0 || record.EventType != KEY_EVENT) continue;
    const int key = KeyFromRecord(record.Event.KeyEvent);
    if (key == kKeyIgnored) continue;
    if (record.Event.KeyEvent.wRepeatCount > 1 && key != kKeyBreak) {
      RepeatedKey = key;
      // A count of 3 returns the key now and leaves 2 for the next ReadKey calls.
      Repeats = record.Event.KeyEvent.wRepeatCount - 1;
    }
    return key;
  }
  Ended = true;
  return kKeyBreak;
}

int WindowsKeyboard::ReadByteKey() {
  for (;;) {
    if (!Pending.empty()) {
      // Length 0 means that the bytes don't make a whole key yet, so more are read; after the end
      // the decoder is told that none will follow.
      const DecodedKey key = DecodeKey(Pending, !Ended);
      if (key.Length != 0) {
        Pending.erase(0, key.Length);
        return key.Key;
      }
    } else if (Ended) {
      return kKeyBreak;
    }
    if (const int key = KeyAfterEvent(); key != 0) return key;
    Console.Present();
    char buffer[256];
    DWORD got = 0;
    if (ReadFile(Input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      Pending.append(buffer, got);
    } else {
      Ended = true;
    }
  }
}
