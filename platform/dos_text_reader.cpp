/*
 * Delivers a file's bytes and lines under DOS rules from a block buffer that PeekDosByte alone
 * refills; the line and end checks go through it, so a CR and its LF may lie in different blocks.
 */
#include "platform/dos_text_reader.h"

#include "platform/ascii.h"
#include "platform/dos_error.h"

DosTextReader MakeDosTextReader(InputFile& file, bool lf_ends_line, size_t block_size) {
  DosTextReader reader;
  reader.File = &file;
  reader.LfEndsLine = lf_ends_line;
  reader.Block.resize(block_size);
  return reader;
}

int PeekDosByte(DosTextReader& reader, int& byte) {
  byte = -1;
  if (reader.AtEnd) return kDosOk;
  if (reader.Position == reader.Length) {
    size_t got = 0;
    int error = reader.File->Read(reader.Block.data(), reader.Block.size(), got);
    if (error != kDosOk) return error;
    reader.Position = 0;
    reader.Length = got;
    if (got == 0) {
      reader.AtEnd = true;
      return kDosOk;
    }
  }
  // Without the cast a byte such as 0xB3 could come out negative and be taken for the end of the
  // file.
  byte = static_cast<unsigned char>(reader.Block[reader.Position]);
  if (byte == kCtrlZ) {
    reader.AtEnd = true;
    byte = -1;
  }
  return kDosOk;
}

void SkipDosByte(DosTextReader& reader) {
  if (reader.Position < reader.Length) ++reader.Position;
}

int AtDosEnd(DosTextReader& reader, bool& at_end) {
  int byte = 0;
  int error = PeekDosByte(reader, byte);
  at_end = byte < 0;
  return error;
}

int ReadDosLine(DosTextReader& reader, size_t max_length, std::string& line) {
  line.clear();
  for (;;) {
    int byte = 0;
    if (int error = PeekDosByte(reader, byte); error != kDosOk) return error;
    if (byte < 0) return kDosOk;
    SkipDosByte(reader);
    if (byte == kCr) break;
    if (byte == kLf && reader.LfEndsLine) return kDosOk;
    // Bytes beyond the limit are still taken, so the next call starts at the next line.
    if (line.size() < max_length) line.push_back(static_cast<char>(byte));
  }
  // The byte after a CR is only peeked at: in "ab\rcd" the "c" must stay for the next line.
  int next = 0;
  if (int error = PeekDosByte(reader, next); error != kDosOk) return error;
  if (next == kLf) SkipDosByte(reader);
  return kDosOk;
}
