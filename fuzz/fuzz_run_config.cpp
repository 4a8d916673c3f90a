// KORVAL.CFG and the command line: any bytes as the file, any words as parameters.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "korval/fatal_stop.h"
#include "korval/read_run_config.h"
#include "korval/testing/korval_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // The first line chooses the parameters, the rest is the file.
  size_t split = input.find('\n');
  KorvalFixture fixture;
  if (split != std::string::npos) {
    fixture.Environment.Arguments = {input.substr(0, split)};
    input.erase(0, split + 1);
  }
  fixture.Files.Files["/bbs/KORVAL.CFG"] = input;
  RunState state;
  if (std::optional<int> stop = StopCode([&] { ReadRunConfig(fixture.Seams, state); })) {
    // Every stop here is a tested one: the help screen (0) or a parameter error; the file is there.
    if (*stop != 0 && *stop != kExitParameterError) __builtin_trap();
    return 0;
  }
  const RunConfig& config = state.Config;
  for (const std::string* field : {&config.LocalLogons, &config.ModemBulletin, &config.GeneralBulletin,
                                   &config.MessageBulletin, &config.DoorBulletin}) {
    if (field->size() > 255 || field->find('\r') != std::string::npos || field->find('\n') != std::string::npos ||
        field->find('\x1a') != std::string::npos) {
      __builtin_trap();
    }
  }
  return 0;
}
