/*
 * Checks the name chosen for every row of kBulletinTable in both run modes.
 */
#include "korval/bulletins/bulletin_table.h"

#include <gtest/gtest.h>

#include <string>

#include "korval/run_config.h"

namespace {

TEST(BulletinBaseName, WorkNamesInAnAppendRunConfiguredNamesOtherwise) {
  RunConfig config;
  config.ModemBulletin = "MODEM";
  // An empty name and "NONE" must come back unchanged in a normal run.
  config.GeneralBulletin = "";
  config.MessageBulletin = "NONE";
  config.DoorBulletin = "doors";
  const std::string normal[] = {"MODEM", "", "NONE", "doors"};
  const std::string work[] = {"Temp1", "Temp2", "Temp3", "Temp4"};
  // A table longer than the expected names would make the loop read past them, so a mismatch ends
  // the test.
  ASSERT_EQ(kBulletinTable.size(), std::size(work));
  for (size_t i = 0; i < kBulletinTable.size(); ++i) {
    SCOPED_TRACE(i);
    config.AppendMode = false;
    EXPECT_EQ(BulletinBaseName(config, kBulletinTable[i]), normal[i]);
    config.AppendMode = true;
    EXPECT_EQ(BulletinBaseName(config, kBulletinTable[i]), work[i]);
  }
}

}  // namespace
