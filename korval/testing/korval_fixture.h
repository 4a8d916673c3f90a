#pragma once

// A KORVAL run on fresh memory seams, for the tests: a start directory /bbs with KORVAL.CFG and
// STATCOL.CFG, a host directory /host (SFPATH) whose SFNODE.DAT names /logs/ and /bulletins/.

#include <string>
#include <string_view>

#include "korval/read_node_info.h"
#include "korval/run_korval.h"
#include "korval/run_state.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_environment.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_speaker.h"

// A 512-byte SFNODE.DAT record holding the two directory texts.
inline std::string NodeRecord(std::string_view log_directory, std::string_view bulletin_directory) {
  std::string record(kNodeRecordSize, '\0');
  record[kLogDirectoryOffset] = static_cast<char>(log_directory.size());
  record.replace(kLogDirectoryOffset + 1, log_directory.size(), log_directory);
  record[kBulletinDirectoryOffset] = static_cast<char>(bulletin_directory.size());
  record.replace(kBulletinDirectoryOffset + 1, bulletin_directory.size(), bulletin_directory);
  return record;
}

struct KorvalFixture {
  MemoryConsole Display;
  MemorySpeaker Sound;
  MemoryFileSystem Disk;
  MemoryClock Time;
  MemoryEnvironment Env;
  KorvalSeams Seams{Display, Sound, Disk, Time, Env};

  KorvalFixture() {
    Disk.AddFile("/bbs/KORVAL.CFG", "Y\r\nMODEM\r\nGENERAL\r\nMESSAGE\r\nDOORS\r\n");
    Disk.AddFile("/bbs/STATCOL.CFG", "1\r\n14\r\n9\r\n15\r\n11\r\n13\r\n7\r\n12\r\n");
    Disk.AddFile("/host/SFNODE.DAT", NodeRecord("/logs/", "/bulletins/"));
    Disk.AddFile("/logs/Callers.Log", "");
    Disk.AddDirectory("/bulletins");
    Disk.Current = "/bbs";
    Env.Variables = {{"SFPATH", "/host"}};
  }

  int Run() { return RunKorvalProgram(Seams); }

  std::string Row(int row) const { return TrimmedRowText(Display.Model, row); }
};
