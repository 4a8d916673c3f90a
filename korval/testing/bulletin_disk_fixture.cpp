/*
 * Gives the bulletin tests a disk in memory and comparisons with golden files on the real disk.
 * BulletinDisk takes bare bulletin names and PathOf turns them into paths in the fixture's folder,
 * so tests can place files and read results without spelling out paths. Finished bytes go to
 * ExpectGolden, which compares them through ReadGoldenFile and ExpectSameBytes or, in update mode,
 * writes them as the new golden file.
 */
#include "korval/testing/bulletin_disk_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/temporary_name.h"

namespace {

std::string GoldenPath(const std::string& relative) {
  return std::string(KORVAL_SOURCE_DIR) + "/korval/bulletins/testdata/golden/" + relative;
}

// Up to 24 bytes from `offset`, printable ASCII as it is and every other byte as \xNN.
std::string BytesAround(const std::string& bytes, size_t offset) {
  static const char* kHex = "0123456789abcdef";
  std::string shown;
  // An offset at the end of the bytes gives an empty string, as happens when one file is the
  // beginning of the other.
  for (size_t i = offset; i < bytes.size() && i < offset + 24; ++i) {
    // Where char is signed, a byte such as 0xC4 would be negative and index outside kHex; as
    // unsigned it is shown as \xc4.
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 32 && c < 127) {
      shown += static_cast<char>(c);
    } else {
      shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    }
  }
  return shown;
}

}  // namespace

BulletinDisk::BulletinDisk() {
  Files.AddDirectory(kFixtureBulletinFolder);
  Files.AddDirectory("/c/KORVAL");
  Files.Current = "/c/KORVAL";
}

void BulletinDisk::NameBulletins(const std::string& modem, const std::string& general, const std::string& message,
                                 const std::string& door) {
  State.Config.ModemBulletin = modem;
  State.Config.GeneralBulletin = general;
  State.Config.MessageBulletin = message;
  State.Config.DoorBulletin = door;
}

std::string BulletinDisk::PathOf(const std::string& name) { return std::string(kFixtureBulletinFolder) + "/" + name; }

void BulletinDisk::Put(const std::string& name, std::string content) {
  Files.AddFile(PathOf(name), std::move(content));
}

bool BulletinDisk::Has(const std::string& name) const { return Files.Files.count(PathOf(name)) != 0; }

// A missing bulletin makes at() throw instead of passing for an empty one; Has answers whether it
// is there.
const std::string& BulletinDisk::Content(const std::string& name) const { return Files.Files.at(PathOf(name)); }

std::map<std::string, std::string> BulletinDisk::Bulletins() const {
  std::map<std::string, std::string> found;
  const std::string prefix = std::string(kFixtureBulletinFolder) + "/";
  for (const auto& [path, content] : Files.Files) {
    // The map holds full paths of the whole disk: the prefix drops other folders, and a slash left
    // in the name drops files in deeper ones.
    if (path.rfind(prefix, 0) != 0) continue;
    std::string name = path.substr(prefix.size());
    if (name.find('/') == std::string::npos) found[name] = content;
  }
  return found;
}

std::string BulletinDisk::BulletinNames() const {
  std::string names;
  for (const auto& [name, content] : Bulletins()) names += name + " ";
  return names;
}

bool BulletinDisk::HasTemporaryFile() const {
  for (const auto& [path, content] : Files.Files) {
    if (IsTemporaryPath(path)) return true;
  }
  return false;
}

std::string ReadGoldenFile(const std::string& relative) {
  // Binary mode keeps CR LF pairs as they are on Windows, where text mode would turn them into LF.
  std::ifstream in(GoldenPath(relative), std::ios::binary);
  // An ASSERT cannot be used in a function that returns a value, so after this failure an empty
  // string goes back to the caller.
  EXPECT_TRUE(in.good()) << "missing golden file " << relative;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void ExpectSameBytes(const std::string& actual, const std::string& expected, const std::string& what) {
  if (actual == expected) return;
  // If one string is the beginning of the other, the offset stops at the shorter one's size.
  size_t offset = 0;
  while (offset < actual.size() && offset < expected.size() && actual[offset] == expected[offset]) ++offset;
  ADD_FAILURE() << what << ": first difference at offset " << offset << " (sizes " << actual.size() << " and "
                << expected.size() << "); actual \"" << BytesAround(actual, offset) << "\", expected \""
                << BytesAround(expected, offset) << "\"";
}

void ExpectGolden(const std::string& actual, const std::string& relative) {
  // The variable's presence decides, whatever its value, and the early return means that nothing
  // is compared in such a run.
  if (std::getenv("KORVAL_UPDATE_GOLDEN") != nullptr) {
    std::ofstream out(GoldenPath(relative), std::ios::binary);
    out << actual;
    EXPECT_TRUE(out.good()) << "cannot rewrite " << relative;
    return;
  }
  ExpectSameBytes(actual, ReadGoldenFile(relative), relative);
}
