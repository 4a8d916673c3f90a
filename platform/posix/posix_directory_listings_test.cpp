#include "platform/posix/posix_directory_listings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/test_real_files.h"
#include "platform/posix/test_temp_directory.h"

namespace {

namespace fs = std::filesystem;

// A fresh temporary directory "d" below drive C's root, removed afterwards.
class DirectoryListingsTest : public testing::Test {
 protected:
  void SetUp() override {
    Directory = Root.Path / "d";
    fs::create_directory(Directory);
  }

  std::string Find(std::string_view name) {
    std::string entry = "<unset>";
    EXPECT_TRUE(FindListedEntry(Listings, Directory.string(), name, entry)) << name;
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
    drives.Roots['C' - 'A'] = Root.Path.string();
    return PosixFileSystem(drives);
  }

  ScopedTempDir Root{"korval-listings"};
  fs::path Directory;
  DirectoryListings Listings;
};

TEST_F(DirectoryListingsTest, EachDirectoryReadOnceForManyNames) {
  WriteRealFile(Directory / "Data.Txt", "");
  EXPECT_EQ(Find("DATA.TXT"), "Data.Txt");
  EXPECT_EQ(Find("new.tmp"), "");
  EXPECT_EQ(Find("data.txt"), "Data.Txt");
  EXPECT_EQ(Find(""), "");
  EXPECT_EQ(Listings.Reads, 1);

  std::string entry;
  EXPECT_FALSE(FindListedEntry(Listings, (Directory / "missing").string(), "x", entry));
  EXPECT_FALSE(FindListedEntry(Listings, (Directory / "Data.Txt").string(), "x", entry));
}

TEST_F(DirectoryListingsTest, NotesOfThisRunKeepTheListingRight) {
  EXPECT_EQ(Find("NEW.TMP"), "");
  WriteRealFile(Directory / "New.Tmp", "");
  NoteEntryMade(Listings, (Directory / "New.Tmp").string());
  EXPECT_EQ(Find("NEW.TMP"), "New.Tmp");
  fs::rename(Directory / "New.Tmp", Directory / "Final.Txt");
  NoteEntryRemoved(Listings, (Directory / "New.Tmp").string());
  NoteEntryMade(Listings, (Directory / "Final.Txt").string());
  EXPECT_EQ(Find("new.tmp"), "");
  EXPECT_EQ(Find("FINAL.TXT"), "Final.Txt");
  // A directory not read yet is left alone.
  NoteEntryMade(Listings, (Root.Path / "other" / "x").string());
  EXPECT_EQ(Listings.Kept.count((Root.Path / "other").string()), 0u);
  EXPECT_EQ(Listings.Reads, 1);
}

// A listing kept from ListDirectory is searched only later: what the run did in between counts,
// in the order it was done.
TEST_F(DirectoryListingsTest, NotesBeforeTheFirstLookupCountInTheirOrder) {
  for (const char* name : {"Keep.Txt", "KEEP.TXT", "keep.txt", "Gone.Txt"}) WriteRealFile(Directory / name, "");
  std::vector<std::string> names;
  ASSERT_EQ(ReadDirectoryEntries(Directory.string(), names), 0);
  KeepListing(Listings, Directory.string(), names);
  fs::remove(Directory / "Gone.Txt");
  NoteEntryRemoved(Listings, (Directory / "Gone.Txt").string());
  WriteRealFile(Directory / "Back.Txt", "");
  NoteEntryMade(Listings, (Directory / "Back.Txt").string());
  NoteEntryRemoved(Listings, (Directory / "Back.Txt").string());
  NoteEntryMade(Listings, (Directory / "Back.Txt").string());
  NoteEntryMade(Listings, (Directory / "Keep.Txt").string());  // made again: still one name
  EXPECT_EQ(Find("GONE.TXT"), "");
  EXPECT_EQ(Find("back.txt"), "Back.Txt");
  EXPECT_EQ(Find("keep.txt"), "keep.txt");  // the exact spelling first
  EXPECT_EQ(Find("KeEp.TxT"), "KEEP.TXT");  // else the lowest in byte order
  EXPECT_EQ(Listings.Reads, 0);
  ASSERT_EQ(Listings.Kept.at(Directory.string()).ByUpperName.at("KEEP.TXT").size(), 3u);
}

// The first name looked up in a directory is matched in one pass over its names, or found on disk
// in capitals without any listing; a second look-up of the same name goes through the index. Both
// give what the index gives.
TEST_F(DirectoryListingsTest, FirstLookUpFindsWhatTheIndexFinds) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    const char* asked;
    const char* found;
    int reads;  // directories read for the first look-up
  };
  const Case cases[] = {
      {"capitals, as a DOS host writes them", {"CALLERS.LOG", "OTHER.DAT"}, "Callers.Log", "CALLERS.LOG", 0},
      {"capitals before every other spelling",
       {"callers.log", "Callers.LOG", "CALLERS.LOG"},
       "callers.Log",
       "CALLERS.LOG",
       0},
      {"the exact spelling before capitals", {"Callers.Log", "CALLERS.LOG"}, "Callers.Log", "Callers.Log", 0},
      {"no capitals: the lowest in byte order",
       {"callers.log", "Callers.LOG", "cALLERS.LOG"},
       "CALLERS.log",
       "Callers.LOG",
       1},
      {"asked in capitals, found otherwise", {"Callers.Log"}, "CALLERS.LOG", "Callers.Log", 1},
      {"a name one longer or shorter is no match", {"data.tx", "data.txtx", "xdata.txt"}, "Data.Txt", "", 1},
      {"bytes above ASCII keep their case",
       {"caf\xc3\xa9.txt", "CAF\xc3\x89.TXT"},
       "Caf\xc3\xa9.Txt",
       "caf\xc3\xa9.txt",
       1},
      {"nothing of that name", {"a", "b"}, "Callers.Log", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Directory);
    fs::create_directory(Directory);
    for (const char* file : c.files) WriteRealFile(Directory / file, "");
    Listings = DirectoryListings{};
    EXPECT_EQ(Find(c.asked), c.found);
    EXPECT_EQ(Listings.Reads, c.reads);
    const std::vector<std::string> on_disk = RealNames(Directory);
    const std::string* plain = MatchDirectoryEntry(on_disk, c.asked);
    EXPECT_EQ(plain != nullptr ? *plain : std::string(), c.found) << "the rule on the whole list";
    // Two other names: the directory is read where it was not, and indexed; then the first again.
    EXPECT_EQ(Find("none such"), "");
    EXPECT_EQ(Find("NONE SUCH"), "");
    ASSERT_EQ(Listings.Kept.count(Directory.string()), 1u);
    EXPECT_TRUE(Listings.Kept.at(Directory.string()).Indexed);
    EXPECT_EQ(Find(c.asked), c.found);
    EXPECT_EQ(Listings.Reads, 1);
  }
}

// A link in capitals counts as the name, whether its target is there or not: the same entry as a
// listing gives.
TEST_F(DirectoryListingsTest, LinkInCapitalsIsTheEntry) {
  fs::create_symlink("nowhere", Directory / "CALLERS.LOG");
  EXPECT_EQ(Find("Callers.Log"), "CALLERS.LOG");
  EXPECT_EQ(Listings.Reads, 0);
}

// The one pass of a listing kept before its first look-up counts the run's own notes: the name
// erased is not taken, the one made in its place is, and the directory is not read again.
TEST_F(DirectoryListingsTest, FirstPassCountsTheNotesOfThisRun) {
  WriteRealFile(Directory / "Old.Txt", "");
  std::vector<std::string> names;
  ASSERT_EQ(ReadDirectoryEntries(Directory.string(), names), 0);
  KeepListing(Listings, Directory.string(), names);
  fs::remove(Directory / "Old.Txt");
  NoteEntryRemoved(Listings, (Directory / "Old.Txt").string());
  WriteRealFile(Directory / "old.TXT", "");
  NoteEntryMade(Listings, (Directory / "old.TXT").string());
  EXPECT_EQ(Find("OLD.txt"), "old.TXT");
  EXPECT_EQ(Listings.Reads, 0);
  EXPECT_FALSE(Listings.Kept.at(Directory.string()).Indexed);
}

TEST_F(DirectoryListingsTest, EntryGoneSinceTheReadIsLookedUpAgain) {
  WriteRealFile(Directory / "Data.Txt", "");
  EXPECT_EQ(Find("DATA.TXT"), "Data.Txt");
  // Another program renames it.
  fs::rename(Directory / "Data.Txt", Directory / "dATA.txt");
  EXPECT_EQ(Find("DATA.TXT"), "dATA.txt");
  fs::remove(Directory / "dATA.txt");
  EXPECT_EQ(Find("DATA.TXT"), "");
  EXPECT_EQ(Listings.Reads, 3);
}

TEST_F(DirectoryListingsTest, FileSystemTakesTheExactSpellingAndSeesItsOwnChanges) {
  WriteRealFile(Directory / "Case.txt", "lower");
  WriteRealFile(Directory / "CASE.TXT", "upper");
  PosixFileSystem files = Files();
  EXPECT_EQ(Read(files, "C:\\d\\Case.txt"), "lower");
  EXPECT_EQ(Read(files, "C:\\D\\CASE.TXT"), "upper");
  EXPECT_EQ(Read(files, "c:\\d\\case.txt"), "upper");  // the lowest in byte order

  // The directory was read for "case.txt"; what the run does in it next must show.
  Write(files, "C:\\d\\New.Txt", "new");
  EXPECT_EQ(RealNames(Directory), (std::vector<std::string>{"CASE.TXT", "Case.txt", "New.Txt"}));
  EXPECT_EQ(Read(files, "C:\\d\\NEW.TXT"), "new");
  Write(files, "C:\\d\\new.txt", "newer");
  EXPECT_EQ(RealNames(Directory), (std::vector<std::string>{"CASE.TXT", "Case.txt", "New.Txt"}));
  EXPECT_EQ(Read(files, "C:\\d\\NEW.TXT"), "newer");
  ASSERT_EQ(files.Erase("C:\\d\\new.TXT"), kDosOk);
  EXPECT_EQ(Read(files, "C:\\d\\New.Txt"), "<error 2>");
  Write(files, "C:\\d\\NEW.txt", "again");
  EXPECT_EQ(RealNames(Directory), (std::vector<std::string>{"CASE.TXT", "Case.txt", "NEW.txt"}));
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
  WriteRealFile(Directory / "gone.txt", "other program");
  EXPECT_EQ(Read(files, "C:\\d\\GONE.TXT"), "other program");

  std::vector<std::string> names;
  ASSERT_EQ(files.ListDirectory("C:\\d", names), kDosOk);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Case.txt", "NEW.txt", "gone.txt"}));
}

}  // namespace
