#pragma once

// A memory console and disk for the bulletin tests, with the fixture's bulletin directory, and
// helpers to run a bulletin step, list the directory and compare files with golden ones.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "korval/testing/bulletin_fixture.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_file_system.h"
#include "platform/replacement_file.h"
#include "platform/run_stop.h"

struct BulletinDisk {
  MemoryConsole Display;
  MemoryFileSystem Disk{FixtureDrives()};
  RunState State = FixtureRunState();

  BulletinDisk() {
    Disk.AddDirectory(kFixtureBulletinFolder);
    Disk.AddDirectory("/c/KORVAL");
    Disk.Current = "/c/KORVAL";
  }

  // Runs the step and returns its exit code: 0 when it ran to its end, else the stop's code.
  int Run(const std::function<void()>& step) {
    try {
      step();
    } catch (const RunStop& stop) {
      return stop.ExitCode;
    }
    return 0;
  }

  // Sets the four configured bulletin names, modem to door.
  void NameBulletins(const std::string& modem, const std::string& general, const std::string& message,
                     const std::string& door) {
    State.Config.ModemBulletin = modem;
    State.Config.GeneralBulletin = general;
    State.Config.MessageBulletin = message;
    State.Config.DoorBulletin = door;
  }

  static std::string PathOf(const std::string& name) { return std::string(kFixtureBulletinFolder) + "/" + name; }
  void Put(const std::string& name, std::string content) { Disk.AddFile(PathOf(name), std::move(content)); }
  bool Has(const std::string& name) const { return Disk.Files.count(PathOf(name)) != 0; }
  const std::string& Content(const std::string& name) const { return Disk.Files.at(PathOf(name)); }

  // The files directly in the bulletin directory, by name.
  std::map<std::string, std::string> Bulletins() const {
    std::map<std::string, std::string> found;
    const std::string prefix = std::string(kFixtureBulletinFolder) + "/";
    for (const auto& [path, content] : Disk.Files) {
      if (path.rfind(prefix, 0) != 0) continue;
      std::string name = path.substr(prefix.size());
      if (name.find('/') == std::string::npos) found[name] = content;
    }
    return found;
  }

  std::string BulletinNames() const {
    std::string names;
    for (const auto& [name, content] : Bulletins()) names += name + " ";
    return names;
  }

  bool HasTemporaryFile() const {
    for (const auto& [path, content] : Disk.Files) {
      if (IsTemporaryPath(path)) return true;
    }
    return false;
  }
};

inline std::string ReadGoldenFile(const std::string& relative) {
  std::ifstream in(std::string(KORVAL_SOURCE_DIR) + "/korval/bulletins/testdata/golden/" + relative, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing golden file " << relative;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Compares byte for byte and names the first offset where the two differ.
inline void ExpectSameBytes(const std::string& actual, const std::string& expected, const std::string& what) {
  if (actual == expected) return;
  size_t offset = 0;
  while (offset < actual.size() && offset < expected.size() && actual[offset] == expected[offset]) ++offset;
  auto around = [offset](const std::string& bytes) {
    std::string shown;
    for (size_t i = offset; i < bytes.size() && i < offset + 24; ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c >= 32 && c < 127) {
        shown += static_cast<char>(c);
      } else {
        static const char* kHex = "0123456789abcdef";
        shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
      }
    }
    return shown;
  };
  ADD_FAILURE() << what << ": first difference at offset " << offset << " (sizes " << actual.size() << " and "
                << expected.size() << "); actual \"" << around(actual) << "\", expected \"" << around(expected) << "\"";
}

// Compares with a golden file. With KORVAL_UPDATE_GOLDEN set the golden file is rewritten
// instead; a rewritten file must be checked again by hand and by the column-layout test.
inline void ExpectGolden(const std::string& actual, const std::string& relative) {
  if (std::getenv("KORVAL_UPDATE_GOLDEN") != nullptr) {
    std::ofstream out(std::string(KORVAL_SOURCE_DIR) + "/korval/bulletins/testdata/golden/" + relative, std::ios::binary);
    out << actual;
    EXPECT_TRUE(out.good()) << "cannot rewrite " << relative;
    return;
  }
  ExpectSameBytes(actual, ReadGoldenFile(relative), relative);
}
