#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_system.h"

// The kinds of operation the memory file system counts, logs and can fail.
enum class FileOperation {
  kOpen, kRead, kCreate, kWrite, kClose, kRename, kErase, kChangeDirectory, kList, kCurrentDirectory
};

struct FileEvent {
  FileOperation Operation;
  std::string Path;  // POSIX path the operation resolved to, as spelled when it did not resolve;
                     // "" for reads, writes and closes
  std::string Target = {};  // for a rename, the POSIX path of the new name
};

// An in-memory disk with DOS path rules (the same ResolveDosPath as the real one), a log of
// operations and fault switches. Paths in Files and Directories are absolute POSIX paths.
// Every call counts as one operation, reads, writes and closes of open files included. Written
// bytes appear in Files at once; an open input file reads the content it had when opened.
// Open files refer to the disk, which must outlive them.
class MemoryFileSystem : public FileSystem {
 public:
  explicit MemoryFileSystem(DriveMap drives = {});

  int CurrentDirectory(std::string& path) override;
  int ChangeDirectory(std::string_view path) override;
  int OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file) override;
  int OpenStreamForReading(std::string_view path, std::unique_ptr<InputFile>& file) override;
  int Create(std::string_view path, std::unique_ptr<OutputFile>& file) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Erase(std::string_view path) override;
  int ListDirectory(std::string_view directory, std::vector<std::string>& names) override;

  // Adds a file and every directory above it.
  void AddFile(const std::string& path, std::string content);
  // Adds a directory and every directory above it.
  void AddDirectory(const std::string& path);

  DriveMap Drives;
  std::map<std::string, std::string> Files;
  std::set<std::string> Directories{"/"};
  std::string Current = "/";

  // Fault switches.
  long FailOperationNumber = 0;  // the operation with this number (1 = first) fails ...
  int FailError = 0;             // ... with this DOS error
  std::set<std::string> ReadOnly;       // files, and directories with all below them, that refuse
                                        // changes (error 5): a write-protected disk is {"/"}
  size_t DiskCapacity = static_cast<size_t>(-1);  // total bytes of all files; a write that would
                                                  // pass it fails with 101 and writes nothing
  size_t ReadChunk = static_cast<size_t>(-1);      // the most bytes one Read returns
  // Files in Files that are devices (a pipe, a terminal): OpenForReading refuses them with error
  // 5, OpenStreamForReading reads their content. Past it a device waits for more: WhileWaiting
  // runs (a test sends its signal there) and the read gives up with kDosInterrupted; without
  // it the device ends there, as a pipe whose writer closes it.
  std::set<std::string> Devices;
  std::function<void()> WhileWaiting;

  long Operations = 0;  // operations counted so far
  std::vector<FileEvent> Events;
  int OpenFiles = 0;    // files opened and not yet closed or destroyed
};
