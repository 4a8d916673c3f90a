#pragma once

#include <string>

#include "platform/screen.h"

// What hides and shows the cursor and sets its shape on the terminal at hand; an empty text is
// not sent. As constructed: the xterm sequences, for a terminal that has no description.
struct CursorSequences {
  std::string Hide = "\x1b[?25l";
  std::string Show = "\x1b[?25h";
  std::string DefaultShape = "\x1b[0 q";    // the terminal's own shape, for mode 3's thin underline
  std::string UnderlineShape = "\x1b[3 q";  // for the other modes' thicker underline
};

// How a frame is drawn on the terminal at hand.
struct RenderOptions {
  bool Utf8 = true;              // the locale shows UTF-8; otherwise ASCII stand-ins are drawn
  bool FirstFrame = false;       // the terminal is cleared first; `sent` must then be a blank Screen
  bool NoColour = false;         // no SGR sequence at all: the terminal's own attributes are kept
  int Columns = kScreenColumns;  // the terminal's size: what lies beyond it is not drawn
  int Rows = kScreenRows;
  CursorSequences Cursor = {};
};

// The ANSI/VT text that turns a terminal showing `sent` into one showing `now`: every row that
// differs is drawn again from column 1 (colour changes as SGR, foreground only, ESC[K after its
// last non-blank cell), the cursor shape is set when it changed, and the cursor ends at `now`'s
// cursor. Cell bytes are drawn as their glyphs, so no cell ever sends a control byte. Without
// colours a row whose glyphs are unchanged is not drawn again.
std::string RenderFrame(const Screen& sent, const Screen& now, const RenderOptions& options);

// The SGR parameter of PC text colour 0 to 15: 30 to 36, 39 for light grey (the terminal's
// default), 90 to 97 for the bright eight.
int AnsiForeground(int pc_colour);

// The sequence that moves the cursor to `column`, `row` (from 1), as the frames address it.
std::string CursorPositionText(int column, int row);

// What a terminal needs on the way out after showing a cursor of shape `shown`: the cursor
// made visible and its shape reset if it was left hidden, and the attributes reset unless no
// colour was ever sent.
std::string TerminalRestoreText(CursorShape shown, bool no_colour, const CursorSequences& cursor = {});

// The screen's rows as plain text lines ended by "\n", from row 1 to the last row holding a
// non-blank cell, trailing blanks removed; glyphs in UTF-8 or as ASCII stand-ins. A blank
// screen gives "".
std::string PlainScreenText(const Screen& screen, bool utf8);
