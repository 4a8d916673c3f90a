#include "platform/usable_processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

namespace {

// A thread's affinity mask, which a thread it starts inherits, as taskset sets a process's.
int UsableOnProcessors(const std::vector<int>& processors) {
  int usable = 0;
  std::thread thread([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int processor : processors) CPU_SET(processor, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) return;
    usable = UsableProcessors();
  });
  thread.join();
  return usable;
}

TEST(UsableProcessors, TheAffinityMaskNotTheMachinesCount) {
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  std::vector<int> allowed;
  for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
    if (CPU_ISSET(processor, &mine)) allowed.push_back(processor);
  }
  const int all = UsableProcessors();
  EXPECT_GE(all, 1);
  EXPECT_LE(all, static_cast<int>(allowed.size()));
  EXPECT_EQ(UsableOnProcessors({allowed[0]}), 1);
  if (allowed.size() < 2) GTEST_SKIP() << "this process may run on one processor only";
  // A quota may allow fewer than the two.
  const int two = UsableOnProcessors({allowed[0], allowed[1]});
  EXPECT_EQ(two, std::min(all, 2));
}

}  // namespace
