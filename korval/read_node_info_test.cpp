/*
 * Checks that the two directory texts are decoded from the node record, that a visit to the host's
 * directory ends where it began, and that failures stop the run with the right exit code and
 * screen. Each table case builds a fresh fixture with simulated files, environment, console and
 * speaker, so no case sees another's leftovers. Visit turns the outcome into an optional exit
 * code, which is empty when the call returned normally.
 */
#include "korval/read_node_info.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "korval/testing/korval_fixture.h"
#include "platform/memory/stop_code.h"
#include "platform/pc_colours.h"

namespace {

std::optional<int> Visit(KorvalFixture& fixture, RunState& state) {
  return StopCode([&] { VisitHostDirectory(fixture.Seams, state); });
}

TEST(NodeInfoFromRecord, LengthPrefixedTextsAtTheirOffsets) {
  EXPECT_EQ(NodeInfoFromRecord(NodeRecord("C:\\BBS\\LOGS\\", "C:\\BBS\\BULL\\")).LogDirectory, "C:\\BBS\\LOGS\\");
  EXPECT_EQ(NodeInfoFromRecord(NodeRecord("C:\\BBS\\LOGS\\", "C:\\BBS\\BULL\\")).BulletinDirectory, "C:\\BBS\\BULL\\");
  EXPECT_EQ(NodeInfoFromRecord(NodeRecord("", "")).LogDirectory, "");
  // A length byte of 255 takes 255 characters, running over the next field as the record does.
  std::string record(kNodeRecordSize, 'x');
  // From offset 18 the text covers bytes 19 to 273, past the second length byte at 47; from 47 it
  // covers 48 to 302, still inside the 512-byte record.
  record[kLogDirectoryOffset] = static_cast<char>(255);
  record[kBulletinDirectoryOffset] = static_cast<char>(255);
  EXPECT_EQ(NodeInfoFromRecord(record).LogDirectory.size(), 255u);
  EXPECT_EQ(NodeInfoFromRecord(record).BulletinDirectory.size(), 255u);
}

TEST(VisitHostDirectory, ReadsTheNodeFileAndComesBack) {
  struct Case {
    const char* name;
    const char* variable;  // the name SFPATH is set under
    std::optional<std::string> sfpath;
    std::string node_file;  // where SFNODE.DAT lies
    VariableList more_variables;
  };
  // clang-format off
  const Case cases[] = {
      {"SFPATH unset: the start directory", "SFPATH", std::nullopt, "/bbs/SFNODE.DAT", {}},
      {"SFPATH empty: the start directory", "SFPATH", "", "/bbs/SFNODE.DAT", {}},
      {"SFPATH to a POSIX directory", "SFPATH", "/host", "/host/SFNODE.DAT", {}},
      {"SFPATH on another drive", "SFPATH", "D:\\SF\\", "/drive-d/SF/SFNODE.DAT", {{"KORVAL_DRIVE_D", "/drive-d"}}},
      {"SFPATH names matched ignoring case", "SFPATH", "d:\\sf", "/drive-d/SF/SFNODE.DAT",
       {{"KORVAL_DRIVE_D", "/drive-d"}}},
      {"variable name matched ignoring case", "SfPath", "/host", "/host/SFNODE.DAT", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture fixture;
    // The case's own node file must be the one found, so one at the usual host path is taken away
    // first.
    fixture.Files.Files.erase("/host/SFNODE.DAT");
    fixture.Files.AddFile(c.node_file, NodeRecord("LOGS\\", "BULL\\"));
    fixture.Environment.Variables = c.more_variables;
    if (c.sfpath) fixture.Environment.Variables.emplace_back(c.variable, *c.sfpath);
    // Built after the variables are set, since the drive map is read from them; "D:\SF\" then
    // leads to /drive-d/SF.
    fixture.Files.Drives = DriveMapFromEnvironment(fixture.Environment);
    RunState state;
    EXPECT_FALSE(Visit(fixture, state).has_value());
    // The start directory must be current again, whichever way SFPATH was spelled.
    EXPECT_EQ(fixture.Files.Current, "/bbs");
    EXPECT_EQ(state.Node.LogDirectory, "LOGS\\");
    EXPECT_EQ(state.Node.BulletinDirectory, "BULL\\");
  }
}

TEST(VisitHostDirectory, Failures) {
  struct Case {
    const char* name;
    std::string sfpath;
    std::string node_content;  // "" = no SFNODE.DAT in /host, "device" = a device there
    int exit_code;
    const char* first_row;
    bool tone;
  };
  // clang-format off
  const Case cases[] = {
      {"missing host directory", "/nowhere", "x", 3, "I/O error 3 (path not found) changing to directory /nowhere", false},
      {"unmapped drive", "Q:\\BBS", "x", 15, "I/O error 15 (invalid drive) changing to directory Q:\\BBS: set KORVAL_DRIVE_Q",
       false},
      {"SFPATH names a file", "/host/SFNODE.DAT", "x", 3, "I/O error 3 (path not found) changing to directory /host/SFNODE.DAT", false},
      {"node file missing", "/host", "", 2, " \xfe Sorry... SFNODE.DAT Was Not Found", true},
      {"node file a device: access denied", "/host", "device", 5, " \xfe Sorry... SFNODE.DAT Was Not Found", true},
      {"node file of 511 bytes", "/host", std::string(511, '\0'), 100,
       "I/O error 100 (read beyond end of file) reading SFNODE.DAT", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture fixture;
    fixture.Files.Files.erase("/host/SFNODE.DAT");
    if (c.node_content == "device") {
      fixture.Files.AddFile("/host/SFNODE.DAT", NodeRecord("", ""));
      // The entry exists but is marked as a device, so the open fails with 5 rather than 2, under
      // the same message.
      fixture.Files.Devices.insert("/host/SFNODE.DAT");
    } else if (!c.node_content.empty()) {
      // "x" stands for a whole valid record; other text is the file's content as it is, such as
      // 511 bytes, one short of a record.
      fixture.Files.AddFile("/host/SFNODE.DAT", c.node_content == "x" ? NodeRecord("", "") : c.node_content);
    }
    fixture.Environment.Variables = {{"SFPATH", c.sfpath}};
    RunState state;
    // Set so that the fatal stops have a cursor to bring back, which CursorLog shows below.
    state.CursorHidden = true;
    EXPECT_EQ(Visit(fixture, state), c.exit_code);
    EXPECT_EQ(fixture.Row(1), c.first_row);
    // Only the fatal stops sound a tone; plain I/O errors do not.
    EXPECT_EQ(fixture.Speaker.Tones.size(), c.tone ? 1u : 0u);
    if (c.tone) {
      // Column 2 holds the square, after one leading blank.
      EXPECT_EQ(CellAt(fixture.Console.Model, 2, 1).Colour, kLightMagenta);
      EXPECT_EQ(fixture.Console.CursorLog, std::vector<CursorShape>{CursorShape::kLines6To7});
    }
  }
}

TEST(ReadNodeInfo, SiteNameFromTheEnvironmentFittedToThirty) {
  struct Case {
    const char* name;
    std::optional<std::string> value;
    std::string expected;
  };
  const Case cases[] = {
      {"unset", std::nullopt, std::string(30, ' ')},
      {"five characters", "ABCDE", "ABCDE" + std::string(25, ' ')},
      {"thirty characters", std::string(30, 'N'), std::string(30, 'N')},
      {"thirty-five cut", std::string(35, 'L'), std::string(30, 'L')},
      {"UTF-8 to code page 437", "Caf\xc3\xa9 \xe2\x96\xa0", "Caf\x82 \xfe" + std::string(24, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvalFixture fixture;
    // Added to whatever the fixture already holds; unset means no entry at all, not an empty one.
    if (c.value) fixture.Environment.Variables.emplace_back("KORVAL_SITENAME", *c.value);
    RunState state;
    EXPECT_FALSE(Visit(fixture, state).has_value());
    // The UTF-8 case is 9 bytes long but only 6 characters in code page 437, so 24 blanks bring it
    // to 30.
    EXPECT_EQ(state.SiteName, c.expected);
  }
}

}  // namespace
