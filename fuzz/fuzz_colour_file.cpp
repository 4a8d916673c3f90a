// STATCOL.CFG: any bytes; every value read must be the low 8 bits of a decimal word, and its
// sequence the table entry for it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/colour_scheme.h"
#include "platform/dos_error.h"
#include "platform/memory/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFileSystem files;
  files.AddFile("/STATCOL.CFG", std::string(reinterpret_cast<const char*>(data), size));
  files.ReadChunk = 1 + size % 7;  // short reads split the file at varied places
  ColourScheme scheme;
  int error = 0;
  std::string operation;
  std::string remark;
  if (LoadColourFile(files, scheme, error, operation, remark) != ColourFileResult::kLoaded) __builtin_trap();
  if (error != kDosOk && error != kDosInvalidNumber) __builtin_trap();
  if (error == kDosOk) {
    for (size_t role = 0; role < kColourRoleCount; ++role) {
      if (scheme.Sequences[role] != AnsiColourSequence(scheme.Numbers[role])) __builtin_trap();
    }
  }
  return 0;
}
