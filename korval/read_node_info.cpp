/*
 * Finds the host's log and bulletin directories by visiting the directory in SFPATH and decoding
 * one fixed-size record there. VisitHostDirectory holds the start directory, changes over, lets
 * ReadNodeInfo fill state.Node and state.SiteName, and changes back. Errors are not returned to
 * the caller: a file or directory step that reports one ends the run with a message about that
 * step.
 */
#include "korval/read_node_info.h"

#include <memory>

#include "common/site_name.h"
#include "korval/fatal_stop.h"
#include "platform/dos_error.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"

namespace {

std::string LengthPrefixedText(std::string_view record, size_t offset) {
  // The cast keeps length bytes above 127 positive; where char is signed, 255 would be -1 and
  // become a huge size_t. The record must reach past offset, while substr cuts a text that runs
  // beyond the record's end.
  size_t length = static_cast<unsigned char>(record[offset]);
  return std::string(record.substr(offset + 1, length));
}

// Reads exactly one record; a file that ends first is a read beyond its end.
int ReadRecord(InputFile& file, std::string& record) {
  record.assign(kNodeRecordSize, '\0');
  size_t filled = 0;
  // A read may deliver less than asked, so the loop goes on until 512 bytes are in; zero bytes
  // mean the file has ended.
  while (filled < kNodeRecordSize) {
    size_t got = 0;
    if (int error = file.Read(record.data() + filled, kNodeRecordSize - filled, got); error != kDosOk) return error;
    if (got == 0) return kDosReadPastEnd;
    filled += got;
  }
  return kDosOk;
}

void ChangeDirectoryOrStop(KorvalSeams& seams, const std::string& path) {
  if (int error = seams.Files.ChangeDirectory(path); error != kDosOk) {
    StopOnIoError(seams.Console, error, "changing to directory", path);
  }
}

}  // namespace

std::string NodeFilePath(Environment& environment) {
  std::string path = environment.Variable("SFPATH").value_or("");
  // Joined as the text itself separates its directories (DOS paths take either slash).
  const char separator = path.find('\\') == std::string::npos && path.find('/') != std::string::npos ? '/' : '\\';
  // "C:\SF" gains a backslash and "/host" a slash, while "C:" gives "C:SFNODE.DAT".
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') path += separator;
  return path + std::string(kNodeFileName);
}

NodeInfo NodeInfoFromRecord(std::string_view record) {
  return NodeInfo{LengthPrefixedText(record, kLogDirectoryOffset),
                  LengthPrefixedText(record, kBulletinDirectoryOffset)};
}

void ReadNodeInfo(KorvalSeams& seams, RunState& state) {
  std::unique_ptr<InputFile> file;
  std::string remark;
  if (int error = seams.Files.OpenForReading(kNodeFileName, file, remark); error != kDosOk) {
    FatalStop(seams, state, " \xfe Sorry... SFNODE.DAT Was Not Found", error, NodeFilePath(seams.Environment), remark);
  }
  std::string record;
  if (int error = ReadRecord(*file, record); error != kDosOk)
    StopOnIoError(seams.Console, error, "reading", kNodeFileName);
  if (int error = file->Close(); error != kDosOk) StopOnIoError(seams.Console, error, "closing", kNodeFileName);
  state.Node = NodeInfoFromRecord(record);
  state.SiteName = ReadSiteName(seams.Environment);
}

void VisitHostDirectory(KorvalSeams& seams, RunState& state) {
  // Held, not named: the way back cannot fail on what the start directory's path holds.
  std::unique_ptr<SavedDirectory> start;
  if (int error = seams.Files.HoldCurrentDirectory(start); error != kDosOk) {
    StopOnIoError(seams.Console, error, "reading the current directory", "");
  }
  std::string host = seams.Environment.Variable("SFPATH").value_or("");
  if (!host.empty()) ChangeDirectoryOrStop(seams, host);
  ReadNodeInfo(seams, state);
  // An empty prefix in state.Node means the start directory, so the run must be back there before
  // the prefixes are used.
  if (int error = seams.Files.ReturnToDirectory(*start); error != kDosOk) {
    StopOnIoError(seams.Console, error, "changing back to the start directory", "");
  }
}
