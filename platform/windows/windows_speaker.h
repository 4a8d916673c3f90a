#pragma once

#include "platform/speaker.h"
#include "platform/windows/windows_console.h"

// The PC speaker as Windows sounds it (Beep: the tone for its time, then silence), once the
// console shows what led to it. Nothing happens when the output is no console: a scheduled run
// makes no sound.
class WindowsSpeaker : public Speaker {
 public:
  explicit WindowsSpeaker(WindowsConsole& console) : Console(console) {}
  void Tone(int hertz, int milliseconds) override;

 private:
  WindowsConsole& Console;
};
