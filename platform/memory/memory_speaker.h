/*
 * Turns sound into data: tones are appended in call order, so a test can compare whole sequences.
 */
#pragma once

#include <vector>

#include "platform/speaker.h"

struct ToneCall {
  int Hertz = 0;
  int Milliseconds = 0;
  bool operator==(const ToneCall&) const = default;
};

// Records every tone.
class MemorySpeaker : public Speaker {
 public:
  void Tone(int hertz, int milliseconds) override { Tones.push_back({hertz, milliseconds}); }
  std::vector<ToneCall> Tones;
};
