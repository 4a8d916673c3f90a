#include "platform/posix/posix_directory_listings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/dos_error.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/test_real_files.h"

namespace {

namespace fs = std::filesystem;

// A fresh temporary directory "d" below drive C's root, removed afterwards.
class DirectoryListingsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "korval-listings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = fs::canonical(pattern);
    directory_ = root_ / "d";
    fs::create_directory(directory_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Find(std::string_view name) {
    std::string entry = "<unset>";
    EXPECT_TRUE(FindListedEntry(listings_, directory_.string(), name, entry)) << name;
    return entry;
  }

  std::string Read(PosixFileSystem& files, std::string_view path) {
    std::unique_ptr<InputFile> file;
    if (int error = files.OpenForReading(path, file); error != kDosOk) return "<error " + std::to_string(error) + ">";
    std::string content(64, '\0');
    size_t got = 0;
    EXPECT_EQ(file->Read(content.data(), content.size(), got), kDosOk);
    EXPECT_EQ(file->Close(), kDosOk);
    return content.substr(0, got);
  }

  void Write(PosixFileSystem& files, std::string_view path, std::string_view content) {
    std::unique_ptr<Replacement> file;
    std::string remark;
    ASSERT_EQ(files.BeginReplacement(path, file, remark), kDosOk) << path;
    ASSERT_EQ(file->Write(content), kDosOk);
    CommitStep failed{};
    ASSERT_EQ(file->Commit(failed), kDosOk) << CommitStepText(failed);
  }

  PosixFileSystem Files() {
    DriveMap drives;
    drives.Roots['C' - 'A'] = root_.string();
    return PosixFileSystem(drives);
  }

  fs::path root_;
  fs::path directory_;
  DirectoryListings listings_;
};

TEST_F(DirectoryListingsTest, EachDirectoryReadOnceForManyNames) {
  WriteRealFile(directory_ / "Data.Txt", "");
  EXPECT_EQ(Find("DATA.TXT"), "Data.Txt");
  EXPECT_EQ(Find("new.tmp"), "");
  EXPECT_EQ(Find("data.txt"), "Data.Txt");
  EXPECT_EQ(Find(""), "");
  EXPECT_EQ(listings_.Reads, 1);

  std::string entry;
  EXPECT_FALSE(FindListedEntry(listings_, (directory_ / "missing").string(), "x", entry));
  EXPECT_FALSE(FindListedEntry(listings_, (directory_ / "Data.Txt").string(), "x", entry));
}

TEST_F(DirectoryListingsTest, NotesOfThisRunKeepTheListingRight) {
  EXPECT_EQ(Find("NEW.TMP"), "");
  WriteRealFile(directory_ / "New.Tmp", "");
  NoteEntryMade(listings_, (directory_ / "New.Tmp").string());
  EXPECT_EQ(Find("NEW.TMP"), "New.Tmp");
  fs::rename(directory_ / "New.Tmp", directory_ / "Final.Txt");
  NoteEntryRemoved(listings_, (directory_ / "New.Tmp").string());
  NoteEntryMade(listings_, (directory_ / "Final.Txt").string());
  EXPECT_EQ(Find("new.tmp"), "");
  EXPECT_EQ(Find("FINAL.TXT"), "Final.Txt");
  // A directory not read yet is left alone.
  NoteEntryMade(listings_, (root_ / "other" / "x").string());
  EXPECT_EQ(listings_.Kept.count((root_ / "other").string()), 0u);
  EXPECT_EQ(listings_.Reads, 1);
}

// A listing kept from ListDirectory is searched only later: what the run did in between counts,
// in the order it was done.
TEST_F(DirectoryListingsTest, NotesBeforeTheFirstLookupCountInTheirOrder) {
  for (const char* name : {"Keep.Txt", "KEEP.TXT", "keep.txt", "Gone.Txt"}) WriteRealFile(directory_ / name, "");
  std::vector<std::string> names;
  ASSERT_EQ(ReadDirectoryEntries(directory_.string(), names), 0);
  KeepListing(listings_, directory_.string(), names);
  fs::remove(directory_ / "Gone.Txt");
  NoteEntryRemoved(listings_, (directory_ / "Gone.Txt").string());
  WriteRealFile(directory_ / "Back.Txt", "");
  NoteEntryMade(listings_, (directory_ / "Back.Txt").string());
  NoteEntryRemoved(listings_, (directory_ / "Back.Txt").string());
  NoteEntryMade(listings_, (directory_ / "Back.Txt").string());
  NoteEntryMade(listings_, (directory_ / "Keep.Txt").string());  // made again: still one name
  EXPECT_EQ(Find("GONE.TXT"), "");
  EXPECT_EQ(Find("back.txt"), "Back.Txt");
  EXPECT_EQ(Find("keep.txt"), "keep.txt");  // the exact spelling first
  EXPECT_EQ(Find("KeEp.TxT"), "KEEP.TXT");  // else the lowest in byte order
  EXPECT_EQ(listings_.Reads, 0);
  ASSERT_EQ(listings_.Kept.at(directory_.string()).ByUpperName.at("KEEP.TXT").size(), 3u);
}

TEST_F(DirectoryListingsTest, EntryGoneSinceTheReadIsLookedUpAgain) {
  WriteRealFile(directory_ / "Data.Txt", "");
  EXPECT_EQ(Find("DATA.TXT"), "Data.Txt");
  // Another program renames it.
  fs::rename(directory_ / "Data.Txt", directory_ / "dATA.txt");
  EXPECT_EQ(Find("DATA.TXT"), "dATA.txt");
  fs::remove(directory_ / "dATA.txt");
  EXPECT_EQ(Find("DATA.TXT"), "");
  EXPECT_EQ(listings_.Reads, 3);
}

TEST_F(DirectoryListingsTest, FileSystemTakesTheExactSpellingAndSeesItsOwnChanges) {
  WriteRealFile(directory_ / "Case.txt", "lower");
  WriteRealFile(directory_ / "CASE.TXT", "upper");
  PosixFileSystem files = Files();
  EXPECT_EQ(Read(files, "C:\\d\\Case.txt"), "lower");
  EXPECT_EQ(Read(files, "C:\\D\\CASE.TXT"), "upper");
  EXPECT_EQ(Read(files, "c:\\d\\case.txt"), "upper");  // the lowest in byte order

  // The directory was read for "case.txt"; what the run does in it next must show.
  Write(files, "C:\\d\\New.Txt", "new");
  EXPECT_EQ(RealNames(directory_), (std::vector<std::string>{"CASE.TXT", "Case.txt", "New.Txt"}));
  EXPECT_EQ(Read(files, "C:\\d\\NEW.TXT"), "new");
  Write(files, "C:\\d\\new.txt", "newer");
  EXPECT_EQ(RealNames(directory_), (std::vector<std::string>{"CASE.TXT", "Case.txt", "New.Txt"}));
  EXPECT_EQ(Read(files, "C:\\d\\NEW.TXT"), "newer");
  ASSERT_EQ(files.Erase("C:\\d\\new.TXT"), kDosOk);
  EXPECT_EQ(Read(files, "C:\\d\\New.Txt"), "<error 2>");
  Write(files, "C:\\d\\NEW.txt", "again");
  EXPECT_EQ(RealNames(directory_), (std::vector<std::string>{"CASE.TXT", "Case.txt", "NEW.txt"}));
  EXPECT_EQ(Read(files, "C:\\d\\new.txt"), "again");
  ASSERT_EQ(files.Erase("C:\\d\\case.txt"), kDosOk);
  EXPECT_EQ(Read(files, "C:\\d\\case.txt"), "lower");

  // An abandoned replacement leaves no name behind that a lookup would take.
  {
    std::unique_ptr<Replacement> file;
    std::string remark;
    ASSERT_EQ(files.BeginReplacement("C:\\d\\Gone.Txt", file, remark), kDosOk);
    file->Abandon();
  }
  WriteRealFile(directory_ / "gone.txt", "other program");
  EXPECT_EQ(Read(files, "C:\\d\\GONE.TXT"), "other program");

  std::vector<std::string> names;
  ASSERT_EQ(files.ListDirectory("C:\\d", names), kDosOk);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Case.txt", "NEW.txt", "gone.txt"}));
}

}  // namespace
