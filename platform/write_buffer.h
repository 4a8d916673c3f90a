#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

// The bytes of a file being written, gathered so that the file gets few large writes. Both real
// forms write their replacements through it.
constexpr size_t kWriteBufferSize = 64 * 1024;

// Writes all of the bytes to the file, or returns the DOS error that stopped it.
using WriteAllBytes = std::function<int(std::string_view bytes)>;

struct WriteBuffer {
  explicit WriteBuffer(WriteAllBytes write_all) : WriteAll(std::move(write_all)) { Bytes.reserve(kWriteBufferSize); }

  WriteAllBytes WriteAll;
  std::string Bytes;
  // The first failed write: it leaves the file in an unknown state, so every later call reports it.
  int Error = kDosOk;
};

// Adds the bytes; a write that would pass kWriteBufferSize first writes out what is gathered, and
// bytes of that size or more go straight to the file.
[[nodiscard]] int BufferedWrite(WriteBuffer& buffer, std::string_view bytes);
// Writes out what is gathered (the error kept from before, if any).
[[nodiscard]] int FlushWriteBuffer(WriteBuffer& buffer);
