#include "platform/usable_processors.h"

#include <windows.h>

#include <algorithm>
#include <bitset>
#include <cstdint>

int UsableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  int processors = static_cast<int>(std::bitset<64>(process).count());
  // A job's hard cap on its CPU rate, in hundredths of a percent of all the processors (its other
  // forms, a weight or a range of rates, are not read).
  JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate{};
  constexpr DWORD kHardCap = JOB_OBJECT_CPU_RATE_CONTROL_ENABLE | JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP;
  if (QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate, nullptr) &&
      (rate.ControlFlags & kHardCap) == kHardCap && rate.CpuRate > 0) {
    const auto all = static_cast<uint64_t>(std::bitset<64>(system).count());
    processors = std::min(processors, static_cast<int>((rate.CpuRate * all + 9999) / 10000));
  }
  return std::max(processors, 1);
}
