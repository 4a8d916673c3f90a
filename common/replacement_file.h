#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

class Console;

// A file being written through FileSystem::BeginReplacement. Destroying it before Commit erases the
// temporary file, so every way out (a failure, a stop, an exception) cleans up.
struct ReplacementFile {
  std::string Target;
  std::string Remark;  // the file system's remark (see FileSystem::BeginReplacement)
  std::unique_ptr<Replacement> File;
};

// Starts the replacement of `target`, made new with `access` where no file stands; returns a DOS
// error number.
[[nodiscard]] int BeginReplacement(FileSystem& files, std::string_view target, ReplacementFile& replacement,
                                   NewFileAccess access = NewFileAccess::kUmask);
[[nodiscard]] int WriteReplacement(ReplacementFile& replacement, std::string_view bytes);
// Flushes the temporary file to the disk and renames it over the target. On a failure `failed` is
// the step that failed, the temporary file is erased and the target keeps its previous content.
[[nodiscard]] int CommitReplacement(ReplacementFile& replacement, CommitStep& failed);
// Erases the temporary file; the target is left as it was.
void AbandonReplacement(ReplacementFile& replacement);
// The target as a failure report names it: with the remark that tells why, when there is one.
std::string ReportedTarget(const ReplacementFile& replacement);

// The steps of a replacement for a file whose failure ends the run: each stops it through StopOnIoError
// with the DOS error number and the step ("creating" with ReportedTarget, then `why` when given: what
// the run knows of the name, "line 3 of KORVAL.CFG is empty"; "writing", "closing" or "replacing"
// with the target); the file system's remark on a file begun is noted on the console. `access` as
// for BeginReplacement.
void BeginReplacementOrStop(Console& console, FileSystem& files, std::string_view target, ReplacementFile& replacement,
                            std::string_view why = {}, NewFileAccess access = NewFileAccess::kUmask);
void WriteReplacementOrStop(Console& console, ReplacementFile& replacement, std::string_view bytes);
void CommitReplacementOrStop(Console& console, ReplacementFile& replacement);

// Replaces the file at `target` with `pieces`, one write each, through the three steps above (`why`
// and `access` as for BeginReplacementOrStop). On a stop the temporary file is erased and a file at
// `target` keeps its content.
void ReplaceFileOrStop(Console& console, FileSystem& files, std::string_view target,
                       const std::vector<std::string>& pieces, std::string_view why = {},
                       NewFileAccess access = NewFileAccess::kUmask);

// Makes every replacement committed so far survive a power cut (FileSystem::SyncReplacedDirectories):
// call it after a run's last replacement, before the run reports success. A failure stops the run
// as a failed write does (StopOnIoError), with its DOS error, naming the directory.
void SyncReplacements(Console& console, FileSystem& files);
