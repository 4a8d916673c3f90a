#pragma once

// The processors this process may keep busy at once, at least 1: those of its affinity mask
// (taskset, a cpuset), fewer where a CPU quota allows less (on Linux a cgroup's, v2 cpu.max or v1
// cpu.cfs_quota_us, of the process's cgroup and those above it; on Windows a job object's hard
// cap on its CPU rate). A quota of 1.5 processors counts as 2: a second thread still shortens the
// run. Reads a few system files: call it only where the figure is needed.
int UsableProcessors();
