/*
 * Compares the processor count with the process's affinity mask, first as found, then narrowed to
 * a single processor.
 */
#include "platform/usable_processors.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <bitset>

namespace {

TEST(UsableProcessors, TheAffinityMaskNotTheMachinesCount) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  const int all = UsableProcessors();
  EXPECT_GE(all, 1);
  EXPECT_LE(all, static_cast<int>(std::bitset<64>(process).count()));
  // Keeps the lowest set bit alone: for 0b1100, ~process + 1 ends in 0100, which leaves 0b0100.
  const DWORD_PTR lowest = process & (~process + 1);
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
  const int one = UsableProcessors();
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
  EXPECT_EQ(one, 1);
}

}  // namespace
