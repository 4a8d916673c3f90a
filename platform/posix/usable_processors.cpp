#include "platform/usable_processors.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/posix/cgroup_cpu_limit.h"
#include "platform/posix/unique_fd.h"

namespace {

// The processors of the calling thread's affinity mask (a thread starts with its creator's), for
// machines of any number of them.
int AffinityProcessors() {
  for (int processors = 1024; processors <= 1 << 20; processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) break;
    const size_t size = CPU_ALLOC_SIZE(processors);
    const int result = sched_getaffinity(0, size, set);
    const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (result == 0) return count;
    if (errno != EINVAL) break;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

// A small file of the kernel's (procfs, cgroupfs) whole; "" when it cannot be read.
std::string KernelText(const std::string& path) {
  const UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  if (file.Fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(file.Fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    // The mounts of a machine with a great many of them tell nothing more here.
    if (text.size() > (1 << 20)) break;
  }
  return text;
}

}  // namespace

int UsableProcessors() {
  int processors = AffinityProcessors();
  for (const CgroupCpuDirectory& directory :
       CgroupCpuDirectories(KernelText("/proc/self/cgroup"), KernelText("/proc/self/mountinfo"))) {
    const int limit = directory.Unified ? ProcessorsOfCpuMax(KernelText(directory.Path + "/cpu.max"))
                                        : ProcessorsOfCfsQuota(KernelText(directory.Path + "/cpu.cfs_quota_us"),
                                                               KernelText(directory.Path + "/cpu.cfs_period_us"));
    if (limit > 0) processors = std::min(processors, limit);
  }
  return std::max(processors, 1);
}
