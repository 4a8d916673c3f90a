/*
 * Chooses colour or monochrome text by a case-sensitive match on TERM, which counts only for a
 * terminal.
 */
#include "platform/posix/terminal_video_mode.h"

#include "platform/console.h"

int TerminalVideoMode(bool is_terminal, std::string_view term) {
  if (!is_terminal) return kVideoModeColourText;
  const bool monochrome = term.ends_with("-m") || term.find("mono") != std::string_view::npos;
  return monochrome ? kVideoModeMonochrome : kVideoModeColourText;
}
