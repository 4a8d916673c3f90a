#pragma once

// What ReadKey returns besides a character code (0 to 255).
constexpr int kKeyBreak = -1;        // Ctrl-Break: the terminal's interrupt key
constexpr int kKeyNoCharacter = -2;  // a key that delivers no character: arrows, function keys, Alt
// The character code of the Enter key (CR).
constexpr int kKeyEnter = 13;

// The keyboard: one key at a time, without echo.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for one key and returns its character code, kKeyNoCharacter or kKeyBreak.
  virtual int ReadKey() = 0;
};
