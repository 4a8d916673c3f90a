#pragma once

#include <string>
#include <string_view>
#include <vector>

// The plain rules of a Linux cgroup's CPU limit, on the texts of its files, so that tests can give
// any texts.

// The processors a limit allows, rounded up; 0 where it sets none or cannot be read. cgroup v2's
// cpu.max holds "max 100000" or "150000 100000" (quota and period in microseconds); v1 has the
// two in cpu.cfs_quota_us (-1: none) and cpu.cfs_period_us.
int ProcessorsOfCpuMax(std::string_view cpu_max);
int ProcessorsOfCfsQuota(std::string_view quota, std::string_view period);

// A directory of the cpu controller whose limit bounds this process.
struct CgroupCpuDirectory {
  std::string Path;
  bool Unified = false;  // cgroup v2 (cpu.max), else v1 (cpu.cfs_quota_us, cpu.cfs_period_us)
};

// From the texts of /proc/self/cgroup and /proc/self/mountinfo: the process's cgroup directory
// under every mount of the cpu controller (a cgroup2 mount, or a v1 mount with the cpu option)
// and each directory above it up to the mount's own, the innermost first. A cgroup outside a
// mount's root (another cgroup namespace's) has none under it.
std::vector<CgroupCpuDirectory> CgroupCpuDirectories(std::string_view proc_cgroup, std::string_view mountinfo);
