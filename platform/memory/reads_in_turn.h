#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_system.h"

// What two threads saw that read a plain file at offsets, block by block in turn.
struct ReadsInTurn {
  int Wrong = 0;           // reads that failed or gave other bytes than the file's
  int Waits = 0;           // reads that said they wait
  int WaitsElsewhere = 0;  // ... on another thread than the one reading
};

// Reads `file`, whose bytes are `content`, with InputFile::ReadAt in blocks of `block` bytes: the
// even blocks on this thread, the odd ones on a second, at once, as the callers log's lanes do,
// each block to its end through reads that give fewer bytes.
ReadsInTurn ReadInTurnOnTwoThreads(InputFile& file, std::string_view content, size_t block);
