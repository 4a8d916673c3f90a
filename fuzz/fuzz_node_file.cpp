// SFNODE.DAT: any bytes as the node file of a run's host directory switch.
#include <cstddef>
#include <cstdint>
#include <string>

#include "korval/testing/korval_fixture.h"
#include "korval/read_node_info.h"
#include "platform/run_stop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KorvalFixture fixture;
  fixture.Disk.Files["/host/SFNODE.DAT"] = std::string(reinterpret_cast<const char*>(data), size);
  RunState state;
  try {
    VisitHostDirectory(fixture.Seams, state);
  } catch (const RunStop& stop) {
    if (size >= kNodeRecordSize || stop.ExitCode != 100) __builtin_trap();
    return 0;
  }
  if (size < kNodeRecordSize || state.Node.LogDirectory.size() > 255 || state.Node.BulletinDirectory.size() > 255 ||
      state.SiteName.size() != 30 || fixture.Disk.Current != "/bbs") {
    __builtin_trap();
  }
  return 0;
}
