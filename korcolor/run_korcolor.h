#pragma once

class Clock;
class Console;
class Environment;
class FileSystem;
class Keyboard;

// The platform seams a KORCOLOR run uses.
struct KorcolorSeams {
  ::Console& Console;
  ::Keyboard& Keyboard;
  FileSystem& Files;
  ::Clock& Clock;
  ::Environment& Environment;
};

// The whole colour set-up run: clears the screen, takes the site name and the date, prepares
// STATCOL.CFG, draws the preview and lets the sysop choose the eight colours. Finishes the console
// on every way out and returns the exit code: 0, an I/O error number (8 when memory ran out), or
// 255 after Ctrl-Break.
int RunKorcolorProgram(KorcolorSeams& seams);
