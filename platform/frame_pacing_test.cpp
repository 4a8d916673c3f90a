#include "platform/frame_pacing.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameDueAfterChange, FrameGoesOutOnceTheFirstUnsentChangeIsAFrameOld) {
  FramePacing pacing;
  EXPECT_FALSE(FrameDueAfterChange(pacing, 1000));
  EXPECT_FALSE(FrameDueAfterChange(pacing, 1000 + kFrameMilliseconds - 1));
  // Later changes do not push the frame back.
  EXPECT_TRUE(FrameDueAfterChange(pacing, 1000 + kFrameMilliseconds));
  NoteFrameSent(pacing);
  EXPECT_FALSE(pacing.Unsent);
  // The next frame is timed from the first change after the one sent.
  EXPECT_FALSE(FrameDueAfterChange(pacing, 5000));
  EXPECT_TRUE(pacing.Unsent);
  EXPECT_TRUE(FrameDueAfterChange(pacing, 5000 + kFrameMilliseconds));
}

}  // namespace
