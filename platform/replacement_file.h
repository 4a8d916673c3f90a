#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

// Every file the programs write is first written in full under a temporary name in the directory
// of the file it replaces, then renamed over that file, so a failure never leaves a half-written
// file under its name. A temporary name is a DOS 8.3 name of its own pattern: "~KV", five letters
// or digits drawn at random for each file, ".TMP" (for example "~KV7Q2ZD.TMP"). No bulletin, colour
// file or host file has such a name.
constexpr std::string_view kTemporaryPrefix = "~KV";
constexpr std::string_view kTemporaryExtension = ".TMP";
constexpr size_t kTemporaryRandomLength = 5;

// At most this many links are followed for one name; more is taken for a loop (kDosPathNotFound).
constexpr int kMostLinksFollowed = 16;

// The temporary name that a random number picks (its low bits, five base-36 digits).
std::string TemporaryName(uint64_t random);
// True for a name of the temporary pattern, matched ignoring case.
bool IsTemporaryName(std::string_view name);
// True for a path whose last name (after "/", "\\" or a drive) is a temporary name.
bool IsTemporaryPath(std::string_view path);

// A file being written through FileSystem::BeginReplacement. Destroying it before Commit erases the
// temporary file, so every way out (a failure, a stop, an exception) cleans up.
struct ReplacementFile {
  std::string Target;
  std::string Remark;  // the file system's remark (see FileSystem::BeginReplacement)
  std::unique_ptr<Replacement> File;
};

// Starts the replacement of `target`; returns a DOS error number.
[[nodiscard]] int BeginReplacement(FileSystem& files, std::string_view target, ReplacementFile& replacement);
[[nodiscard]] int WriteReplacement(ReplacementFile& replacement, std::string_view bytes);
// Flushes the temporary file to the disk and renames it over the target. On a failure `failed` is
// the step that failed, the temporary file is erased and the target keeps its previous content.
[[nodiscard]] int CommitReplacement(ReplacementFile& replacement, CommitStep& failed);
// Erases the temporary file; the target is left as it was.
void AbandonReplacement(ReplacementFile& replacement);
// The target as a failure report names it: with the remark that tells why, when there is one.
std::string ReportedTarget(const ReplacementFile& replacement);
