#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

// Every file the programs write is first written in full under a temporary name beside it and
// then renamed over the target, so a failure never leaves a half-written file under the target's
// name. Temporary names end in this suffix; a run may remove such leftovers of an earlier run.
constexpr std::string_view kTemporarySuffix = ".korval-tmp";

// The temporary path for a DOS path: the same directory, the name followed by the suffix.
std::string TemporaryPathFor(std::string_view target);

// A file being written under its temporary name. Destroying it before Commit closes and erases
// the temporary file, so every way out (a failure, a stop, an exception) cleans up.
struct ReplacementFile {
  FileSystem* Files = nullptr;
  std::string Target;
  std::string Temporary;
  std::unique_ptr<OutputFile> File;
  bool Settled = false;  // renamed over the target, or abandoned: nothing left to clean up

  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();
};

// Creates the temporary file for `target`; returns a DOS error number.
int BeginReplacement(FileSystem& files, std::string_view target, ReplacementFile& replacement);
int WriteReplacement(ReplacementFile& replacement, std::string_view bytes);
// Closes the temporary file (flushing it to the disk) and renames it over the target. On a
// failure the temporary file is erased and the target keeps its previous content.
int CommitReplacement(ReplacementFile& replacement, std::string& failed_operation);
// Closes and erases the temporary file; the target is left as it was.
void AbandonReplacement(ReplacementFile& replacement);
