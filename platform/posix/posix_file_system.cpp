#include "platform/posix/posix_file_system.h"

// The divisions of this file, in order:
//   shared rules    PathErrorFromErrno, IsWriteProtected (DOS's read-only), WriteAll
//   waiting         WaitFor (ppoll under the signal flags), TakeFlock (a lock wait with a bound)
//   reading         PosixInputFile (plain files and streams), the path's parts, KindRemark and
//                   RefuseKind, then OpenInput: the entry the guarded walk looked at opened as
//                   itself, never by its path
//   directories     OpenDirectory (the current one), OpenGuardedDirectory (one the walk reached),
//                   GiveToDirectoryOwner (one root made in another user's directory)
//   replacing       CreateTemporary, PosixReplacement (write, flush, take over access, rename),
//                   SyncDirectory (a directory renamed into, once its renames are done)
//   locks           PosixHeldDirectory, PosixDirectoryLock (flock and the unfinished mark)
//   the file system PosixFileSystem: each call resolves its DOS path, then uses the divisions above
// The walk itself (links judged by who could have placed them) is platform/posix/guarded_walk.h.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <utility>

#include "platform/dos_error.h"
#include "platform/posix/guarded_walk.h"
#include "platform/posix/signal_flags.h"
#include "platform/posix/unique_fd.h"
#include "platform/replacement_remarks.h"
#include "platform/temporary_name.h"
#include "platform/write_buffer.h"

namespace {

// The extended attribute that marks a directory where a run has temporary files.
constexpr char kUnfinishedMark[] = "user.korval.unfinished";

// For calls on a directory, or on a file whose directory vanished after the path was resolved,
// a missing name means a missing path.
int PathErrorFromErrno(int errno_value) {
  return errno_value == ENOENT ? kDosPathNotFound : DosErrorFromErrno(errno_value);
}

// DOS neither replaces nor erases a read-only file. A file that grants no one write permission
// stands for that attribute, whoever runs the program (root included); a file this user may not
// write is protected too, though its directory would let a rename replace it.
bool IsWriteProtected(int directory, const std::string& name, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return false;
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return faccessat(directory, name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// Writes all of the bytes; returns a DOS error number.
int WriteAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  size_t size = bytes.size();
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (written == 0) return kDosDiskWrite;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return kDosOk;
}

// Waits until the descriptor (-1 for none) has bytes (or their end) to read, `timeout` passes
// (nullptr: never), or a signal asks the run to end (kDosInterrupted). Another signal (a new window
// size, the suspend key) is passed to `follow`; a wait without a timeout then goes on, one with a
// timeout returns. The signals stay blocked from the look at the flags until the wait has begun.
int WaitFor(int fd, const timespec* timeout, const std::function<void()>& follow) {
  const sigset_t signals = FlaggedSignals();
  sigset_t previous;
  for (;;) {
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    if (EndRequested()) {
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      return kDosInterrupted;
    }
    pollfd input{fd, POLLIN, 0};
    const int ready = ppoll(fd >= 0 ? &input : nullptr, fd >= 0 ? 1 : 0, timeout, &previous);
    const int wait_error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (ready >= 0) return kDosOk;
    if (wait_error != EINTR) return DosErrorFromErrno(wait_error);
    if (follow && !EndRequested()) follow();
    if (timeout != nullptr && !EndRequested()) return kDosOk;
  }
}

double SecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

// Takes the directory's flock, trying again every 50 ms for up to `wait_seconds`, then
// kDosSharingViolation. flock itself waits without a bound; the tries let the wait end on time and
// let the suspend key suspend the run there (through `follow`), as anywhere else.
int TakeFlock(int fd, int wait_seconds, const std::function<void()>& follow) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  constexpr timespec kRetry{0, 50'000'000};
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return kDosOk;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return DosErrorFromErrno(errno);
    // A suspend key or a new size that came between two waits is acted on now, not after the wait.
    if (follow && !EndRequested() && (PendingSignal() == SIGTSTP || ResizePending())) follow();
    if (SecondsSince(start) >= wait_seconds) return kDosSharingViolation;
    if (int error = WaitFor(-1, &kRetry, follow); error != kDosOk) return error;
  }
}

// A pipe that no writer has opened yet reads as ended, though its bytes are still to come; poll
// tells it from one whose writer has come and gone (that one reports a hang-up).
bool AwaitsWriter(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return false;
  pollfd state{fd, POLLIN, 0};
  return poll(&state, 1, 0) == 0;
}

class PosixInputFile : public InputFile {
 public:
  // `stream`: the descriptor is a device opened without blocking, whose reads wait in ppoll, each
  // for at most `most_silent_seconds` (kNoSilenceBound: until a signal ends the wait).
  PosixInputFile(int fd, bool stream, int most_silent_seconds, const std::function<void()>& follow)
      : Fd(fd), Stream(stream), MostSilentSeconds(most_silent_seconds), Follow(follow) {}
  ~PosixInputFile() override {
    if (Fd >= 0) close(Fd);
  }

  int Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (Fd < 0) return kDosInvalidHandle;
    return Stream ? ReadStream(buffer, capacity, got) : ReadPlain(kAtPosition, buffer, capacity, got, BeforeWaiting);
  }

  int ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t& got,
             const std::function<void()>& before_waiting) override {
    got = 0;
    if (Fd < 0 || Stream) return kDosInvalidHandle;
    // No file reaches that far.
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return kDosOk;
    return ReadPlain(static_cast<off_t>(offset), buffer, capacity, got, before_waiting);
  }

  int Size(uint64_t& size) override {
    size = 0;
    if (Fd < 0 || Stream) return kDosInvalidHandle;
    struct stat status {};
    if (fstat(Fd, &status) != 0) return DosErrorFromErrno(errno);
    size = static_cast<uint64_t>(status.st_size);
    return kDosOk;
  }

  int Close() override {
    if (Fd < 0) return kDosInvalidHandle;
    int fd = Fd;
    Fd = -1;
    // Linux releases the descriptor even when close is interrupted, so EINTR is no failure.
    if (close(fd) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
    return kDosOk;
  }

  std::function<void()> CallBeforeWaiting(std::function<void()> call) override {
    return std::exchange(BeforeWaiting, std::move(call));
  }

  bool IsPlainFile() const override { return !Stream; }

 private:
  static constexpr off_t kAtPosition = -1;

  // Reads at `offset`, or at the file's position (kAtPosition), which moves. The bytes the page
  // cache holds already are taken without waiting; only a read that must go to the disk
  // (RWF_NOWAIT says EAGAIN) calls `before_waiting` first. A kernel or file system without
  // RWF_NOWAIT calls it before every read.
  int ReadPlain(off_t offset, char* buffer, size_t capacity, size_t& got, const std::function<void()>& before_waiting) {
    iovec space{buffer, capacity};
    while (TryWithoutWaiting.load(std::memory_order_relaxed)) {
      const ssize_t count = preadv2(Fd, &space, 1, offset, RWF_NOWAIT);
      if (count >= 0) {
        got = static_cast<size_t>(count);
        return kDosOk;
      }
      if (errno == EAGAIN) break;
      if (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS) {
        TryWithoutWaiting.store(false, std::memory_order_relaxed);
      } else if (errno != EINTR) {
        return DosErrorFromErrno(errno);
      }
    }
    if (before_waiting) before_waiting();
    for (;;) {
      const ssize_t count = offset == kAtPosition ? read(Fd, buffer, capacity) : pread(Fd, buffer, capacity, offset);
      if (count >= 0) {
        got = static_cast<size_t>(count);
        return kDosOk;
      }
      if (errno != EINTR) return DosErrorFromErrno(errno);
    }
  }

  int ReadStream(char* buffer, size_t capacity, size_t& got) {
    // A device that never ends (/dev/zero) is read until a signal asks the run to end.
    if (EndRequested()) return kDosInterrupted;
    timespec silent_since{};
    clock_gettime(CLOCK_MONOTONIC, &silent_since);
    for (;;) {
      ssize_t count = read(Fd, buffer, capacity);
      if (count > 0 || (count == 0 && !AwaitsWriter(Fd))) {
        got = static_cast<size_t>(count);
        return kDosOk;
      }
      // No bytes yet (a pipe not yet opened by its writer also waits here, for the writer and
      // its bytes).
      if (count == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
        timespec left{};
        if (MostSilentSeconds != kNoSilenceBound) {
          const double remaining = MostSilentSeconds - SecondsSince(silent_since);
          if (remaining <= 0) return kDosDeviceReadFault;
          left.tv_sec = static_cast<time_t>(remaining);
          left.tv_nsec = static_cast<long>((remaining - static_cast<double>(left.tv_sec)) * 1e9);
        }
        if (BeforeWaiting) BeforeWaiting();
        const timespec* bound = MostSilentSeconds != kNoSilenceBound ? &left : nullptr;
        if (int error = WaitFor(Fd, bound, Follow); error != kDosOk) return error;
        continue;
      }
      if (errno != EINTR) return DosErrorFromErrno(errno);
      if (EndRequested()) return kDosInterrupted;
    }
  }

  int Fd;
  bool Stream;
  int MostSilentSeconds;
  std::atomic<bool> TryWithoutWaiting = true;  // set by the first read that finds RWF_NOWAIT missing
  const std::function<void()>& Follow;         // the file system's, which outlives its files
  std::function<void()> BeforeWaiting;
};

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int CurrentPosixDirectory(std::string& path) {
  std::string buffer(PATH_MAX, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return PathErrorFromErrno(errno);
    buffer.resize(buffer.size() * 2);
  }
  path = buffer.c_str();
  return kDosOk;
}

// What an entry that is no plain file is, as the remark of its refusal says it.
std::string_view KindRemark(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return kDirectoryRemark;
  if (S_ISFIFO(status.st_mode)) return kPipeRemark;
  return kDeviceRemark;
}

// Which kinds of entry a reader takes: a plain file, and with `streams_too` a pipe or a device (a
// terminal, a line that delivers a log); never a directory (POSIX opens one for reading, DOS refuses
// it) nor a socket. Judged on what the walk saw, before anything is opened: a device refused is
// never opened. Returns kDosAccessDenied with `remark` for a kind refused.
int RefuseKind(const struct stat& status, bool streams_too, std::string& remark) {
  if (S_ISREG(status.st_mode)) return kDosOk;
  if (streams_too && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))) return kDosOk;
  remark = KindRemark(status);
  return kDosAccessDenied;
}

// Opens the file at `path` for reading as the guarded walk found it: a link another user could
// change is not read through (a root run would copy what it names into a bulletin, a work file
// swapped for a link to a root-only file, say), nor a file another user could have put at the name
// (a hard link to such a file), and the entry opened is the one the walk looked at, whatever the
// path or the name holds by then. Never waits: a pipe without a writer would block open() for good.
// With `written`, only the file of that identity is taken. `remark` tells why a name was refused.
int OpenInput(const std::string& path, bool streams_too, int most_silent_seconds, const FileIdentity* written,
              const std::function<void()>& follow, std::unique_ptr<InputFile>& file, std::string& remark) {
  remark.clear();
  WalkedEntry entry;
  if (int error = WalkToEntry(DirectoryOf(path), NameOf(path), entry, remark); error != kDosOk) return error;
  if (!entry.Exists) return kDosFileNotFound;
  if (int error = RefuseKind(entry.Status, streams_too, remark); error != kDosOk) return error;
  if (int error = RefuseEntryPlacedForReading(entry, remark); error != kDosOk) return error;
  UniqueFd opened(OpenWalkedEntry(entry, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (opened.Fd < 0) {
    // The file looked at was swapped for a link before the open (without /proc).
    if (errno == ELOOP) {
      remark = kSwappedRemark;
      return kDosAccessDenied;
    }
    return DosErrorFromErrno(errno);
  }
  struct stat status {};
  if (fstat(opened.Fd, &status) != 0) return kDosAccessDenied;
  if (status.st_dev != entry.Status.st_dev || status.st_ino != entry.Status.st_ino) {
    remark = kSwappedRemark;
    return kDosAccessDenied;
  }
  // A file this run wrote, read back by its name: only that very file is read.
  if (written != nullptr && (status.st_dev != written->Device || status.st_ino != written->Inode)) {
    remark = kNotWrittenRemark;
    return kDosAccessDenied;
  }
  file = std::make_unique<PosixInputFile>(std::exchange(opened.Fd, -1), !S_ISREG(status.st_mode), most_silent_seconds,
                                          follow);
  return kDosOk;
}

// Opens a directory for its descriptor; a missing one, or a file at its name, is kDosPathNotFound.
int OpenDirectory(const std::string& path, UniqueFd& directory) {
  int fd = -1;
  do {
    fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOTDIR ? kDosPathNotFound : PathErrorFromErrno(errno);
  directory.Reset(fd);
  return kDosOk;
}

// The directory a path names, its path walked under the link rule (WalkToDirectory), so that
// a link another user swapped in on the way leads nowhere (`remark` tells why); O_RDONLY when
// `readable` (for flock and the mark), else O_PATH (enough for the *at calls).
int OpenGuardedDirectory(const std::string& path, bool readable, UniqueFd& directory, std::string& remark) {
  UniqueFd walked;
  if (int error = WalkToDirectory(path, walked, remark); error != kDosOk) return error;
  if (!readable) {
    directory = std::move(walked);
    return kDosOk;
  }
  int fd = -1;
  do {
    fd = openat(walked.Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return PathErrorFromErrno(errno);
  directory.Reset(fd);
  return kDosOk;
}

// A directory root has just made as `name` in `holder`, another user's directory, is that user's
// (owner and group of `holder`), as a new file there is, so that the user's own runs may write in
// it. Done through the new directory's descriptor, opened without following a link; what stands at
// the name by then and is not root's own directory (another one swapped in) is left as it is, and
// so is one on a file system without owners.
void GiveToDirectoryOwner(int holder, const std::string& name) {
  struct stat above {};
  if (geteuid() != 0 || fstat(holder, &above) != 0 || above.st_uid == 0) return;
  int fd = -1;
  do {
    fd = openat(holder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  UniqueFd made(fd);
  struct stat status {};
  if (fstat(made.Fd, &status) != 0 || status.st_uid != 0) return;
  if (fchown(made.Fd, above.st_uid, above.st_gid) != 0) {
    // A file system without owners keeps its own.
  }
}

uint64_t RandomNumber() {
  uint64_t random = 0;
  if (getrandom(&random, sizeof random, 0) == static_cast<ssize_t>(sizeof random)) return random;
  // Without the kernel's generator the name is still unique, through O_EXCL, if guessable.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_nsec) * 2654435761u ^ static_cast<uint64_t>(getpid()) << 32;
}

// Creates a temporary file of a new name in the directory, readable by no one else until it is
// complete. O_EXCL and O_NOFOLLOW: nothing found at the name, a link least of all, is ever used.
int CreateTemporary(int directory, std::string& name, UniqueFd& file) {
  constexpr int kAttempts = 64;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    name = TemporaryName(RandomNumber());
    int fd = openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      file.Reset(fd);
      return kDosOk;
    }
    if (errno != EEXIST && errno != EINTR) return PathErrorFromErrno(errno);
  }
  return kDosFileExists;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

class PosixReplacement : public Replacement {
 public:
  // `placed` is called once the file is in place, with its identity and the walk's descriptor of
  // the directory it was renamed into.
  PosixReplacement(WalkedEntry target, NewFileAccess access, std::string temporary, UniqueFd file,
                   std::function<void(const FileIdentity&, UniqueFd)> placed)
      : Target(std::move(target)), Access(access), Temporary(std::move(temporary)), File(std::move(file)),
        Buffer([this](std::string_view bytes) { return WriteAll(File.Fd, bytes); }), Placed(std::move(placed)) {}
  ~PosixReplacement() override { Abandon(); }

  int Write(std::string_view bytes) override {
    if (File.Fd < 0) return kDosInvalidHandle;
    return BufferedWrite(Buffer, bytes);
  }

  void Abandon() override {
    if (Settled) return;
    File.Reset();
    // By the directory's descriptor: the name is erased where it was made, whatever became of
    // the path meanwhile.
    unlinkat(Target.Directory.Fd, Temporary.c_str(), 0);
    Settled = true;
  }

 protected:
  int FinishWriting() override {
    if (File.Fd < 0) return kDosInvalidHandle;
    int error = FlushWriteBuffer(Buffer);
    if (error == kDosOk && fsync(File.Fd) != 0 && errno != EINVAL && errno != EROFS) error = DosErrorFromErrno(errno);
    if (error == kDosOk) TakeOverAccess();
    struct stat written {};
    if (error == kDosOk && fstat(File.Fd, &written) != 0) error = DosErrorFromErrno(errno);
    Identity = FileIdentity{written.st_dev, written.st_ino};
    const int fd = std::exchange(File.Fd, -1);
    if (close(fd) != 0 && errno != EINTR && error == kDosOk) error = DosErrorFromErrno(errno);
    return error;
  }

  int PutInPlace() override {
    if (int error = Replace(); error != kDosOk) return error;
    Settled = true;
    // The rename reaches the disk when the directory is synced (SyncReplacedDirectories).
    if (Placed) Placed(Identity, std::move(Target.Directory));
    return kDosOk;
  }

 private:
  // On the open file, never by name: the file that replaces another keeps who may read it (its
  // permissions and group, and its owner when root runs the program, as the BBS may run as another
  // user). A new file gets what the umask leaves, but always its owner's write permission, so
  // read-only means only what a person set, and never write permission for others when Access
  // says so; made by root in another user's directory, it is that user's (owner and group of the
  // directory), so the user's own runs may replace it later. What cannot be carried over stays as
  // created.
  void TakeOverAccess() {
    struct stat now {};
    const struct stat* model = nullptr;
    if (fstatat(Target.Directory.Fd, Target.Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode)) {
      model = &now;
    } else if (Target.Exists) {
      model = &Target.Status;
    }
    if (model == nullptr) {
      struct stat directory {};
      if (geteuid() == 0 && fstat(Target.Directory.Fd, &directory) == 0 && directory.st_uid != 0 &&
          fchown(File.Fd, directory.st_uid, directory.st_gid) != 0) {
        // A file system without owners keeps its own.
      }
      const mode_t others = Access == NewFileAccess::kNotWritableByOthers ? S_IWOTH : 0;
      if (fchmod(File.Fd, ((0666 & ~CurrentUmask()) | S_IWUSR) & ~others & 0777) != 0) {
        // A file system without permissions keeps its own.
      }
      return;
    }
    const uid_t owner = geteuid() == 0 ? model->st_uid : static_cast<uid_t>(-1);
    if (fchown(File.Fd, owner, model->st_gid) != 0) {
      // Another group than one's own cannot be given; the permissions still can.
    }
    if (fchmod(File.Fd, model->st_mode & 0777) != 0) {
      // As above.
    }
  }

  int Replace() {
    const int directory = Target.Directory.Fd;
    struct stat now {};
    if (fstatat(directory, Target.Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(now.st_mode) || IsWriteProtected(directory, Target.Name, now)) return kDosAccessDenied;
    }
    if (renameat(directory, Temporary.c_str(), directory, Target.Name.c_str()) != 0) return DosErrorFromErrno(errno);
    return kDosOk;
  }

  WalkedEntry Target;
  NewFileAccess Access;
  std::string Temporary;
  UniqueFd File;
  WriteBuffer Buffer;
  std::function<void(const FileIdentity&, UniqueFd)> Placed;
  FileIdentity Identity;
  bool Settled = false;
};

// Makes the renames in the directory the walk opened (O_PATH, which fsync refuses) reach the disk:
// the directory is opened again through that descriptor, never by its path, and synced. Opening
// it so needs the right to read it, which root always has. A directory this user may write and
// pass through but not read (-wx, a drop box) cannot be opened to be synced, nor its entries
// synced on their own: then the whole file system it lies on is synced (syncfs), through an
// unnamed file made in the directory (O_TMPFILE, which needs only the rights the rename needed);
// where the file system cannot make one (NFS, whose server makes each rename durable before it
// answers; FAT), every file system is (sync, which reports nothing). A file system that cannot
// sync a directory (EINVAL) keeps its renames as it keeps its files.
int SyncDirectory(int walked) {
  int fd = -1;
  do {
    fd = openat(walked, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == EACCES) {
    do {
      fd = openat(walked, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      sync();
      return kDosOk;
    }
    if (fd < 0) return PathErrorFromErrno(errno);
    UniqueFd unnamed(fd);
    return syncfs(unnamed.Fd) == 0 ? kDosOk : DosErrorFromErrno(errno);
  }
  if (fd < 0) return PathErrorFromErrno(errno);
  UniqueFd directory(fd);
  if (fsync(directory.Fd) != 0 && errno != EINVAL) return DosErrorFromErrno(errno);
  return kDosOk;
}

// The current directory, by its descriptor; by its path when it cannot be opened (no read
// permission).
struct PosixSavedDirectory : SavedDirectory {
  PosixSavedDirectory(UniqueFd directory, std::string path) : Directory(std::move(directory)), Path(std::move(path)) {}
  UniqueFd Directory;
  std::string Path;
};

}  // namespace

// A directory this run holds: its flocked descriptor, which also carries the mark, shared by every
// lock of this run on it. Gone with the last of them, it leaves the file system's registry.
struct PosixHeldDirectory {
  PosixHeldDirectory(UniqueFd directory, DirectoryIdentity identity, PosixHeldDirectories& registry)
      : Directory(std::move(directory)), Identity(identity), Registry(registry) {}
  PosixHeldDirectory(const PosixHeldDirectory&) = delete;
  PosixHeldDirectory& operator=(const PosixHeldDirectory&) = delete;
  ~PosixHeldDirectory() { Registry.erase({Identity.Volume, Identity.Index}); }

  UniqueFd Directory;
  DirectoryIdentity Identity;
  PosixHeldDirectories& Registry;
};

namespace {

// A work file the unfinished mark records: its name in the directory, its identity there and the
// time of its last change in nanoseconds. The merge erases work files it has recorded, so a kill
// can leave a record of a file that is gone, and a file made at its name later (the sysop's) may
// get the freed inode: its change time, from the clock of that later moment, tells it apart.
struct RecordedWorkFile {
  std::string Name;
  FileIdentity Identity;
  int64_t Changed = 0;
};

int64_t ChangeTime(const struct stat& status) {
  return static_cast<int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
}

// The mark's value: "1", then for each work file recorded a line
// "\n<device> <inode> <change time> <name>". An older version's mark is "1" alone, or has lines
// without the change time; a line not of the form records nothing.
std::vector<RecordedWorkFile> ParseMark(std::string_view value) {
  std::vector<RecordedWorkFile> recorded;
  size_t end = value.find('\n');
  while (end != std::string_view::npos) {
    const size_t start = end + 1;
    end = value.find('\n', start);
    const std::string_view line = value.substr(start, end == std::string_view::npos ? end : end - start);
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t changed = 0;
    const char* stop = line.data() + line.size();
    // Each number followed by one blank, and a name after the last.
    auto number = [stop](const char* at, auto& out) -> const char* {
      auto [after, error] = std::from_chars(at, stop, out);
      return error != std::errc() || after == stop || *after != ' ' || after + 1 == stop ? nullptr : after + 1;
    };
    const char* at = number(line.data(), device);
    if (at != nullptr) at = number(at, inode);
    if (at != nullptr) at = number(at, changed);
    if (at == nullptr) continue;
    recorded.push_back(RecordedWorkFile{std::string(at, stop),
                                        FileIdentity{static_cast<dev_t>(device), static_cast<ino_t>(inode)}, changed});
  }
  return recorded;
}

std::string MarkValue(const std::vector<RecordedWorkFile>& recorded) {
  std::string value = "1";
  for (const RecordedWorkFile& file : recorded) {
    value += '\n' + std::to_string(file.Identity.Device) + ' ' + std::to_string(file.Identity.Inode) + ' ' +
             std::to_string(file.Changed) + ' ' + file.Name;
  }
  return value;
}

// The mark's value into `value`; `marked` false where there is none. Returns a DOS error number.
int ReadMark(int directory, bool& marked, std::string& value) {
  marked = false;
  value.clear();
  // The value may grow between asking its size and reading it (another user's hand on it).
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = fgetxattr(directory, kUnfinishedMark, nullptr, 0);
    if (size < 0) return errno == ENODATA ? kDosOk : DosErrorFromErrno(errno);
    value.resize(static_cast<size_t>(size));
    const ssize_t got = fgetxattr(directory, kUnfinishedMark, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      marked = true;
      return kDosOk;
    }
    if (errno == ENODATA) return kDosOk;
    if (errno != ERANGE) return DosErrorFromErrno(errno);
  }
  return kDosAccessDenied;
}

struct PosixDirectoryLock : DirectoryLock {
  explicit PosixDirectoryLock(std::shared_ptr<PosixHeldDirectory> held) : Held(std::move(held)) {}

  DirectoryIdentity Identity() const override { return Held->Identity; }

  int MarkUnfinished(bool unfinished) override {
    const int fd = Held->Directory.Fd;
    if (unfinished) {
      if (fsetxattr(fd, kUnfinishedMark, "1", 1, 0) != 0) return DosErrorFromErrno(errno);
    } else if (fremovexattr(fd, kUnfinishedMark) != 0 && errno != ENODATA) {
      return DosErrorFromErrno(errno);
    }
    return kDosOk;
  }

  int MayHoldLeftovers(bool& may) override {
    may = true;
    char value[1];
    // A longer value than ours (ERANGE) is still a mark.
    if (fgetxattr(Held->Directory.Fd, kUnfinishedMark, value, sizeof value) >= 0 || errno == ERANGE) return kDosOk;
    if (errno != ENODATA) return DosErrorFromErrno(errno);
    may = false;
    return kDosOk;
  }

  int RecordWorkFile(std::string_view name) override {
    const int fd = Held->Directory.Fd;
    const std::string entry(name);
    struct stat status {};
    if (fstatat(fd, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return DosErrorFromErrno(errno);
    // A link at the name is the sysop's, whatever the replacement wrote through it.
    if (!S_ISREG(status.st_mode)) return kDosAccessDenied;
    bool marked = false;
    std::string value;
    if (int error = ReadMark(fd, marked, value); error != kDosOk || !marked) return error;
    std::vector<RecordedWorkFile> recorded = ParseMark(value);
    std::erase_if(recorded, [&entry](const RecordedWorkFile& file) { return file.Name == entry; });
    recorded.push_back(RecordedWorkFile{entry, FileIdentity{status.st_dev, status.st_ino}, ChangeTime(status)});
    value = MarkValue(recorded);
    // Only over a mark that is there: one cleared meanwhile stays cleared.
    if (fsetxattr(fd, kUnfinishedMark, value.data(), value.size(), XATTR_REPLACE) != 0) {
      return errno == ENODATA ? kDosOk : DosErrorFromErrno(errno);
    }
    return kDosOk;
  }

  int IsRecordedWorkFile(std::string_view name, bool& recorded) override {
    recorded = false;
    const int fd = Held->Directory.Fd;
    bool marked = false;
    std::string value;
    if (int error = ReadMark(fd, marked, value); error != kDosOk || !marked) return error;
    for (const RecordedWorkFile& file : ParseMark(value)) {
      if (file.Name != name) continue;
      struct stat status {};
      if (fstatat(fd, file.Name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? kDosOk : DosErrorFromErrno(errno);
      }
      recorded = S_ISREG(status.st_mode) && status.st_dev == file.Identity.Device &&
                 status.st_ino == file.Identity.Inode && ChangeTime(status) == file.Changed;
    }
    return kDosOk;
  }

  std::shared_ptr<PosixHeldDirectory> Held;
};

}  // namespace

PosixFileSystem::PosixFileSystem(DriveMap drives) : Drives(std::move(drives)) {
  for (std::string& root : Drives.Roots) {
    if (root.empty()) continue;
    if (char* canonical = realpath(root.c_str(), nullptr)) {
      root = canonical;
      free(canonical);
    }
  }
}

int PosixFileSystem::Resolve(std::string_view path, std::string& resolved) {
  std::string current;
  if (int error = CurrentPosixDirectory(current); error != kDosOk) return error;
  ResolvedPath found = ResolveDosPath(
      path, current, Drives,
      [](const std::string& entry) {
        struct stat status {};
        return lstat(entry.c_str(), &status) == 0;
      },
      [this](const std::string& directory, std::string_view name, std::string& entry) {
        return FindListedEntry(Listings, directory, name, entry);
      });
  if (found.Error == kDosOk) resolved = std::move(found.Path);
  return found.Error;
}

int PosixFileSystem::HoldCurrentDirectory(std::unique_ptr<SavedDirectory>& start) {
  UniqueFd current;
  std::string path;
  // A directory this user may enter but not read is kept by its path instead.
  if (int error = OpenDirectory(".", current); error != kDosOk) {
    if (error != kDosAccessDenied) return error;
    if (int path_error = CurrentPosixDirectory(path); path_error != kDosOk) return path_error;
  }
  start = std::make_unique<PosixSavedDirectory>(std::move(current), std::move(path));
  return kDosOk;
}

int PosixFileSystem::ReturnToDirectory(const SavedDirectory& start) {
  const auto& held = static_cast<const PosixSavedDirectory&>(start);
  const int result = held.Directory.Fd >= 0 ? fchdir(held.Directory.Fd) : chdir(held.Path.c_str());
  if (result != 0) return PathErrorFromErrno(errno);
  return kDosOk;
}

int PosixFileSystem::ChangeDirectory(std::string_view path) {
  std::string resolved;
  if (int error = Resolve(path, resolved); error != kDosOk) return error;
  if (chdir(resolved.c_str()) != 0) return PathErrorFromErrno(errno);
  return kDosOk;
}

int PosixFileSystem::OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file, std::string& remark) {
  remark.clear();
  std::string resolved;
  if (int error = Resolve(path, resolved); error != kDosOk) return error;
  return OpenInput(resolved, /*streams_too=*/false, kNoSilenceBound, WrittenAt(resolved), Follow, file, remark);
}

int PosixFileSystem::OpenStreamForReading(std::string_view path, int most_silent_seconds,
                                          std::unique_ptr<InputFile>& file, std::string& remark) {
  remark.clear();
  std::string resolved;
  if (int error = Resolve(path, resolved); error != kDosOk) return error;
  return OpenInput(resolved, /*streams_too=*/true, most_silent_seconds, WrittenAt(resolved), Follow, file, remark);
}

int PosixFileSystem::BeginReplacement(std::string_view path, NewFileAccess access, std::unique_ptr<Replacement>& file,
                                      std::string& remark) {
  remark.clear();
  std::string resolved;
  if (int error = Resolve(path, resolved); error != kDosOk) return error;
  if (IsNameDosCannotMake(path)) return kDosPathNotFound;
  // The last name as found on the disk: the file replaced keeps its spelling.
  WalkedEntry target;
  if (int error = WalkToEntry(DirectoryOf(resolved), NameOf(resolved), target, remark); error != kDosOk) {
    return error;
  }
  // DOS neither replaces a directory nor a device by a file, nor a read-only file.
  if (target.Exists && !S_ISREG(target.Status.st_mode)) {
    remark = KindRemark(target.Status);
    return kDosAccessDenied;
  }
  if (target.Exists && IsWriteProtected(target.Directory.Fd, target.Name, target.Status)) {
    remark = kReadOnlyRemark;
    return kDosAccessDenied;
  }
  if (target.Exists && target.Status.st_nlink > 1) {
    remark = HardLinkRemark(target.Status.st_nlink - 1);
  }
  struct stat directory {};
  if (fstat(target.Directory.Fd, &directory) != 0) return DosErrorFromErrno(errno);
  std::string temporary;
  UniqueFd temporary_file;
  if (int error = CreateTemporary(target.Directory.Fd, temporary, temporary_file); error != kDosOk) {
    return error;
  }
  file = std::make_unique<PosixReplacement>(
      std::move(target), access, std::move(temporary), std::move(temporary_file),
      [this, resolved, identity = std::pair<uint64_t, uint64_t>(directory.st_dev, directory.st_ino),
       shown = SpelledDirectory(path)](const FileIdentity& placed, UniqueFd renamed_into) {
        Written[resolved] = placed;
        Unsynced.try_emplace(identity, UnsyncedDirectory{std::move(renamed_into), shown});
      });
  // Noted now: a new name shows in a kept listing once the replacement is committed, and one that
  // is abandoned is found missing on disk when it is looked up.
  NoteEntryMade(Listings, resolved);
  return kDosOk;
}

int PosixFileSystem::Erase(std::string_view path, std::string& remark) {
  remark.clear();
  std::string resolved;
  if (int error = Resolve(path, resolved); error != kDosOk) return error;
  UniqueFd directory;
  if (int error = OpenGuardedDirectory(DirectoryOf(resolved), false, directory, remark); error != kDosOk) {
    return error;
  }
  const std::string name = NameOf(resolved);
  // A link is erased itself, never what it names.
  struct stat status {};
  if (fstatat(directory.Fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return DosErrorFromErrno(errno);
  if (S_ISDIR(status.st_mode) || IsWriteProtected(directory.Fd, name, status)) {
    remark = S_ISDIR(status.st_mode) ? kDirectoryRemark : kReadOnlyRemark;
    return kDosAccessDenied;
  }
  if (unlinkat(directory.Fd, name.c_str(), 0) != 0) return DosErrorFromErrno(errno);
  NoteEntryRemoved(Listings, resolved);
  Written.erase(resolved);
  return kDosOk;
}

int PosixFileSystem::MakeDirectory(std::string_view path) {
  std::string resolved;
  if (int error = Resolve(path, resolved); error != kDosOk) return error;
  UniqueFd directory;
  std::string remark;
  if (int error = OpenGuardedDirectory(DirectoryOf(resolved), false, directory, remark); error != kDosOk) {
    return error;
  }
  // mkdirat never follows a link in the last name: a link there is EEXIST like any other entry.
  // What the umask leaves (or a default access list of the directory above), but never write
  // permission for others: the web page's directory, under a web server's document root.
  const std::string name = NameOf(resolved);
  if (mkdirat(directory.Fd, name.c_str(), 0775) != 0) {
    return errno == EEXIST ? kDosAccessDenied : PathErrorFromErrno(errno);
  }
  NoteEntryMade(Listings, resolved);
  GiveToDirectoryOwner(directory.Fd, name);
  return kDosOk;
}

int PosixFileSystem::LockDirectory(std::string_view directory, int wait_seconds, std::unique_ptr<DirectoryLock>& lock) {
  std::string resolved;
  if (int error = Resolve(directory, resolved); error != kDosOk) return error;
  UniqueFd opened;
  std::string remark;
  if (int error = OpenGuardedDirectory(resolved, true, opened, remark); error != kDosOk) return error;
  struct stat status {};
  if (fstat(opened.Fd, &status) != 0) return DosErrorFromErrno(errno);
  const DirectoryIdentity identity{status.st_dev, status.st_ino};
  // flock on a second descriptor of a directory this run holds would keep the run out by its own
  // lock: the lock held is shared instead.
  if (auto found = HeldDirectories.find({identity.Volume, identity.Index}); found != HeldDirectories.end()) {
    if (std::shared_ptr<PosixHeldDirectory> held = found->second.lock()) {
      lock = std::make_unique<PosixDirectoryLock>(std::move(held));
      return kDosOk;
    }
  }
  if (int error = TakeFlock(opened.Fd, wait_seconds, Follow); error != kDosOk) return error;
  auto held = std::make_shared<PosixHeldDirectory>(std::move(opened), identity, HeldDirectories);
  HeldDirectories[{identity.Volume, identity.Index}] = held;
  lock = std::make_unique<PosixDirectoryLock>(std::move(held));
  return kDosOk;
}

int PosixFileSystem::SyncReplacedDirectories(const std::vector<DirectoryIdentity>& later, std::string& directory) {
  directory.clear();
  for (auto next = Unsynced.begin(); next != Unsynced.end();) {
    const DirectoryIdentity identity{next->first.first, next->first.second};
    if (std::find(later.begin(), later.end(), identity) != later.end()) {
      ++next;
      continue;
    }
    if (int error = SyncDirectory(next->second.Directory.Fd); error != kDosOk) {
      directory = next->second.Shown;
      return error;
    }
    next = Unsynced.erase(next);
  }
  return kDosOk;
}

const FileIdentity* PosixFileSystem::WrittenAt(const std::string& resolved) const {
  auto found = Written.find(resolved);
  return found == Written.end() ? nullptr : &found->second;
}

int PosixFileSystem::ListDirectory(std::string_view directory, std::vector<std::string>& names) {
  std::string resolved;
  if (int error = Resolve(directory, resolved); error != kDosOk) return error;
  std::vector<std::string> entries;
  if (int error = ReadDirectoryEntries(resolved, entries); error != 0) return PathErrorFromErrno(error);
  // A fresh listing: the names that are looked up next in this directory are matched in it.
  KeepListing(Listings, resolved, entries);
  names = std::move(entries);
  return kDosOk;
}
