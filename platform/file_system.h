#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Paths given to the file system are DOS paths (see platform/dos_path.h): a backslash or a slash
// separates directories, a leading "C:" names the directory mapped to that drive, and names are
// matched ignoring ASCII case. Every call returns a DOS error number, 0 on success.

// A file open for reading.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `capacity` bytes; `got` is 0 only at the end of the file. A stream (see
  // OpenStreamForReading) may wait for its bytes; the wait gives up with kDosInterrupted when a
  // signal asks the run to end.
  virtual int Read(char* buffer, size_t capacity, size_t& got) = 0;
  virtual int Close() = 0;
};

// A file open for writing. Writes may be buffered; Close flushes them to the disk and reports
// any failure. A file destroyed without Close is closed quietly.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual int Write(std::string_view bytes) = 0;
  virtual int Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The current directory as an absolute path that ChangeDirectory accepts back.
  virtual int CurrentDirectory(std::string& path) = 0;
  // Makes the directory current (error 3 when it is missing or a file). A path of only "X:" makes
  // drive X current: its root, or the current directory if that already lies on drive X.
  virtual int ChangeDirectory(std::string_view path) = 0;
  // Opens a file for reading. Only a plain file counts: a device (a pipe, a terminal, /dev/zero)
  // is refused with error 5, as is a directory, and the opening never waits.
  virtual int OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file) = 0;
  // Opens a file or a device (a pipe, a terminal, a line that delivers a log as it grows) whose
  // bytes may come slowly or never end. Neither the opening nor a read waits past a signal that
  // asks the run to end: it gives up with kDosInterrupted.
  virtual int OpenStreamForReading(std::string_view path, std::unique_ptr<InputFile>& file) = 0;
  // Creates the file, or empties an existing one whose name matches ignoring case.
  virtual int Create(std::string_view path, std::unique_ptr<OutputFile>& file) = 0;
  // Renames `from` to `to`, replacing an existing `to` (matched ignoring case) in one step.
  virtual int Rename(std::string_view from, std::string_view to) = 0;
  virtual int Erase(std::string_view path) = 0;
  // The names of the entries of a directory ("" for the current one).
  virtual int ListDirectory(std::string_view directory, std::vector<std::string>& names) = 0;
};
