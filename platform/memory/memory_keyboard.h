#pragma once

#include <deque>

#include "platform/keyboard.h"

// Scripted keys; once they run out every read is Ctrl-Break, so a test never waits.
class MemoryKeyboard : public Keyboard {
 public:
  int ReadKey() override {
    ++Reads;
    if (Keys.empty()) return kKeyBreak;
    int key = Keys.front();
    Keys.pop_front();
    return key;
  }

  std::deque<int> Keys;
  int Reads = 0;
};
