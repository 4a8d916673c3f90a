#pragma once

// A KORVAL run on fresh memory seams, for the tests: a start directory /bbs with KORVAL.CFG and
// STATCOL.CFG, a host directory /host (SFPATH) whose SFNODE.DAT names /logs/ and /bulletins/.

#include <string>
#include <string_view>

#include "korval/run_state.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_environment.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_speaker.h"
#include "platform/memory/stop_code.h"

// A 512-byte SFNODE.DAT record holding the two directory texts.
std::string NodeRecord(std::string_view log_directory, std::string_view bulletin_directory);

struct KorvalFixture {
  MemoryConsole Console;
  MemorySpeaker Speaker;
  MemoryFileSystem Files;
  MemoryClock Clock;
  MemoryEnvironment Environment;
  KorvalSeams Seams{Console, Speaker, Files, Clock, Environment};

  KorvalFixture();

  // The whole program, as main runs it: its exit code.
  int Run();

  std::string Row(int row) const;
};
