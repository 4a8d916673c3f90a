/*
 * Sounds a tone through Beep, which returns when the tone ends, so the screen is brought up to
 * date first.
 */
#include "platform/windows/windows_speaker.h"

#include <windows.h>

void WindowsSpeaker::Tone(int hertz, int milliseconds) {
  if (!Console.DrawsOnConsole() || milliseconds <= 0) return;
  Console.Present();
  // Beep takes 37 to 32767 Hz.
  const DWORD frequency = static_cast<DWORD>(hertz < 37 ? 37 : (hertz > 32767 ? 32767 : hertz));
  Beep(frequency, static_cast<DWORD>(milliseconds));
}
