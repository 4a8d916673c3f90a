/*
 * Gathers bytes and passes them on in order; the first error stays in the buffer and stops later
 * writes.
 */
#include "platform/write_buffer.h"

int BufferedWrite(WriteBuffer& buffer, std::string_view bytes) {
  if (buffer.Error != kDosOk) return buffer.Error;
  if (buffer.Bytes.size() + bytes.size() <= kWriteBufferSize) {
    buffer.Bytes.append(bytes);
    return kDosOk;
  }
  // What is gathered goes out first, or the new bytes would overtake it in the file.
  if (int error = FlushWriteBuffer(buffer); error != kDosOk) return error;
  if (bytes.size() >= kWriteBufferSize) {
    buffer.Error = buffer.WriteAll(bytes);
    return buffer.Error;
  }
  buffer.Bytes.append(bytes);
  return kDosOk;
}

int FlushWriteBuffer(WriteBuffer& buffer) {
  if (buffer.Error != kDosOk) return buffer.Error;
  buffer.Error = buffer.WriteAll(buffer.Bytes);
  buffer.Bytes.clear();
  return buffer.Error;
}
