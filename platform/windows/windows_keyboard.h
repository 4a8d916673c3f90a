#pragma once

#include <windows.h>

#include <string>

#include "platform/keyboard.h"

class WindowsConsole;

// What a console key press gives: a code page 437 character code, kKeyNoCharacter, kKeyBreak,
// or kKeyIgnored for a record that is no key press (a key released, Shift, Ctrl or Alt alone).
constexpr int kKeyIgnored = -3;

// Translates one key record of the console input. A key without a character (an arrow, a function
// key) and Alt with a key give kKeyNoCharacter, as on DOS; AltGr (Ctrl and right Alt) gives its
// character. Esc gives 27 whatever character the record carries, Ctrl-C gives kKeyBreak (the
// console hands it over as a key when processed input is off), a character code page 437 lacks
// gives "?", a surrogate pair's first half is ignored and its second gives "?".
int KeyFromRecord(const KEY_EVENT_RECORD& record);

// The keyboard of a Windows console, read with ReadConsoleInputW: no echo, no line editing. Each
// read shows the console's last changes before it waits; a change of the window's size while it
// waits draws the whole screen again and gives kKeyNoCharacter, so the caller can follow it.
// Ctrl-C or Ctrl-Break while waiting give kKeyBreak; a closed console or an ending session gives
// kKeyNoCharacter (the next console call acts on it). When the input is no console (a file, a
// pipe), its bytes are decoded as terminal input (platform/key_decoder.h). The end of the input or
// a failed read gives kKeyBreak, as no key can come any more.
class WindowsKeyboard : public Keyboard {
 public:
  WindowsKeyboard(HANDLE input, WindowsConsole& console);

  int ReadKey() override;

 private:
  int ReadConsoleKey();
  int ReadByteKey();
  // The key for a pending console event; 0 when none is pending.
  int KeyAfterEvent();

  HANDLE Input;
  WindowsConsole& Console;
  bool InputIsConsole = false;  // console input records, not bytes from a pipe or a file
  int RepeatedKey = 0;
  int Repeats = 0;      // presses of RepeatedKey still to give
  std::string Pending;  // bytes read and not yet taken as keys
  bool Ended = false;
};
