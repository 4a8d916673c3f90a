#include "korval/sweep_colour_directory.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory/memory_console.h"
#include "platform/memory/memory_file_system.h"

namespace {

long Count(const MemoryFileSystem& files, FileOperation operation) {
  long count = 0;
  for (const FileEvent& event : files.Events) count += event.Operation == operation;
  return count;
}

// A killed KORCOLOR session leaves its temporary file and its mark in the directory STATCOL.CFG
// is read from; the next korval run takes both away, unless a session holds the directory now.
TEST(SweepColourDirectory, ErasesAKilledSessionsFileWhereTheMarkSaysSo) {
  struct Case {
    const char* name;
    bool marked;
    bool held_by_a_session;
    bool erased;
  };
  const Case cases[] = {
      {"marked: swept, the mark cleared", true, false, true},
      {"no mark: not even listed", false, false, false},
      {"a session holds the directory: left as it is", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole console;
    MemoryFileSystem files;
    files.AddFile("/bbs/STATCOL.CFG", "colours");
    files.AddFile("/bbs/~KV3F9ZQ.TMP", "half a colour file");
    files.Current = "/bbs";
    if (c.marked) files.Unfinished.insert("/bbs");
    if (c.held_by_a_session) files.Locked.insert("/bbs");
    SweepColourDirectory(console, files);
    EXPECT_EQ(files.Files.count("/bbs/~KV3F9ZQ.TMP"), c.erased ? 0u : 1u);
    EXPECT_EQ(files.Files.at("/bbs/STATCOL.CFG"), "colours");
    EXPECT_EQ(files.Unfinished.count("/bbs"), c.marked && !c.erased ? 1u : 0u);
    EXPECT_EQ(Count(files, FileOperation::kList), c.erased ? 1 : 0);
    EXPECT_EQ(files.Locked.count("/bbs"), c.held_by_a_session ? 1u : 0u);
    EXPECT_TRUE(console.Reports.empty());
    EXPECT_TRUE(console.Notes.empty());
  }
}

}  // namespace
