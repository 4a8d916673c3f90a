/*
 * Rings the terminal's bell once for a tone and sleeps out its milliseconds, going on with the
 * time left after a signal that leaves none pending.
 */
#include "platform/posix/posix_speaker.h"

#include <errno.h>
#include <time.h>

#include "platform/posix/signal_flags.h"

void PosixSpeaker::Tone(int /*hertz*/, int milliseconds) {
  if (!Console.DrawsOnTerminal()) return;
  Console.RingBell();
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    if (PendingSignal() != 0) return;
  }
}
