#pragma once

#include <string>

#include "platform/render_frame.h"

// The cursor sequences of the terminal TERM names, from its terminfo entry (civis, cnorm, Ss, Se):
// a capability the entry lacks is not sent, and the cursor is hidden only where the entry can
// show it again. Where TERM is empty or has no entry: the xterm sequences, CursorSequences{}.
CursorSequences TerminfoCursorSequences(const std::string& term);
