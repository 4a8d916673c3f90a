#include "platform/write_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A file that records the size of each write, and fails the one numbered `fail_at` (1 = first).
struct RecordingFile {
  std::vector<size_t> Writes;
  size_t FailAt = 0;
  WriteBuffer Buffer{[this](std::string_view bytes) {
    Writes.push_back(bytes.size());
    return Writes.size() == FailAt ? kDosDiskWrite : kDosOk;
  }};
};

TEST(WriteBuffer, GathersSmallWritesIntoFewLargeOnes) {
  RecordingFile file;
  const std::string row(1000, 'x');
  for (int i = 0; i < 100; ++i) ASSERT_EQ(BufferedWrite(file.Buffer, row), kDosOk);
  ASSERT_EQ(FlushWriteBuffer(file.Buffer), kDosOk);
  // 65 rows fill the buffer (65,000 bytes); the 66th writes them out first.
  EXPECT_EQ(file.Writes, (std::vector<size_t>{65 * 1000, 35 * 1000}));
}

TEST(WriteBuffer, ALargeWriteGoesStraightToTheFileAfterWhatIsGathered) {
  RecordingFile file;
  ASSERT_EQ(BufferedWrite(file.Buffer, "head"), kDosOk);
  ASSERT_EQ(BufferedWrite(file.Buffer, std::string(kWriteBufferSize, 'x')), kDosOk);
  EXPECT_EQ(file.Writes, (std::vector<size_t>{4, kWriteBufferSize}));
  ASSERT_EQ(BufferedWrite(file.Buffer, "tail"), kDosOk);
  ASSERT_EQ(FlushWriteBuffer(file.Buffer), kDosOk);
  EXPECT_EQ(file.Writes, (std::vector<size_t>{4, kWriteBufferSize, 4}));
}

// The file is in an unknown state after a failed write: nothing more is written, every call says so.
TEST(WriteBuffer, AFailedWriteIsReportedByEveryLaterCall) {
  struct Case {
    const char* name;
    size_t first_write;  // the bytes of the write that fails (through a flush when below the size)
  };
  const Case cases[] = {{"a large write", kWriteBufferSize}, {"the flush of gathered bytes", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingFile file;
    file.FailAt = 1;
    int error = BufferedWrite(file.Buffer, std::string(c.first_write, 'x'));
    if (error == kDosOk) error = FlushWriteBuffer(file.Buffer);
    EXPECT_EQ(error, kDosDiskWrite);
    EXPECT_EQ(BufferedWrite(file.Buffer, "more"), kDosDiskWrite);
    EXPECT_EQ(BufferedWrite(file.Buffer, std::string(kWriteBufferSize, 'y')), kDosDiskWrite);
    EXPECT_EQ(FlushWriteBuffer(file.Buffer), kDosDiskWrite);
    EXPECT_EQ(file.Writes.size(), 1u);
  }
}

}  // namespace
