/*
 * Runs ReadHistoryFile against a file system in memory: a missing file, a good one and a table of
 * those it must refuse. Each refused case arranges its own files, then checks the exact report,
 * that the history is empty, that the files are unchanged and that none is left open.
 */
#include "korval/web/read_history_file.h"

#include <gtest/gtest.h>

#include <string>

#include "korval/web/history_json.h"
#include "platform/dos_error.h"
#include "platform/memory/memory_file_system.h"

namespace {

// Builds its text with HistoryJson, the writer's own form, so the tests follow a change of format.
// The expected position in the "cut short" case depends on that layout and has to be updated with
// it.
std::string OneRunHistory() {
  History history;
  StatTable table;
  table.LineCount = 3;
  table.Log.Start = "abc";
  table.Log.Bytes = 3;
  AddRun(history, RunOfLog(table, LocalTime{{2027, 1, 3}, 4, 15, 0, 60}, false), "abc");
  return HistoryJson(history);
}

TEST(ReadHistoryFile, AMissingFileIsAFirstRun) {
  MemoryFileSystem files;
  files.AddDirectory("/www");
  History history;
  // A run put in beforehand shows that the missing file empties the history and does not merely
  // leave it alone.
  history.Runs.emplace_back();
  HistoryFailure failure;
  EXPECT_TRUE(ReadHistoryFile(files, "/www/history.json", history, failure));
  EXPECT_TRUE(history.Runs.empty());
}

TEST(ReadHistoryFile, ReadsAHistoryInPieces) {
  MemoryFileSystem files;
  files.AddFile("/www/history.json", OneRunHistory());
  // Seven bytes a read make the reading loop go round many times, so the pieces must be joined in
  // order.
  files.ReadChunk = 7;
  History history;
  HistoryFailure failure;
  ASSERT_TRUE(ReadHistoryFile(files, "/www/history.json", history, failure)) << failure.Target;
  ASSERT_EQ(history.Runs.size(), 1u);
  EXPECT_EQ(history.Runs[0].LogLines, 3);
  EXPECT_EQ(files.OpenFiles, 0);
}

TEST(ReadHistoryFile, WhatCannotBeReadIsToldAndLeftAsItIs) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture anything and each builds its content
    // inside.
    void (*arrange)(MemoryFileSystem&);
    int error;
    const char* operation;
    std::string target;
  };
  const Case cases[] = {
      {"not JSON", [](MemoryFileSystem& f) { f.AddFile("/www/history.json", "hello\n"); }, kDosInvalidData, "reading",
       "/www/history.json: line 1, column 1: expected a value; kept as it is"},
      {"cut short",
       [](MemoryFileSystem& f) {
         const std::string whole = OneRunHistory();
         // Without its last three characters the text ends before the JSON is complete, so the
         // parser fails at the end and not at the start.
         f.AddFile("/www/history.json", whole.substr(0, whole.size() - 3));
       },
       kDosInvalidData, "reading", "/www/history.json: line 8, column 4: expected ',' or '}'; kept as it is"},
      {"a directory", [](MemoryFileSystem& f) { f.AddDirectory("/www/history.json"); }, kDosAccessDenied, "opening",
       "/www/history.json: it is a directory, not a file"},
      {"a device",
       [](MemoryFileSystem& f) {
         f.AddFile("/www/history.json", "");
         f.Devices.insert("/www/history.json");
       },
       kDosAccessDenied, "opening", "/www/history.json: it is a device, not a file"},
      {"a link another user placed",
       [](MemoryFileSystem& f) {
         f.AddFile("/etc/secret", "{}");
         f.AddDirectory("/www");
         // Both the link and its mark as foreign are set; the report must name the link, not the
         // file it leads to.
         f.Links["/www/history.json"] = "/etc/secret";
         f.Foreign.insert("/www/history.json");
       },
       kDosAccessDenied, "opening",
       "/www/history.json: the link history.json could be changed by another user, so it is not followed"},
      {"a read that fails",
       [](MemoryFileSystem& f) {
         f.AddFile("/www/history.json", OneRunHistory());
         // Opening is the first operation, so the second is the first read, as the expected
         // "reading" shows.
         f.FailOperationNumber = 2;
         f.FailError = kDosHardwareFailure;
       },
       kDosHardwareFailure, "reading", "/www/history.json"},
      {"larger than any history",
       [](MemoryFileSystem& f) { f.AddFile("/www/history.json", std::string(kMostHistoryBytes + 1, ' ')); },
       kDosInvalidData, "reading", "/www/history.json: larger than 16 MiB, which no history grows to; kept as it is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    c.arrange(files);
    // Copied after the case has arranged its files, so the comparison below sees only what
    // ReadHistoryFile did.
    const auto before = files.Files;
    History history;
    HistoryFailure failure;
    EXPECT_FALSE(ReadHistoryFile(files, "/www/history.json", history, failure));
    EXPECT_EQ(failure.Error, c.error);
    EXPECT_EQ(failure.Operation, c.operation);
    EXPECT_EQ(failure.Target, c.target);
    EXPECT_TRUE(history.Runs.empty());
    EXPECT_EQ(files.Files, before);
    // The early returns do not call Close, so the file must be let go when its owner goes out of
    // scope.
    EXPECT_EQ(files.OpenFiles, 0);
  }
}

}  // namespace
