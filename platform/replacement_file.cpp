#include "platform/replacement_file.h"

#include "platform/dos_error.h"

std::string TemporaryPathFor(std::string_view target) {
  std::string path(target);
  path += kTemporarySuffix;
  return path;
}

ReplacementFile::~ReplacementFile() {
  if (!Settled) AbandonReplacement(*this);
}

int BeginReplacement(FileSystem& files, std::string_view target, ReplacementFile& replacement) {
  replacement.Files = &files;
  replacement.Target = std::string(target);
  replacement.Temporary = TemporaryPathFor(target);
  replacement.Settled = false;
  int error = files.Create(replacement.Temporary, replacement.File);
  // No temporary file was made, so there is nothing to erase later.
  if (error != kDosOk) replacement.Settled = true;
  return error;
}

int WriteReplacement(ReplacementFile& replacement, std::string_view bytes) {
  return replacement.File->Write(bytes);
}

int CommitReplacement(ReplacementFile& replacement, std::string& failed_operation) {
  int error = replacement.File->Close();
  replacement.File.reset();
  if (error != kDosOk) {
    failed_operation = "closing";
    AbandonReplacement(replacement);
    return error;
  }
  error = replacement.Files->Rename(replacement.Temporary, replacement.Target);
  if (error != kDosOk) {
    failed_operation = "replacing";
    AbandonReplacement(replacement);
    return error;
  }
  replacement.Settled = true;
  return kDosOk;
}

void AbandonReplacement(ReplacementFile& replacement) {
  if (replacement.Files == nullptr || replacement.Settled) return;
  replacement.File.reset();
  replacement.Files->Erase(replacement.Temporary);
  replacement.Settled = true;
}
