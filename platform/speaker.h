#pragma once

// The PC speaker.
class Speaker {
 public:
  virtual ~Speaker() = default;
  // Sounds a tone of the given frequency for the given time, then silence; returns afterwards.
  virtual void Tone(int hertz, int milliseconds) = 0;
};
