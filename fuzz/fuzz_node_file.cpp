// SFNODE.DAT: any bytes as the node file of a run's host directory switch.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "korval/read_node_info.h"
#include "korval/testing/korval_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KorvalFixture fixture;
  fixture.Files.Files["/host/SFNODE.DAT"] = std::string(reinterpret_cast<const char*>(data), size);
  RunState state;
  if (std::optional<int> stop = StopCode([&] { VisitHostDirectory(fixture.Seams, state); })) {
    // A stop is accepted only for a file shorter than one record, and only with code 100.
    if (size >= kNodeRecordSize || *stop != 100) __builtin_trap();
    return 0;
  }
  // Getting through requires at least one full record, and the run must end in /bbs although the
  // node file lies in /host.
  if (size < kNodeRecordSize || state.Node.LogDirectory.size() > 255 || state.Node.BulletinDirectory.size() > 255 ||
      state.SiteName.size() != 30 || fixture.Files.Current != "/bbs") {
    __builtin_trap();
  }
  return 0;
}
