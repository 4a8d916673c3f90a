#pragma once

class Clock;
class Console;
class Environment;
class FileSystem;
class Keyboard;

// The whole colour set-up run: clears the screen, takes the site name and the date, prepares
// STATCOL.CFG, draws the preview and lets the sysop choose the eight colours. Finishes the console
// on every way out and returns the exit code: 0, an I/O error number, or 255 after Ctrl-Break.
int RunKorcolorProgram(Console& console, Keyboard& keyboard, FileSystem& files, Clock& clock, Environment& environment);
