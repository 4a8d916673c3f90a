#include "platform/posix/guarded_walk.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "platform/dos_error.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/test_open_count.h"
#include "platform/posix/test_real_files.h"
#include "platform/posix/test_temp_directory.h"
#include "platform/temporary_name.h"

// Links at a replaced name, through the real file system: followed to the file they name, which is
// replaced in its own directory while the link stays; refused, and kept, when another user could
// have placed or changed the link or a directory on its way.

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process as the user nobody; the exit status is the DOS error number the
// body returns.
int RunAsNobody(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(250);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool OursOrRoots(uid_t owner) { return owner == 0 || owner == geteuid(); }

// The first directory above `path`, from the root down, that a link's way may not pass (another
// user could change it or its entries), "" when there is none.
std::string UntrustedDirectoryAbove(const fs::path& path) {
  struct stat holder {};
  if (stat("/", &holder) != 0) return "/";
  fs::path step = path.root_path();
  for (const fs::path& name : path.parent_path().relative_path()) {
    step /= name;
    struct stat status {};
    if (stat(step.c_str(), &status) != 0 || !EntryOnlyOursOrRoots(holder, status)) return name.string();
    const bool sticky = (status.st_mode & S_ISVTX) != 0 && OursOrRoots(status.st_uid);
    if (!OnlyOursOrRoots(status) && !sticky) return name.string();
    holder = status;
  }
  return "";
}

// /top/dosc/BULL holds the bulletins; /top/dosc/SHOW is where the BBS shows them. The top lies in
// the current directory (the build tree under CTest), whose directories above are usually root's,
// so that an absolute link can be followed (as it can in /tmp, a sticky directory of root's).
class ReplacementLinkTest : public testing::Test {
 protected:
  // Where the top is made.
  virtual fs::path Base() const { return fs::current_path(); }

  void SetUp() override {
    Top = std::make_unique<ScopedTempDir>("korval-links", Base());
    fs::permissions(Top->Path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    Bull = Top->Path / "dosc" / "BULL";
    Show = Top->Path / "dosc" / "SHOW";
    fs::create_directories(Bull);
    fs::create_directories(Show);
    WriteRealFile(Show / "MODEM.BBS", "shown");
    fs::permissions(Show / "MODEM.BBS", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
  void TearDown() override { Top.reset(); }

  DriveMap Drives() const {
    DriveMap drives;
    drives.Roots['C' - 'A'] = (Top->Path / "dosc").string();
    return drives;
  }

  // Made afresh by SetUp, removed by TearDown: a test may call both to start again.
  std::unique_ptr<ScopedTempDir> Top;
  fs::path Bull;
  fs::path Show;
};

TEST_F(ReplacementLinkTest, ALinkOfOursIsFollowedAndStaysALink) {
  struct Case {
    const char* name;
    std::string link_text;
    std::string replaced;  // relative to Top->Path
  };
  const Case cases[] = {
      {"relative, to another directory", "../SHOW/MODEM.BBS", "dosc/SHOW/MODEM.BBS"},
      {"absolute", (Top->Path / "dosc" / "SHOW" / "MODEM.BBS").string(), "dosc/SHOW/MODEM.BBS"},
      {"in the same directory", "Other.BBS", "dosc/BULL/Other.BBS"},
      {"a chain of two", "HOP", "dosc/SHOW/MODEM.BBS"},
      {"through a link to a directory", "SHOWN/MODEM.BBS", "dosc/SHOW/MODEM.BBS"},
      {"dangling: the target is created", "../SHOW/NEW.BBS", "dosc/SHOW/NEW.BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRealFile(Show / "MODEM.BBS", "shown");
    fs::remove(Show / "NEW.BBS");
    WriteRealFile(Bull / "Other.BBS", "other");
    fs::remove(Bull / "MODEM.BBS");
    fs::create_symlink(c.link_text, Bull / "MODEM.BBS");
    fs::remove(Bull / "HOP");
    fs::create_symlink("../SHOW/MODEM.BBS", Bull / "HOP");
    fs::remove(Bull / "SHOWN");
    fs::create_directory_symlink("../SHOW", Bull / "SHOWN");
    PosixFileSystem disk(Drives());
    std::string remark;
    const std::string untrusted = c.link_text.starts_with("/") ? UntrustedDirectoryAbove(Top->Path / "x") : "";
    if (!untrusted.empty()) {
      // Started where another user may change a directory on the way: the rule refuses it.
      EXPECT_EQ(Replace(disk, "c:\\bull\\modem.bbs", "new", &remark), kDosAccessDenied);
      EXPECT_EQ(remark,
                "the link leads through " + untrusted + ", a directory another user may change, so it is not followed");
      continue;
    }
    ASSERT_EQ(Replace(disk, "c:\\bull\\modem.bbs", "new", &remark), kDosOk);
    EXPECT_EQ(remark, "");
    EXPECT_EQ(ReadRealFile(Top->Path / c.replaced), "new");
    EXPECT_TRUE(fs::is_symlink(Bull / "MODEM.BBS"));
    EXPECT_EQ(fs::read_symlink(Bull / "MODEM.BBS").string(), c.link_text);
    // The replaced file keeps its permissions; no temporary file is left on either side.
    if (c.replaced == "dosc/SHOW/MODEM.BBS") {
      EXPECT_EQ(fs::status(Top->Path / c.replaced).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    for (const fs::path& directory : {Bull, Show}) {
      for (const std::string& name : RealNames(directory)) EXPECT_FALSE(IsTemporaryName(name)) << name;
    }
  }
}

TEST_F(ReplacementLinkTest, ALoopOfLinksIsAPathNotFound) {
  fs::create_symlink("B.BBS", Bull / "MODEM.BBS");
  fs::create_symlink("MODEM.BBS", Bull / "B.BBS");
  fs::create_symlink("SELF.BBS", Bull / "SELF.BBS");
  PosixFileSystem disk(Drives());
  std::string remark;
  EXPECT_EQ(Replace(disk, "C:\\BULL\\MODEM.BBS", "new", &remark), kDosPathNotFound);
  EXPECT_EQ(Replace(disk, "C:\\BULL\\SELF.BBS", "new", &remark), kDosPathNotFound);
  EXPECT_EQ(RealNames(Bull), (std::vector<std::string>{"B.BBS", "MODEM.BBS", "SELF.BBS"}));
}

// The link is refused when another user could change it or where it leads; it stays as it was and
// the file it names is untouched.
TEST_F(ReplacementLinkTest, ALinkAnotherUserCouldChangeIsRefusedAndKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to the user nobody";
  struct Case {
    const char* name;
    std::function<void(const fs::path& bull, const fs::path& show)> arrange;
    const char* link_text;
    const char* remark;
  };
  const Case cases[] = {
      {"the link is another user's",
       [](const fs::path& bull, const fs::path&) {
         ASSERT_EQ(lchown((bull / "MODEM.BBS").c_str(), kNobody, kNobody), 0);
       },
       "../SHOW/MODEM.BBS", "the link MODEM.BBS could be changed by another user, so it is not followed"},
      {"the link lies in a directory anyone may write",
       [](const fs::path& bull, const fs::path&) { fs::permissions(bull, fs::perms::all); }, "../SHOW/MODEM.BBS",
       "the link MODEM.BBS could be changed by another user, so it is not followed"},
      {"the link lies in another user's directory",
       [](const fs::path& bull, const fs::path&) { ASSERT_EQ(chown(bull.c_str(), kNobody, kNobody), 0); },
       "../SHOW/MODEM.BBS", "the link MODEM.BBS could be changed by another user, so it is not followed"},
      {"the link leads into a directory its group may write",
       [](const fs::path&, const fs::path& show) {
         fs::permissions(show, fs::perms::group_write, fs::perm_options::add);
       },
       "../SHOW/MODEM.BBS", "the link leads through SHOW, a directory another user may change, so it is not followed"},
      {"the link leads through another user's directory",
       [](const fs::path&, const fs::path& show) {
         fs::create_directories(show / "DEEP");
         ASSERT_EQ(chown(show.c_str(), kNobody, kNobody), 0);
       },
       "../SHOW/DEEP/MODEM.BBS",
       "the link leads through SHOW, a directory another user may change, so it is not followed"},
      {"the link leads to a link another user owns",
       [](const fs::path&, const fs::path& show) {
         fs::create_symlink("MODEM.BBS", show / "ALIAS");
         ASSERT_EQ(lchown((show / "ALIAS").c_str(), kNobody, kNobody), 0);
       },
       "../SHOW/ALIAS", "the link ALIAS could be changed by another user, so it is not followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    fs::create_symlink(c.link_text, Bull / "MODEM.BBS");
    c.arrange(Bull, Show);
    PosixFileSystem disk(Drives());
    std::string remark;
    EXPECT_EQ(Replace(disk, "C:\\BULL\\MODEM.BBS", "new", &remark), kDosAccessDenied);
    EXPECT_EQ(remark, c.remark);
    EXPECT_EQ(ReadRealFile(Show / "MODEM.BBS"), "shown");
    EXPECT_EQ(fs::read_symlink(Bull / "MODEM.BBS").string(), c.link_text);
    EXPECT_EQ(RealNames(Bull), std::vector<std::string>{"MODEM.BBS"});
  }
}

// For a child as the user nobody: a top under /tmp, which that user can reach wherever the checkout
// lies (a build tree below /root is closed to it). Its links are relative, so /tmp is not on their way.
class ReplacementLinkAsNobodyTest : public ReplacementLinkTest {
 protected:
  fs::path Base() const override { return "/tmp"; }
};

// The sysop running as the owner of the BBS files: every link of theirs is followed.
TEST_F(ReplacementLinkAsNobodyTest, TheRunningUsersOwnLinkIsFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the child as the user nobody";
  for (const fs::path& path : {Top->Path / "dosc", Bull, Show, Show / "MODEM.BBS"}) {
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  }
  const DriveMap drives = Drives();
  EXPECT_EQ(RunAsNobody([&] {
              if (symlink("../SHOW/MODEM.BBS", (Bull / "MODEM.BBS").c_str()) != 0) return 99;
              PosixFileSystem disk(drives);
              std::string remark;
              return Replace(disk, "C:\\BULL\\MODEM.BBS", "new", &remark);
            }),
            kDosOk);
  EXPECT_EQ(ReadRealFile(Show / "MODEM.BBS"), "new");
  EXPECT_TRUE(fs::is_symlink(Bull / "MODEM.BBS"));
  struct stat status {};
  ASSERT_EQ(stat((Show / "MODEM.BBS").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kNobody);
}

TEST(OnlyOursOrRoots, OwnerAndWhoMayWrite) {
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
    bool trusted;
  };
  const uid_t me = geteuid();
  const Case cases[] = {
      {"root's directory", 0, S_IFDIR | 0755, true},
      {"our directory", me, S_IFDIR | 0700, true},
      {"root's directory its group may write", 0, S_IFDIR | 0775, false},
      {"root's directory anyone may write, sticky or not", 0, S_IFDIR | 01777, false},
      {"another user's directory", 4242, S_IFDIR | 0755, false},
      {"our link", me, S_IFLNK | 0777, true},
      {"another user's link", 4242, S_IFLNK | 0777, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat status {};
    status.st_uid = c.owner;
    status.st_mode = c.mode;
    EXPECT_EQ(OnlyOursOrRoots(status), c.trusted);
  }
}

// A work file swapped for a link to a root-only file must not be copied into a bulletin.
TEST_F(ReplacementLinkTest, ALinkAnotherUserCouldChangeIsNotReadThroughEither) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to the user nobody";
  WriteRealFile(Show / "SECRET", "root only");
  fs::create_symlink("../SHOW/SECRET", Bull / "Temp1.BBS");
  fs::create_symlink("../SHOW/SECRET", Bull / "Temp2.BBS");
  ASSERT_EQ(lchown((Bull / "Temp1.BBS").c_str(), kNobody, kNobody), 0);
  PosixFileSystem disk(Drives());
  std::unique_ptr<InputFile> file;
  std::string remark;
  EXPECT_EQ(disk.OpenForReading("C:\\BULL\\TEMP1.BBS", file, remark), kDosAccessDenied);
  EXPECT_EQ(remark, "the link Temp1.BBS could be changed by another user, so it is not followed");
  EXPECT_EQ(file, nullptr);
  // A directory and a pipe are no files to read, and say so.
  EXPECT_EQ(disk.OpenForReading("C:\\BULL", file, remark), kDosAccessDenied);
  EXPECT_EQ(remark, "it is a directory, not a file");
  ASSERT_EQ(mkfifo((Bull / "PIPE").c_str(), 0600), 0);
  EXPECT_EQ(disk.OpenForReading("C:\\BULL\\PIPE", file, remark), kDosAccessDenied);
  EXPECT_EQ(remark, "it is a pipe, not a file");
  // Root's own link is read through.
  ASSERT_EQ(disk.OpenForReading("C:\\BULL\\TEMP2.BBS", file), kDosOk);
  char buffer[32];
  size_t got = 0;
  ASSERT_EQ(file->Read(buffer, sizeof buffer, got), kDosOk);
  EXPECT_EQ(std::string(buffer, got), "root only");
}

}  // namespace

namespace {

// The drive's path as root's cron job meets it: drive C and its SF directory are root's, "home" is
// the BBS user's (nobody), with the bulletin directory "bull" in it; "victim" is a root directory
// the user would have the run write into or read from. All in a private directory under /tmp.
class ConfiguredPathTest : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give directories to the user nobody";
    fs::permissions(Top.Path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    for (const char* directory : {"dosc/SF", "home/bull", "victim"}) fs::create_directories(Top.Path / directory);
    WriteRealFile(Top.Path / "victim" / "SECRET", "root only");
    for (const char* path : {"home", "home/bull"}) {
      ASSERT_EQ(chown((Top.Path / path).c_str(), kNobody, kNobody), 0);
    }
  }

  DriveMap Drives() const {
    DriveMap drives;
    drives.Roots['C' - 'A'] = (Top.Path / "dosc").string();
    return drives;
  }

  // A link made as the user nobody would make it.
  void UsersLink(const std::string& text, const fs::path& at) const {
    fs::create_symlink(text, at);
    ASSERT_EQ(lchown(at.c_str(), kNobody, kNobody), 0);
  }

  ScopedTempDir Top{"korval-configured"};
};

// Below the first directory that is neither the running user's nor root's, a link on the
// configured path is followed only under the link rule, for writing and for reading alike; above
// it the sysop's own links are followed wherever they lead.
TEST_F(ConfiguredPathTest, ALinkBelowAnotherUsersDirectoryIsFollowedOnlyUnderTheRule) {
  const std::string refused = "the link bull could be changed by another user, so it is not followed";
  struct Case {
    const char* name;
    std::function<void(const fs::path& top)> arrange;
    int error;
    const char* remark;
  };
  const Case cases[] = {
      {"the sysop's absolute link into the user's directory",
       [](const fs::path& top) { fs::create_symlink(top / "home" / "bull", top / "dosc" / "SF" / "BULLETIN"); }, kDosOk,
       ""},
      {"the sysop's relative link into the user's directory",
       [](const fs::path& top) { fs::create_symlink("../../home/bull", top / "dosc" / "SF" / "BULLETIN"); }, kDosOk,
       ""},
      {"the user swaps the directory the sysop's link names for a link",
       [this](const fs::path& top) {
         fs::create_symlink(top / "home" / "bull", top / "dosc" / "SF" / "BULLETIN");
         fs::remove(top / "home" / "bull");
         UsersLink((top / "victim").string(), top / "home" / "bull");
       },
       kDosAccessDenied, refused.c_str()},
      {"a link of root's in the user's directory, which the user may swap",
       [](const fs::path& top) {
         fs::create_symlink(top / "home" / "bull", top / "dosc" / "SF" / "BULLETIN");
         fs::remove(top / "home" / "bull");
         fs::create_symlink(top / "victim", top / "home" / "bull");
       },
       kDosAccessDenied, refused.c_str()},
      {"the user's own directories on the configured path",
       [this](const fs::path& top) {
         fs::remove(top / "dosc" / "SF");
         fs::create_symlink(top / "home", top / "dosc" / "SF");
         fs::create_directories(top / "home" / "BULLETIN");
         fs::remove(top / "home" / "bull");
         UsersLink((top / "victim").string(), top / "home" / "bull");
         fs::remove(top / "home" / "BULLETIN");
         UsersLink("bull", top / "home" / "BULLETIN");
       },
       kDosAccessDenied, "the link BULLETIN could be changed by another user, so it is not followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    fs::remove_all(Top.Path);
    fs::create_directory(Top.Path);
    SetUp();
    c.arrange(Top.Path);
    PosixFileSystem disk(Drives());
    std::string remark;
    EXPECT_EQ(Replace(disk, "C:\\SF\\BULLETIN\\SECRET", "written", &remark), c.error);
    EXPECT_EQ(remark, c.remark);
    std::unique_ptr<InputFile> file;
    const int read_error = disk.OpenForReading("C:\\SF\\BULLETIN\\SECRET", file);
    if (c.error == kDosOk) {
      EXPECT_EQ(read_error, kDosOk);
      EXPECT_EQ(ReadRealFile(Top.Path / "home" / "bull" / "SECRET"), "written");
    } else {
      EXPECT_EQ(read_error, kDosAccessDenied);
    }
    file.reset();
    // An erasure walks the same way, and says why it is refused.
    std::string erase_remark;
    EXPECT_EQ(disk.Erase("C:\\SF\\BULLETIN\\SECRET", erase_remark), c.error);
    EXPECT_EQ(erase_remark, c.remark);
    EXPECT_EQ(ReadRealFile(Top.Path / "victim" / "SECRET"), "root only");
    EXPECT_EQ(RealNames(Top.Path / "victim"), std::vector<std::string>{"SECRET"});
  }
}

// A file of its own, directly in a sticky directory such as /tmp, removed when the test ends.
struct StickyFile {
  explicit StickyFile(const fs::path& directory) {
    std::string pattern = (directory / "korval-sticky-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed for " + pattern);
    close(fd);
    Path = pattern;
  }
  ~StickyFile() { unlink(Path.c_str()); }
  fs::path Path;
};

// In /tmp and /var/tmp (sticky, anyone may add names) only an entry's owner, the directory's
// owner and root may rename or remove an entry: a link to the running user's or root's own entry
// there is followed, for writing and for reading; another user's entry is not.
TEST(StickyDirectoryLinks, AnEntryOfOursOrRootsIsFollowedAnotherUsersIsNot) {
  for (const char* sticky : {"/tmp", "/var/tmp"}) {
    SCOPED_TRACE(sticky);
    struct stat status {};
    if (stat(sticky, &status) != 0 || (status.st_mode & S_ISVTX) == 0 || (status.st_mode & S_IWOTH) == 0 ||
        status.st_uid != 0) {
      continue;  // not the sticky, world-writable root directory this is about
    }
    ScopedTempDir bull("korval-sticky-bull");
    ScopedTempDir inner("korval-sticky-dir", sticky);
    StickyFile file(sticky);
    WriteRealFile(file.Path, "in the sticky directory");
    WriteRealFile(inner.Path / "GENERAL.BBS", "below it");
    fs::create_symlink(file.Path, bull.Path / "MODEM.BBS");
    fs::create_symlink(inner.Path / "GENERAL.BBS", bull.Path / "GENERAL.BBS");
    DriveMap drives;
    drives.Roots['C' - 'A'] = bull.Path.string();
    bool safe_above = true;
    for (fs::path above = fs::path(sticky).parent_path();; above = above.parent_path()) {
      struct stat directory {};
      safe_above = safe_above && stat(above.c_str(), &directory) == 0 && OursOrRoots(directory.st_uid) &&
                   (directory.st_mode & (S_IWGRP | S_IWOTH)) == 0;
      if (above == above.root_path()) break;
    }
    if (!safe_above) continue;  // another user could change a directory above the sticky one
    PosixFileSystem disk(drives);
    for (const char* name : {"C:\\MODEM.BBS", "C:\\GENERAL.BBS"}) {
      SCOPED_TRACE(name);
      std::unique_ptr<InputFile> input;
      EXPECT_EQ(disk.OpenForReading(name, input), kDosOk);
      std::string remark;
      EXPECT_EQ(Replace(disk, name, "new", &remark), kDosOk);
      EXPECT_EQ(remark, "");
    }
    EXPECT_EQ(ReadRealFile(file.Path), "new");
    EXPECT_EQ(ReadRealFile(inner.Path / "GENERAL.BBS"), "new");
    EXPECT_TRUE(fs::is_symlink(bull.Path / "MODEM.BBS"));

    if (geteuid() != 0) continue;  // giving the entries to the user nobody needs root
    ASSERT_EQ(chown(file.Path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(inner.Path.c_str(), kNobody, kNobody), 0);
    struct Refusal {
      const char* name;
      std::string remark;
    };
    const Refusal refusals[] = {
        {"C:\\MODEM.BBS", "the link leads to " + file.Path.filename().string() +
                              ", a file another user may replace, so it is not followed"},
        {"C:\\GENERAL.BBS", "the link leads through " + inner.Path.filename().string() +
                                ", a directory another user may change, so it is not followed"},
    };
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(r.name);
      std::unique_ptr<InputFile> input;
      EXPECT_EQ(disk.OpenForReading(r.name, input), kDosAccessDenied);
      std::string remark;
      EXPECT_EQ(Replace(disk, r.name, "the user's", &remark), kDosAccessDenied);
      EXPECT_EQ(remark, r.remark);
    }
    EXPECT_EQ(ReadRealFile(file.Path), "new");
  }
}

TEST(EntryOnlyOursOrRoots, StickyDirectoriesKeepTheirOwnersEntries) {
  struct Case {
    const char* name;
    uid_t holder_owner;
    mode_t holder_mode;
    uid_t entry_owner;
    bool safe;
  };
  const uid_t me = geteuid();
  const Case cases[] = {
      {"root's closed directory, another user's entry", 0, S_IFDIR | 0755, 4242, true},
      {"root's sticky /tmp, root's entry", 0, S_IFDIR | 01777, 0, true},
      {"root's sticky /tmp, our entry", 0, S_IFDIR | 01777, me, true},
      {"root's sticky /tmp, another user's entry", 0, S_IFDIR | 01777, 4242, false},
      {"another user's sticky directory, root's entry", 4242, S_IFDIR | 01777, 0, false},
      {"root's directory anyone may write, not sticky", 0, S_IFDIR | 0777, 0, false},
      {"root's sticky directory its group may write", 0, S_IFDIR | 01775, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat holder {};
    holder.st_uid = c.holder_owner;
    holder.st_mode = c.holder_mode;
    struct stat entry {};
    entry.st_uid = c.entry_owner;
    entry.st_mode = S_IFREG | 0644;
    EXPECT_EQ(EntryOnlyOursOrRoots(holder, entry), c.safe);
  }
}

}  // namespace

// Another user exchanges, in one step (renameat2 with RENAME_EXCHANGE), the entry the walk looked at
// with a link, another file, a directory or a pipe, between the walk and the open: the open still
// takes the walked file, and opens nothing else.
TEST(OpenWalkedEntry, OpensTheEntryTheWalkSawWhateverTheNameHoldsSince) {
  ScopedTempDir top("korval-walked");
  WriteRealFile(top.Path / "KORVAL.CFG", "walked");
  WriteRealFile(top.Path / "secret", "secret");
  WriteRealFile(top.Path / "other", "other");
  fs::create_symlink(top.Path / "secret", top.Path / "link");
  fs::create_directory(top.Path / "dir");
  ASSERT_EQ(mkfifo((top.Path / "pipe").c_str(), 0600), 0);
  OpenCount pipe_opens(top.Path / "pipe");
  OpenCount secret_opens(top.Path / "secret");
  for (const char* partner : {"link", "other", "dir", "pipe"}) {
    SCOPED_TRACE(partner);
    WalkedEntry entry;
    std::string remark;
    ASSERT_EQ(WalkToEntry(top.Path.string(), "KORVAL.CFG", entry, remark), kDosOk);
    ASSERT_TRUE(entry.Exists);
    const fs::path name = top.Path / "KORVAL.CFG";
    const fs::path other = top.Path / partner;
    ASSERT_EQ(renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE), 0);
    UniqueFd opened(OpenWalkedEntry(entry, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_GE(opened.Fd, 0) << strerror(errno);
    char bytes[16] = {};
    EXPECT_EQ(read(opened.Fd, bytes, sizeof bytes), 6);
    EXPECT_EQ(std::string(bytes), "walked");
    ASSERT_EQ(renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE), 0);
  }
  EXPECT_EQ(pipe_opens.Opens(), 0);
  EXPECT_EQ(secret_opens.Opens(), 0);
}
