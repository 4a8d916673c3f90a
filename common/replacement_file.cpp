/*
 * Replaces files through a temporary one, so that a target changes at the commit and not while
 * bytes are being written. The order is begin, any number of writes, then commit or abandon; File
 * is set just between the first and the last of these. The plain functions return a DOS error, and
 * the OrStop ones call them and end the run on a failure.
 */
#include "common/replacement_file.h"

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"

// The record can be used again: dropping File here also gives up a replacement that was begun and
// never committed.
int BeginReplacement(FileSystem& files, std::string_view target, ReplacementFile& replacement, NewFileAccess access) {
  replacement.Target = std::string(target);
  replacement.Remark.clear();
  replacement.File.reset();
  return files.BeginReplacement(target, access, replacement.File, replacement.Remark);
}

int WriteReplacement(ReplacementFile& replacement, std::string_view bytes) {
  if (!replacement.File) return kDosInvalidHandle;
  return replacement.File->Write(bytes);
}

// File is dropped whether the commit worked or not, so a later write or second commit gets
// kDosInvalidHandle.
int CommitReplacement(ReplacementFile& replacement, CommitStep& failed) {
  if (!replacement.File) return kDosInvalidHandle;
  int error = replacement.File->Commit(failed);
  replacement.File.reset();
  return error;
}

void AbandonReplacement(ReplacementFile& replacement) {
  if (replacement.File) replacement.File->Abandon();
  replacement.File.reset();
}

std::string ReportedTarget(const ReplacementFile& replacement) {
  if (replacement.Remark.empty()) return replacement.Target;
  return replacement.Target + ": " + replacement.Remark;
}

void SyncReplacements(Console& console, FileSystem& files) {
  std::string directory;
  if (int error = files.SyncReplacedDirectories(directory); error != kDosOk) {
    StopOnIoError(console, error, "syncing", directory);
  }
}

void BeginReplacementOrStop(Console& console, FileSystem& files, std::string_view target, ReplacementFile& replacement,
                            std::string_view why, NewFileAccess access) {
  if (int error = BeginReplacement(files, target, replacement, access); error != kDosOk) {
    StopOnIoError(console, error, "creating", PathWithRemark(ReportedTarget(replacement), why));
  }
  // A remark can come with a begin that succeeded, so it is noted here apart from the failure
  // report.
  if (!replacement.Remark.empty()) console.Note(ReportedTarget(replacement));
}

void WriteReplacementOrStop(Console& console, ReplacementFile& replacement, std::string_view bytes) {
  if (int error = WriteReplacement(replacement, bytes); error != kDosOk) {
    // The replacement's destructor removes the temporary file as the stop unwinds.
    StopOnIoError(console, error, "writing", replacement.Target);
  }
}

void CommitReplacementOrStop(Console& console, ReplacementFile& replacement) {
  // Needs a value of its own, since CommitReplacement leaves the step unset when no replacement is
  // open.
  CommitStep failed = CommitStep::kClosing;
  if (int error = CommitReplacement(replacement, failed); error != kDosOk) {
    StopOnIoError(console, error, CommitStepText(failed), replacement.Target);
  }
}

void ReplaceFileOrStop(Console& console, FileSystem& files, std::string_view target,
                       const std::vector<std::string>& pieces, std::string_view why, NewFileAccess access) {
  ReplacementFile replacement;
  BeginReplacementOrStop(console, files, target, replacement, why, access);
  // With no pieces nothing is written, yet the commit still replaces the target.
  for (const std::string& piece : pieces) WriteReplacementOrStop(console, replacement, piece);
  CommitReplacementOrStop(console, replacement);
}
