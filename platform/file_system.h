#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

// Paths given to the file system are DOS paths (see platform/dos_path.h): a backslash or a slash
// separates directories, a leading "C:" names the directory mapped to that drive, and names are
// matched ignoring ASCII case. Every call returns a DOS error number (platform/dos_error.h), kDosOk
// on success.

// A file open for reading.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `capacity` bytes; `got` is 0 only at the end of the file. A stream (see
  // OpenStreamForReading) may wait for its bytes; the wait gives up with kDosInterrupted when a
  // signal asks the run to end.
  [[nodiscard]] virtual int Read(char* buffer, size_t capacity, size_t& got) = 0;
  [[nodiscard]] virtual int Close() = 0;
  // `call` runs inside a Read just before it would wait (a device with no bytes yet, a disk still
  // to be read), never when the bytes are at hand; whatever it throws ends that Read. Returns the
  // call it replaces, to be put back.
  virtual std::function<void()> CallBeforeWaiting(std::function<void()> call) = 0;
  // True for a file on a disk, whose reads end by themselves (a device or a pipe may wait until a
  // signal ends the wait): it may be read on another thread than the one that acts on signals,
  // one Read at a time, or with ReadAt.
  [[nodiscard]] virtual bool IsPlainFile() const = 0;
  // A plain file's bytes from `offset` on, up to `capacity` of them: fewer is not the end, `got` 0
  // is. Reads of a file at their own offsets may run on several threads at once; a file read so is
  // read with ReadAt alone. `before_waiting` runs on the reading thread just before the read would
  // wait for the disk, as CallBeforeWaiting's call does for Read. A stream: kDosInvalidHandle.
  [[nodiscard]] virtual int ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t& got,
                                   const std::function<void()>& before_waiting) = 0;
  // A plain file's size now, in `size`: what a reader may expect, not where the file ends (it may
  // still grow or shrink while it is read). A stream: kDosInvalidHandle.
  [[nodiscard]] virtual int Size(uint64_t& size) = 0;
};

// A file being written in full under a temporary name of its own (see platform/temporary_name.h)
// in the directory of the file it replaces, then put in that file's place in one step, so a reader
// sees the old file or the new one, never a part. Writes may be buffered. Destroyed before Commit,
// it abandons.
enum class CommitStep {
  kClosing,   // flushing the temporary file to the disk and closing it
  kReplacing  // putting it in the replaced file's place
};

// The step as a failure report names it: "closing" or "replacing".
constexpr std::string_view CommitStepText(CommitStep step) {
  return step == CommitStep::kClosing ? "closing" : "replacing";
}

class Replacement {
 public:
  virtual ~Replacement() = default;
  [[nodiscard]] virtual int Write(std::string_view bytes) = 0;
  // Flushes the temporary file to the disk, gives it the replaced file's owner, group and
  // permissions, and renames it over that file, which keeps its name as spelled on the disk.
  // On a failure `failed` is the step that failed, the temporary file is gone and the replaced
  // file is as it was; kDosInvalidHandle once the replacement is settled.
  [[nodiscard]] int Commit(CommitStep& failed) {
    failed = CommitStep::kClosing;
    int error = FinishWriting();
    if (error == kDosOk) {
      failed = CommitStep::kReplacing;
      error = PutInPlace();
    }
    if (error != kDosOk) Abandon();
    return error;
  }
  // Erases the temporary file; the file it was to replace stays as it was.
  virtual void Abandon() = 0;

 protected:
  // The forms' two steps of Commit: flush, sync, take over the replaced file's access and close;
  // then rename over the replaced file, after which the replacement is settled.
  [[nodiscard]] virtual int FinishWriting() = 0;
  [[nodiscard]] virtual int PutInPlace() = 0;
};

// The current directory as this run found it, for FileSystem::ReturnToDirectory.
class SavedDirectory {
 public:
  virtual ~SavedDirectory() = default;
};

// What a directory is, whatever spelling, link or drive reaches it: its volume (device) and its
// index there (inode).
struct DirectoryIdentity {
  uint64_t Volume = 0;
  uint64_t Index = 0;
  friend bool operator==(const DirectoryIdentity&, const DirectoryIdentity&) = default;
};

// Who may write a file a replacement makes where none stood (a file replaced keeps its own access).
enum class NewFileAccess {
  kUmask,               // what the umask leaves, and always its owner's write permission
  kNotWritableByOthers  // the same without write permission for others, whatever the umask: a file
                        // under a web server's document root, which other local users must not change
};

// A directory held by this run against every other run of either program that locks it, until the
// object is destroyed; no file is added. What may be done only under the lock is done through it.
class DirectoryLock {
 public:
  virtual ~DirectoryLock() = default;
  virtual DirectoryIdentity Identity() const = 0;
  // Marks the directory as one where this run has temporary files (`unfinished`: a new mark, which
  // records no work file), or clears the mark with all it records (no mark is no failure); no file
  // is added. A run that is killed leaves its mark, which tells the next run to look for its
  // leftovers.
  [[nodiscard]] virtual int MarkUnfinished(bool unfinished) = 0;
  // `may` is false only when the directory is known to carry no mark; a mark that cannot be read
  // (a file system without marks, any failure, whose error is returned) leaves it true.
  [[nodiscard]] virtual int MayHoldLeftovers(bool& may) = 0;
  // Records in the directory's mark the file that now stands at `name` there, by its identity: a
  // file this run put in place and may leave behind if it is killed (an append run's work file),
  // which the next run may then take for a leftover. Only a plain file is recorded, and only in a
  // mark that is set; a later record of the same name replaces the earlier one.
  [[nodiscard]] virtual int RecordWorkFile(std::string_view name) = 0;
  // `recorded` is true only when the mark records `name` and the file at `name` is still the very
  // file recorded. A mark that records nothing (a run's that wrote no work file there, an older
  // version's, a form without marks) records no name.
  [[nodiscard]] virtual int IsRecordedWorkFile(std::string_view name, bool& recorded) = 0;
};

// A stream's reads wait for their bytes until a signal ends the wait (FileSystem::OpenStreamForReading).
constexpr int kNoSilenceBound = -1;

// At most this many links are followed for one name; more is taken for a loop (kDosPathNotFound).
constexpr int kMostLinksFollowed = 16;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Remembers the current directory so that ReturnToDirectory comes back to it whatever its
  // name holds.
  [[nodiscard]] virtual int HoldCurrentDirectory(std::unique_ptr<SavedDirectory>& start) = 0;
  [[nodiscard]] virtual int ReturnToDirectory(const SavedDirectory& start) = 0;
  // Makes the directory current (kDosPathNotFound when it is missing or a file). A path of only
  // "X:" makes drive X current: its root, or the current directory if that already lies on drive X.
  [[nodiscard]] virtual int ChangeDirectory(std::string_view path) = 0;
  // Opens a file for reading. Only a plain file counts: a device (a pipe, a terminal, /dev/zero)
  // is refused with kDosAccessDenied, as is a directory, and the opening never waits. A link is
  // followed under the rule of BeginReplacement. A name this run has replaced (and not erased
  // since) opens only as the very file it put there: another file put at that name meanwhile (a
  // hard link to a secret, say) is kDosAccessDenied. The same holds for OpenStreamForReading.
  // `remark` is filled with why the file was refused (a link, a device, a directory), "" when
  // there is nothing to say.
  [[nodiscard]] virtual int OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file,
                                           std::string& remark) = 0;
  // Opens a file or a device (a pipe, a terminal, a line that delivers a log as it grows) whose
  // bytes may come slowly or never end. Neither the opening nor a read waits past a signal that
  // asks the run to end: it gives up with kDosInterrupted. A read that has waited
  // `most_silent_seconds` without a byte gives up with kDosDeviceReadFault (0: a read never waits;
  // kNoSilenceBound: it waits until a signal ends it). `remark` as for OpenForReading.
  [[nodiscard]] virtual int OpenStreamForReading(std::string_view path, int most_silent_seconds,
                                                 std::unique_ptr<InputFile>& file, std::string& remark) = 0;
  // The same, for a caller with no one to tell why (a test, a check).
  [[nodiscard]] int OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file) {
    std::string remark;
    return OpenForReading(path, file, remark);
  }
  [[nodiscard]] int OpenStreamForReading(std::string_view path, std::unique_ptr<InputFile>& file) {
    std::string remark;
    return OpenStreamForReading(path, kNoSilenceBound, file, remark);
  }
  // Starts writing the file at `path` (an existing one matched ignoring case, else a new one named
  // as spelled, with `access`; the file replaced passes its own access on). A name that is a link
  // is followed to the file it names, but only when no other user could have placed or changed the
  // link or a directory on its way: otherwise kDosAccessDenied, the link kept. A loop of links is
  // kDosPathNotFound, and so is a name DOS cannot make (IsNameDosCannotMake: ".BBS"). `remark` is
  // filled with a line for the person running the program: why a link was refused, or, on
  // success, that the file has other names that keep the old content; "" when there is nothing to
  // say.
  [[nodiscard]] virtual int BeginReplacement(std::string_view path, NewFileAccess access,
                                             std::unique_ptr<Replacement>& file, std::string& remark) = 0;
  // The same for a file that, made new, gets what the umask leaves (a bulletin, STATCOL.CFG).
  [[nodiscard]] int BeginReplacement(std::string_view path, std::unique_ptr<Replacement>& file, std::string& remark) {
    return BeginReplacement(path, NewFileAccess::kUmask, file, remark);
  }
  // Erases the file at `path`; a link there is erased itself, never what it names. A directory or
  // a read-only file at the name is refused (kDosAccessDenied), as is a link on the way that
  // another user could have placed (the rule of BeginReplacement). `remark` is filled with why the
  // name was refused, "" when there is nothing to say.
  [[nodiscard]] virtual int Erase(std::string_view path, std::string& remark) = 0;
  // The same, for a caller with no one to tell why.
  [[nodiscard]] int Erase(std::string_view path) {
    std::string remark;
    return Erase(path, remark);
  }
  // Makes one directory, as DOS's MkDir: kDosAccessDenied when anything of that name exists (a
  // directory too), kDosPathNotFound when the directory above it is missing. A name that is a link
  // is never followed. The directory is made as NewFileAccess::kNotWritableByOthers makes a file,
  // and, made by root in another user's directory, it is that user's, as a new file there is.
  [[nodiscard]] virtual int MakeDirectory(std::string_view path) = 0;
  // The names of the entries of a directory ("" for the current one), in no particular order.
  [[nodiscard]] virtual int ListDirectory(std::string_view directory, std::vector<std::string>& names) = 0;
  // Locks the directory against every other run of either program that locks it (DirectoryLock).
  // A directory held elsewhere is waited for up to `wait_seconds` (0: not at all), then
  // kDosSharingViolation; a signal that ends the run ends the wait with kDosInterrupted. A directory
  // this run holds already, reached by any spelling, link or drive, is never waited for: the new
  // lock holds it too (the same Identity), and it stays held while either lock lives.
  [[nodiscard]] virtual int LockDirectory(std::string_view directory, int wait_seconds,
                                          std::unique_ptr<DirectoryLock>& lock) = 0;
  // Makes the renames of the replacements committed so far survive a power cut: each directory a
  // replacement was put in place in since the last call is synced once. Until then a power cut may
  // undo a rename, leaving the old file and the new one under its temporary name, so a run calls it
  // after its last replacement and before it reports success. On a failure `directory` names the
  // directory as the replaced file's path spelled it (SpelledDirectory), which stays to be synced;
  // the directories after it are not tried. The directories `later` names (by their Identity: one
  // the run writes more files into) are left for a later call.
  [[nodiscard]] virtual int SyncReplacedDirectories(const std::vector<DirectoryIdentity>& later,
                                                    std::string& directory) = 0;
  // The same for every directory.
  [[nodiscard]] int SyncReplacedDirectories(std::string& directory) { return SyncReplacedDirectories({}, directory); }
};
