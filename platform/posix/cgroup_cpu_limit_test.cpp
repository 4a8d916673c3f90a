/*
 * Checks the cgroup rules on literal texts, with no need for a real cgroup mount. One table drives
 * both limit parsers, choosing between them by a flag; the other feeds pairs of process and mount
 * texts to the directory search and compares the outcome as lines of text. A new case is a new row
 * in either table, and its name is what a failure shows.
 */
#include "platform/posix/cgroup_cpu_limit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ProcessorsOfCpuLimit, QuotaOverPeriodRoundedUpAndNoneWhereUnlimited) {
  struct Case {
    const char* name;
    std::string text;  // cpu.max, or v1's quota and period as "quota period"
    bool unified;
    int processors;
  };
  // clang-format off
  const Case cases[] = {
      {"v2 no limit", "max 100000\n", true, 0},
      {"v2 two processors", "200000 100000\n", true, 2},
      {"v2 one and a half: two", "150000 100000\n", true, 2},
      {"v2 half of one: one", "50000 100000\n", true, 1},
      {"v2 quota alone, the default period", "300000", true, 3},
      {"v2 empty", "", true, 0},
      {"v2 not a number", "lots 100000", true, 0},
      {"v2 zero period", "100000 0", true, 0},
      {"v1 no limit", "-1 100000", false, 0},
      {"v1 four processors", "400000 100000", false, 4},
      {"v1 a short period", "2500 1000", false, 3},
      {"v1 unreadable period", "400000 ", false, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.unified) {
      EXPECT_EQ(ProcessorsOfCpuMax(c.text), c.processors);
    } else {
      // The v1 row is cut at its blank and each half gets a newline, so trimming is tested too.
      // "400000 " leaves an empty period, which must read as no limit, while 2500 over 1000 is
      // 3499 / 1000 = 3.
      const size_t blank = c.text.find(' ');
      EXPECT_EQ(ProcessorsOfCfsQuota(c.text.substr(0, blank) + "\n", c.text.substr(blank + 1) + "\n"), c.processors);
    }
  }
}

// Puts the version and the path into one string, so a single comparison covers both fields and a
// mismatch prints readably.
std::vector<std::string> Described(const std::vector<CgroupCpuDirectory>& directories) {
  std::vector<std::string> lines;
  for (const CgroupCpuDirectory& directory : directories)
    lines.push_back((directory.Unified ? "v2 " : "v1 ") + directory.Path);
  return lines;
}

TEST(CgroupCpuDirectories, TheProcesssCgroupAndThoseAboveItUnderEachCpuMount) {
  // The tmpfs and cpuset mounts must be passed over. The first line has no optional field and the
  // second has one, "shared:9", so the dash stands at index 6 in one and 7 in the other.
  const std::string v1_mounts =
      "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
      "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
      "39 36 0:35 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
      "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  // The ext4 line checks that a mount of another type is skipped.
  const std::string v2_mounts =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
  struct Case {
    const char* name;
    std::string cgroup;
    std::string mounts;
    // Order counts here: mounts in the order of their text, and within a mount the innermost
    // directory first. In the container's row the mount's root equals the cgroup, so nothing
    // remains to climb and the mount point comes alone. In the broken row "0:/a" has one colon and
    // "::" an empty path, so neither gives a cgroup.
    std::vector<std::string> directories;
  };
  // clang-format off
  const Case cases[] = {
      {"v2, a service's cgroup", "0::/system.slice/korval.service\n", v2_mounts,
       {"v2 /sys/fs/cgroup/system.slice/korval.service", "v2 /sys/fs/cgroup/system.slice", "v2 /sys/fs/cgroup"}},
      {"v2, the root cgroup", "0::/\n", v2_mounts, {"v2 /sys/fs/cgroup"}},
      {"v1 cpu beside a unified mount",
       "12:cpuset:/\n4:cpu,cpuacct:/batch/night\n1:name=systemd:/x\n0::/user.slice\n", v1_mounts,
       {"v1 /sys/fs/cgroup/cpu,cpuacct/batch/night", "v1 /sys/fs/cgroup/cpu,cpuacct/batch", "v1 /sys/fs/cgroup/cpu,cpuacct",
        "v2 /sys/fs/cgroup/unified/user.slice", "v2 /sys/fs/cgroup/unified"}},
      {"cpuset is not cpu", "3:cpuset:/a\n", v1_mounts, {}},
      {"a container's mount of its own cgroup",
       "5:cpu:/docker/4f1a\n",
       "50 40 0:33 /docker/4f1a /sys/fs/cgroup/cpu ro,nosuid - cgroup cgroup rw,cpu\n",
       {"v1 /sys/fs/cgroup/cpu"}},
      {"a cgroup outside the mount's root", "0::/other\n",
       "50 40 0:33 /mine /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", {}},
      {"a name that only begins like the root", "0::/mine-too\n",
       "50 40 0:33 /mine /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", {}},
      {"a mount point with a blank", "0::/a\n", "30 22 0:26 / /srv/cg\\040two rw - cgroup2 cgroup2 rw\n",
       {"v2 /srv/cg two/a", "v2 /srv/cg two"}},
      {"no cgroup file", "", v2_mounts, {}},
      {"broken lines", "0:/a\n::\n", "30 22 0:26 / /sys/fs/cgroup - cgroup2\n", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Described(CgroupCpuDirectories(c.cgroup, c.mounts)), c.directories);
  }
}

}  // namespace
