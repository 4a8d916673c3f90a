#pragma once

// A memory console and disk for the bulletin tests, with the fixture's bulletin directory, and
// helpers to list the directory and compare files with golden ones.

#include <map>
#include <string>

#include "korval/testing/bulletin_fixture.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/stop_code.h"

struct BulletinDisk {
  MemoryConsole Console;
  MemoryClock Clock;
  MemoryFileSystem Files{FixtureDrives()};
  RunState State = FixtureRunState();

  BulletinDisk();

  // Sets the four configured bulletin names, modem to door.
  void NameBulletins(const std::string& modem, const std::string& general, const std::string& message,
                     const std::string& door);

  static std::string PathOf(const std::string& name);
  void Put(const std::string& name, std::string content);
  bool Has(const std::string& name) const;
  const std::string& Content(const std::string& name) const;

  // The files directly in the bulletin directory, by name.
  std::map<std::string, std::string> Bulletins() const;
  // Their names in order, each followed by a blank.
  std::string BulletinNames() const;
  // True while any file on the disk has a temporary name (IsTemporaryPath).
  bool HasTemporaryFile() const;
};

// The bytes of testdata/golden/`relative` below korval/bulletins; a failure when it is missing.
std::string ReadGoldenFile(const std::string& relative);

// Compares byte for byte and names the first offset where the two differ.
void ExpectSameBytes(const std::string& actual, const std::string& expected, const std::string& what);

// Compares with a golden file. With KORVAL_UPDATE_GOLDEN set the golden file is rewritten
// instead; a rewritten file must be checked again by hand and by the column-layout test.
void ExpectGolden(const std::string& actual, const std::string& relative);
