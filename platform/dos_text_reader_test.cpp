/*
 * Checks line splitting, Ctrl-Z, block reads and error passing of the DOS text reader on files
 * held by a MemoryFileSystem. ReadLines is the model of a caller: it asks AtDosEnd before each
 * ReadDosLine and collects lines until the end or an error. The line cases run through it with
 * many block and read sizes. The tests that need the disk itself, to count reads or make one fail,
 * repeat that loop on their own.
 */
#include "platform/dos_text_reader.h"

#include <gtest/gtest.h>

#include "platform/dos_error.h"
#include "platform/memory/memory_file_system.h"

namespace {

// After an error, Lines still holds the lines completed before it.
struct ReadResult {
  int Error = kDosOk;
  std::vector<std::string> Lines;
};

// Reads every line of `content`, as a caller does: a line is read while the file has not ended.
ReadResult ReadLines(const std::string& content, bool lf_ends_line, size_t max_length, size_t block_size,
                     size_t read_chunk = static_cast<size_t>(-1)) {
  MemoryFileSystem disk;
  disk.AddFile("/TEXT.TXT", content);
  disk.ReadChunk = read_chunk;
  std::unique_ptr<InputFile> file;
  // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which a function with
  // a result cannot do.
  EXPECT_EQ(disk.OpenForReading("TEXT.TXT", file), kDosOk);
  DosTextReader reader = MakeDosTextReader(*file, lf_ends_line, block_size);
  ReadResult result;
  for (;;) {
    bool at_end = false;
    // The end must be asked for before each line: at the end ReadDosLine succeeds with an empty
    // string, just as it does for an empty line.
    if ((result.Error = AtDosEnd(reader, at_end)) != kDosOk || at_end) break;
    std::string line;
    if ((result.Error = ReadDosLine(reader, max_length, line)) != kDosOk) break;
    result.Lines.push_back(line);
  }
  return result;
}

using Lines = std::vector<std::string>;

TEST(ReadDosLine, LineEndsCtrlZAndLongLines) {
  struct Case {
    const char* name;
    std::string content;
    bool lf_ends_line;
    size_t max_length;
    Lines lines;
  };
  // The same bytes "ab\n\rcd" show both modes. When LF ends lines, it ends "ab", and the CR then
  // ends an empty line before "cd"; otherwise the LF stays in "ab\n" and the CR ends that line.
  // The row with a NUL gives its lengths, 5 and 3, since a plain literal would be cut at the NUL.
  const Case cases[] = {
      {"CR LF", "ab\r\ncd\r\n", false, 79, {"ab", "cd"}},
      {"CR alone", "ab\rcd\r", false, 79, {"ab", "cd"}},
      {"LF alone is an ordinary character", "ab\ncd\r\nef\n", false, 79, {"ab\ncd", "ef\n"}},
      {"LF alone ends a line when asked", "ab\ncd\r\nef\n", true, 79, {"ab", "cd", "ef"}},
      {"LF CR is two line ends when LF ends lines", "ab\n\rcd", true, 79, {"ab", "", "cd"}},
      {"LF CR keeps the LF otherwise", "ab\n\rcd", false, 79, {"ab\n", "cd"}},
      {"CR CR LF is an empty line", "ab\r\r\ncd", false, 79, {"ab", "", "cd"}},
      {"last line without a line end", "ab\r\ncd", false, 79, {"ab", "cd"}},
      {"empty lines", "\r\n\r\n", false, 79, {"", ""}},
      {"empty file", "", false, 79, {}},
      {"Ctrl-Z in the middle of a line",
       "ab\r\ncd\x1A"
       "ef\r\ngh\r\n",
       false,
       79,
       {"ab", "cd"}},
      {"Ctrl-Z at the start of a line", "ab\r\n\x1A\r\ncd\r\n", false, 79, {"ab"}},
      {"Ctrl-Z right after CR", "ab\r\x1A\ncd", false, 79, {"ab"}},
      {"Ctrl-Z alone", "\x1A", false, 79, {}},
      {"long line keeps its first characters", "abcdefgh\r\nxy\r\nlmnopq", false, 3, {"abc", "xy", "lmn"}},
      {"line of exactly the maximum", "abc\r\nd\r\n", false, 3, {"abc", "d"}},
      {"bytes above 127 and NUL are characters",
       std::string("\xB3\0\xDB\r\n", 5),
       false,
       79,
       {std::string("\xB3\0\xDB", 3)}},
  };
  // Every split into blocks, a CR at the end of one and its LF at the start of the next included,
  // and short reads from the file give the same lines.
  const size_t block_sizes[] = {4096, 1, 2, 3, 5};
  // The first value sets no limit in practice. With a chunk of 3 and a block of 5 a read brings
  // fewer bytes than asked while the file goes on, so only a read of 0 bytes may count as the end.
  const size_t read_chunks[] = {static_cast<size_t>(-1), 1, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t block_size : block_sizes) {
      for (size_t read_chunk : read_chunks) {
        SCOPED_TRACE("block " + std::to_string(block_size) + ", chunk " + std::to_string(read_chunk));
        ReadResult result = ReadLines(c.content, c.lf_ends_line, c.max_length, block_size, read_chunk);
        EXPECT_EQ(result.Error, kDosOk);
        EXPECT_EQ(result.Lines, c.lines);
      }
    }
  }
}

TEST(ReadDosLine, ReadsTheFileInWholeBlocks) {
  MemoryFileSystem disk;
  std::string content;
  for (int i = 0; i < 100; ++i) content += "line of the log\r\n";  // 1700 bytes
  disk.AddFile("/LOG", content);
  std::unique_ptr<InputFile> file;
  ASSERT_EQ(disk.OpenForReading("LOG", file), kDosOk);
  DosTextReader reader = MakeDosTextReader(*file, false, 1024);
  std::string line;
  int lines = 0;
  for (bool at_end = false; AtDosEnd(reader, at_end) == kDosOk && !at_end; ++lines) {
    ASSERT_EQ(ReadDosLine(reader, 79, line), kDosOk);
  }
  EXPECT_EQ(lines, 100);
  long reads = 0;
  // Each comparison adds 0 or 1. The end is read once only, as AtEnd then answers without the
  // file.
  for (const FileEvent& event : disk.Events) reads += event.Operation == FileOperation::kRead;
  EXPECT_EQ(reads, 3);  // 1024 bytes, 676 bytes, the end
}

TEST(ReadDosLine, ReadErrorIsPassedOn) {
  struct Case {
    const char* name;
    long failing_read;  // 1 = the first read of the file
    size_t lines_before;
  };
  // With blocks of 4 the file arrives as "abc\r", "\ndef", "\r\n" and the end. Read 2 is needed to
  // look for the LF after "abc", so that line is lost with the error; read 3 should bring the CR
  // after "def", when one line is complete; read 4 comes after both.
  const Case cases[] = {
      {"first block", 1, 0},
      {"block after a CR", 2, 0},  // the line "abc" ends at the block end; its LF is looked for
      {"later block", 3, 1},
      {"the end of the file", 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk;
    disk.AddFile("/TEXT", "abc\r\ndef\r\n");
    std::unique_ptr<InputFile> file;
    ASSERT_EQ(disk.OpenForReading("TEXT", file), kDosOk);
    // Set after the file is open, so that operations already counted are left out and 1 means the
    // first read.
    disk.FailOperationNumber = disk.Operations + c.failing_read;
    disk.FailError = kDosHardwareFailure;
    DosTextReader reader = MakeDosTextReader(*file, false, 4);
    std::vector<std::string> lines;
    int error = kDosOk;
    for (;;) {
      bool at_end = false;
      if ((error = AtDosEnd(reader, at_end)) != kDosOk || at_end) break;
      std::string line;
      if ((error = ReadDosLine(reader, 79, line)) != kDosOk) break;
      lines.push_back(line);
    }
    EXPECT_EQ(error, kDosHardwareFailure);
    EXPECT_EQ(lines.size(), c.lines_before);
  }
}

TEST(PeekDosByte, PeekDoesNotTakeAndCtrlZEnds) {
  MemoryFileSystem disk;
  // The literal is split because a hex escape takes every hex digit that follows, and "B" is one.
  disk.AddFile("/TEXT",
               "A\x1A"
               "B");
  std::unique_ptr<InputFile> file;
  ASSERT_EQ(disk.OpenForReading("TEXT", file), kDosOk);
  DosTextReader reader = MakeDosTextReader(*file, false);
  int byte = 0;
  ASSERT_EQ(PeekDosByte(reader, byte), kDosOk);
  EXPECT_EQ(byte, 'A');
  ASSERT_EQ(PeekDosByte(reader, byte), kDosOk);
  EXPECT_EQ(byte, 'A');
  SkipDosByte(reader);
  ASSERT_EQ(PeekDosByte(reader, byte), kDosOk);
  EXPECT_EQ(byte, -1);
  // This moves past the Ctrl-Z onto the "B", yet the peek below must still give -1: once AtEnd is
  // set, the position no longer matters.
  SkipDosByte(reader);
  ASSERT_EQ(PeekDosByte(reader, byte), kDosOk);
  EXPECT_EQ(byte, -1);
  bool at_end = false;
  ASSERT_EQ(AtDosEnd(reader, at_end), kDosOk);
  EXPECT_TRUE(at_end);
  // Starts filled to show that ReadDosLine empties the line even when nothing is left to read.
  std::string line = "old";
  EXPECT_EQ(ReadDosLine(reader, 79, line), kDosOk);
  EXPECT_EQ(line, "");
}

}  // namespace
