/*
 * Checks when the placeholder pair is erased, how often, and what a failing erase does. Each test
 * names the bulletins on an in-memory disk, runs the removal through StopCode, and reads the
 * outcome from the files left and the event log.
 */
#include "korval/bulletins/remove_placeholder_bulletins.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "korval/testing/bulletin_disk_fixture.h"
#include "platform/dos_error.h"

namespace {

std::optional<int> Remove(BulletinDisk& d) {
  return StopCode([&] { RemovePlaceholderBulletins(d.Console, d.Files, d.State.Config, d.State.Node); });
}

// Counts attempts from the log, so an erase repeated on a missing file would show up even though
// the disk looks the same.
int Erasures(const BulletinDisk& d) {
  int count = 0;
  for (const FileEvent& event : d.Files.Events) count += event.Operation == FileOperation::kErase;
  return count;
}

TEST(RemovePlaceholderBulletins, ErasesThePlaceholderPairOnceWhenAnyNameIsNone) {
  struct Case {
    const char* name;
    std::string modem, general, message, door;
    bool append;
    int erasures;
  };
  // A match takes 2 erasures, one for each extension, however many bulletins bear the name; "two
  // bulletins" therefore expects 2 and not 4.
  const Case cases[] = {
      {"no placeholder", "MODEM", "GENERAL", "MESSAGE", "DOORS", false, 0},
      {"the modem bulletin", "NONE", "GENERAL", "MESSAGE", "DOORS", false, 2},
      {"the door bulletin", "MODEM", "GENERAL", "MESSAGE", "NONE", false, 2},
      {"two bulletins", "MODEM", "NONE", "NONE", "DOORS", false, 2},
      {"lower case is a name", "none", "None", "MESSAGE", "DOORS", false, 0},
      {"a blank after it is a name", "NONE ", "GENERAL", "MESSAGE", "DOORS", false, 0},
      {"an append run uses no configured name", "NONE", "GENERAL", "MESSAGE", "DOORS", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletinDisk d;
    d.NameBulletins(c.modem, c.general, c.message, c.door);
    d.State.Config.AppendMode = c.append;
    d.Put("NONE.BBS", "placeholder");
    d.Put("NONE.CLR", "placeholder");
    d.Put("MODEM.BBS", "kept");
    ASSERT_EQ(Remove(d), kNoStop);
    EXPECT_EQ(Erasures(d), c.erasures);
    EXPECT_EQ(d.Has("NONE.BBS"), c.erasures == 0);
    EXPECT_EQ(d.Has("NONE.CLR"), c.erasures == 0);
    EXPECT_TRUE(d.Has("MODEM.BBS"));
  }
}

TEST(RemovePlaceholderBulletins, EraseThatFailsStopsTheRun) {
  BulletinDisk d;
  // NONE.CLR alone is put on the disk, so the first erase, that of NONE.BBS, already fails.
  d.State.Config.GeneralBulletin = "NONE";
  d.Put("NONE.CLR", "placeholder");
  // A missing file is an error here like any other, and its DOS number becomes the exit code.
  EXPECT_EQ(Remove(d), kDosFileNotFound);
  EXPECT_TRUE(d.Has("NONE.CLR")) << "nothing runs after the failing erase";
  ASSERT_EQ(d.Console.Reports.size(), 1u);
  EXPECT_EQ(d.Console.Reports[0], "I/O error 2 (file not found) erasing C:\\BBS\\BULL\\NONE.BBS");
}

}  // namespace
