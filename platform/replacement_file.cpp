/*
 * Makes and recognises the temporary names that replacements are written under, and drives one
 * replacement through a ReplacementFile. BeginReplacement fills its File, WriteReplacement appends
 * to it, and CommitReplacement or AbandonReplacement ends it. An empty File means that no
 * replacement is open, which the write and commit calls answer with kDosInvalidHandle.
 */
#include "platform/replacement_file.h"

#include "platform/ascii.h"
#include "platform/dos_error.h"

namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool IsTemporaryDigit(char c) { return kDigits.find(AsciiUpper(c)) != std::string_view::npos; }

}  // namespace

// Takes base-36 digits from the low end, so the lowest comes first: 37 gives "~KV11000.TMP".
std::string TemporaryName(uint64_t random) {
  std::string name(kTemporaryPrefix);
  for (size_t i = 0; i < kTemporaryRandomLength; ++i) {
    name += kDigits[random % kDigits.size()];
    random /= kDigits.size();
  }
  name += kTemporaryExtension;
  return name;
}

bool IsTemporaryName(std::string_view name) {
  const size_t length = kTemporaryPrefix.size() + kTemporaryRandomLength + kTemporaryExtension.size();
  // Must come first: the substr calls below rely on the name having all 12 characters.
  if (name.size() != length) return false;
  if (!EqualIgnoringAsciiCase(name.substr(0, kTemporaryPrefix.size()), kTemporaryPrefix)) return false;
  if (!EqualIgnoringAsciiCase(name.substr(length - kTemporaryExtension.size()), kTemporaryExtension)) return false;
  for (char c : name.substr(kTemporaryPrefix.size(), kTemporaryRandomLength)) {
    if (!IsTemporaryDigit(c)) return false;
  }
  return true;
}

bool IsTemporaryPath(std::string_view path) {
  const size_t separator = path.find_last_of("\\/:");
  // A path ending in a separator leaves an empty name, which the length check refuses.
  return IsTemporaryName(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

int BeginReplacement(FileSystem& files, std::string_view target, ReplacementFile& replacement) {
  replacement.Target = std::string(target);
  // A reused ReplacementFile must not carry an earlier remark or open file into this replacement.
  replacement.Remark.clear();
  replacement.File.reset();
  return files.BeginReplacement(target, replacement.File, replacement.Remark);
}

int WriteReplacement(ReplacementFile& replacement, std::string_view bytes) {
  if (!replacement.File) return kDosInvalidHandle;
  return replacement.File->Write(bytes);
}

int CommitReplacement(ReplacementFile& replacement, CommitStep& failed) {
  if (!replacement.File) return kDosInvalidHandle;
  int error = replacement.File->Commit(failed);
  // Dropped whether or not the commit succeeded, so a second commit returns kDosInvalidHandle.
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
