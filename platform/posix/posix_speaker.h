#pragma once

#include "platform/posix/posix_console.h"
#include "platform/speaker.h"

// The PC speaker on a terminal: a tone is the terminal's bell, rung once the screen shows what
// led to it, and the tone's time passes in silence. Nothing happens when the console draws no
// frames (no terminal, or a dumb one). An interrupt or termination cuts the wait short; the
// next console call acts on it.
class PosixSpeaker : public Speaker {
 public:
  explicit PosixSpeaker(PosixConsole& console) : Console(console) {}
  void Tone(int hertz, int milliseconds) override;

 private:
  PosixConsole& Console;
};
