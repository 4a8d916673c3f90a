#pragma once

#include <string>
#include <string_view>
#include <vector>

class FileSystem;

// The directories this run has marked unfinished (FileSystem::MarkUnfinished). Destroyed, it
// clears their marks: declare it after the directories' locks and before anything that holds a
// temporary file in them, so the marks go after the last temporary file and before the locks.
struct UnfinishedMarks {
  explicit UnfinishedMarks(FileSystem& files) : Files(files) {}
  UnfinishedMarks(const UnfinishedMarks&) = delete;
  UnfinishedMarks& operator=(const UnfinishedMarks&) = delete;
  ~UnfinishedMarks();

  FileSystem& Files;
  std::vector<std::string> Directories;
};

// Marks the directory unfinished and keeps it in `marks`. A mark that cannot be set (a file system
// without marks, a full disk) leaves the run as it would be without marks: it goes on.
void MarkDirectoryUnfinished(UnfinishedMarks& marks, std::string_view directory);
