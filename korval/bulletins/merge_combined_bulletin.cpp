#include "korval/bulletins/merge_combined_bulletin.h"

#include <memory>
#include <string>

#include "common/replacement_file.h"
#include "common/unfinished_marks.h"
#include "korval/bulletins/bulletin_file.h"
#include "korval/bulletins/bulletin_table.h"
#include "korval/bulletins/directory_text.h"
#include "korval/node_info.h"
#include "korval/run_config.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/dos_text_reader.h"
#include "platform/run_stop.h"

namespace {

// Appends every line of one work file to the combined file. The end test follows each copied
// line, so an empty work file still adds one empty line, and a file whose last line ends in
// CR LF adds no empty line after it.
void CopyWorkFile(Console& console, FileSystem& files, const std::string& work_path, ReplacementFile& combined) {
  std::unique_ptr<InputFile> input;
  std::string remark;
  if (int error = files.OpenForReading(work_path, input, remark); error != kDosOk) {
    StopOnIoError(console, error, "opening", PathWithRemark(work_path, remark));
  }
  // A lone LF is an ordinary character, as DOS reads a text file.
  DosTextReader reader = MakeDosTextReader(*input, false);
  std::string line;
  bool at_end = false;
  do {
    if (int error = ReadDosLine(reader, kMergeLineLength, line); error != kDosOk) {
      StopOnIoError(console, error, "reading", work_path);
    }
    line += kDosLineEnd;
    WriteReplacementOrStop(console, combined, line);
    if (int error = AtDosEnd(reader, at_end); error != kDosOk) {
      StopOnIoError(console, error, "reading", work_path);
    }
  } while (!at_end);
  if (int error = input->Close(); error != kDosOk) {
    StopOnIoError(console, error, "closing", work_path);
  }
}

void MergeOneForm(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node,
                  std::string_view extension, PendingWorkFiles& work_files) {
  const std::string combined_path = BulletinPath(node, config.CombinedBulletin, extension);
  ReplacementFile combined;
  BeginReplacementOrStop(console, files, combined_path, combined);
  for (const Bulletin& bulletin : kBulletinTable) {
    const std::string work_path = BulletinPath(node, bulletin.WorkName, extension);
    CopyWorkFile(console, files, work_path, combined);
    std::string remark;
    if (int error = files.Erase(work_path, remark); error != kDosOk) {
      StopOnIoError(console, error, "erasing", PathWithRemark(work_path, remark));
    }
    // Gone: what comes to its name now (the combined file of "/A Temp1") is no work file.
    std::erase(work_files.Paths, work_path);
  }
  CommitReplacementOrStop(console, combined);
}

}  // namespace

void MergeCombinedBulletin(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node,
                           PendingWorkFiles& work_files) {
  MergeOneForm(console, files, config, node, kPlainExtension, work_files);
  MergeOneForm(console, files, config, node, kAnsiExtension, work_files);
}

void NoteWorkFilePlaced(PendingWorkFiles& work_files, const std::string& path, std::string_view name) {
  work_files.Paths.push_back(path);
  if (work_files.Lock != nullptr && work_files.Lock->RecordWorkFile(name) != kDosOk) {
    // Unrecorded, a work file a kill leaves stays until an append run writes it again.
  }
}

PendingWorkFiles::~PendingWorkFiles() {
  bool left = false;
  for (const std::string& path : Paths) {
    const int error = Files.Erase(path);
    left = left || (error != kDosOk && error != kDosFileNotFound && error != kDosPathNotFound);
  }
  if (left && Lock != nullptr) KeepMarked(Marks, Lock->Identity());
}
