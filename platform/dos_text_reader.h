#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_system.h"

// Reads a DOS text file in blocks: a line ends at CR and an LF right after it is skipped, the
// byte 26 (Ctrl-Z) ends the file like its physical end. With LfEndsLine a lone LF ends a line too
// (configuration files saved by a Unix editor); otherwise it is an ordinary character.
struct DosTextReader {
  InputFile* File = nullptr;
  bool LfEndsLine = false;
  std::vector<char> Block;
  size_t Position = 0;
  size_t Length = 0;
  bool AtEnd = false;  // the physical end or a Ctrl-Z was reached
};

DosTextReader MakeDosTextReader(InputFile& file, bool lf_ends_line, size_t block_size = 4096);

// The next byte without taking it, or -1 at the end of the file; returns a DOS error number.
int PeekDosByte(DosTextReader& reader, int& byte);
// Takes the byte that PeekDosByte returned.
void SkipDosByte(DosTextReader& reader);
// True at the end of the file; returns a DOS error number.
int AtDosEnd(DosTextReader& reader, bool& at_end);
// Reads the rest of the current line: its first `max_length` bytes go into `line`, the rest of the
// line is skipped, and so is the line end. At the end of the file `line` is empty.
int ReadDosLine(DosTextReader& reader, size_t max_length, std::string& line);
