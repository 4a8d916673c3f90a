#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_system.h"

// The kinds of operation the memory file system counts, logs and can fail.
enum class FileOperation {
  kOpen,
  kRead,
  kCreate,
  kWrite,
  kClose,
  kRename,
  kErase,
  kMakeDirectory,
  kChangeDirectory,
  kList,
  kCurrentDirectory,
  kLock,
  kMark,      // setting or clearing a directory's unfinished mark
  kRecord,    // recording a work file in it
  kReadMark,  // reading it, or what it records
  kSync       // syncing a directory a replacement was put in place in (SyncReplacedDirectories)
};

struct FileEvent {
  FileOperation Operation;
  std::string Path;         // POSIX path the operation resolved to, as spelled when it did not resolve;
                            // "" for reads, writes and closes
  std::string Target = {};  // for a replacement's create and rename, the POSIX path it replaces
};

// An in-memory disk with DOS path rules (the same ResolveDosPath as the real one), a log of
// operations and fault switches. Paths in Files and Directories are absolute POSIX paths.
// Every call counts as one operation, reads, writes and closes of open files included. Written
// bytes appear in Files at once; an open input file reads the content it had when opened.
// Open files refer to the disk, which must outlive them. A replacement is created as a temporary
// file (kCreate, of a name TemporaryName picks from NextRandom, skipping names in use) in the
// directory of the file it replaces, and committed with a close and a rename (kClose, kRename);
// the directory renamed into is Unsynced until SyncReplacedDirectories syncs it (kSync).
// Links are modelled as the last name of a path only; directories on a path are never links. A
// link is followed, for reading as for a replacement, only when neither it nor a directory it lies
// in or leads into is Foreign. In a Foreign directory a HardLinked file, or a Foreign device, is
// not read (another user could have put it there).
class MemoryFileSystem : public FileSystem {
 public:
  explicit MemoryFileSystem(DriveMap drives = {});

  int HoldCurrentDirectory(std::unique_ptr<SavedDirectory>& start) override;
  int ReturnToDirectory(const SavedDirectory& start) override;
  int ChangeDirectory(std::string_view path) override;
  using FileSystem::OpenForReading;
  using FileSystem::OpenStreamForReading;
  int OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file, std::string& remark) override;
  using FileSystem::BeginReplacement;
  int BeginReplacement(std::string_view path, NewFileAccess access, std::unique_ptr<Replacement>& file,
                       std::string& remark) override;
  int OpenStreamForReading(std::string_view path, int most_silent_seconds, std::unique_ptr<InputFile>& file,
                           std::string& remark) override;
  using FileSystem::Erase;
  int Erase(std::string_view path, std::string& remark) override;
  int MakeDirectory(std::string_view path) override;
  int ListDirectory(std::string_view directory, std::vector<std::string>& names) override;
  // A directory in Locked and not in HeldHere is held elsewhere: without a wait kDosSharingViolation;
  // a wait (its seconds noted in LockWaits) calls WhileLockWaits, then takes the lock if that
  // released it, else ends as LockWaitRunsOut says. The lock's identity is its path; its marks are
  // the directories in Unfinished, with what they record in RecordedWorkFiles (a kRecord or a
  // kReadMark of the directory), and with MarksUnsupported none of its mark calls works
  // (kDosAccessDenied).
  int LockDirectory(std::string_view directory, int wait_seconds, std::unique_ptr<DirectoryLock>& lock) override;
  // Syncs the Unsynced directories in the order of their paths (but those of `later`), each one
  // operation (kSync) that fails as SyncErrors says.
  using FileSystem::SyncReplacedDirectories;
  int SyncReplacedDirectories(const std::vector<DirectoryIdentity>& later, std::string& directory) override;

  // Adds a file and every directory above it; a file there before is another file now (a new
  // Serial), as a file put at the name by another user.
  void AddFile(const std::string& path, std::string content);
  // Adds a directory and every directory above it.
  void AddDirectory(const std::string& path);

  DriveMap Drives;
  std::map<std::string, std::string> Files;
  std::set<std::string> Directories{"/"};
  std::string Current = "/";
  std::map<std::string, std::string> Links;         // symbolic links: path -> the text it holds
  std::set<std::string> Foreign;                    // links, devices and directories another user owns
                                                    // or may write
  std::map<std::string, unsigned long> HardLinked;  // files that have other names as well: how many
  std::set<std::string> Locked;                     // directories a lock holds, of this run or another
  std::map<std::string, int> HeldHere;              // those this run's locks hold: how many locks
  std::set<std::string> Unfinished;                 // directories that carry the unfinished mark
  // The work files each mark records (DirectoryLock::RecordWorkFile): by directory, each name and
  // the serial of the file recorded.
  std::map<std::string, std::map<std::string, uint64_t>> RecordedWorkFiles;
  uint64_t NextRandom = 0;                  // picks the next temporary name
  std::map<std::string, uint64_t> Serials;  // which file each one is (an inode)
  std::map<std::string, uint64_t> Written;  // the files this run put in place: their serials
  // The files and directories made new that others may not write (NewFileAccess::kNotWritableByOthers,
  // every MakeDirectory); a file replaced keeps its place here.
  std::set<std::string> ClosedToOthers;
  // The directories a replacement was put in place in and that were not synced since, which a
  // power cut could still undo: each with its name as the replaced file's path spelled it.
  std::map<std::string, std::string> Unsynced;
  uint64_t NextSerial = 0;

  // Fault switches.
  long FailOperationNumber = 0;                   // the operation with this number (1 = first) fails ...
  int FailError = 0;                              // ... with this DOS error
  std::set<std::string> ReadOnly;                 // files, and directories with all below them, that refuse
                                                  // changes (kDosAccessDenied): a write-protected disk is {"/"}
  size_t DiskCapacity = static_cast<size_t>(-1);  // total bytes of all files; a write that would
                                                  // pass it fails with kDosDiskWrite, writing nothing
  bool MarksUnsupported = false;                  // a file system without extended attributes
  std::map<std::string, int> SyncErrors;          // directories whose sync fails: with this DOS error
  size_t ReadChunk = static_cast<size_t>(-1);     // the most bytes one Read or ReadAt returns
  // A slow disk: a read of a plain file that begins at one of these offsets waits for its bytes.
  // Its before-waiting call runs, then WhileReading on the thread that reads (a test holds the
  // read there, or lets a signal come; reads at offsets may come from several threads at once).
  std::set<uint64_t> SlowReadOffsets;
  std::function<void()> WhileReading;
  // Files in Files that are devices (a pipe, a terminal): OpenForReading refuses them with error
  // 5, OpenStreamForReading reads their content. Past it a device waits for more: the file's
  // CallBeforeWaiting call runs, then WhileWaiting (a test sends its signal there) and the read
  // gives up with kDosInterrupted; without it the device ends there, as a pipe whose writer closes
  // it. A plain file never waits.
  std::set<std::string> Devices;
  std::function<void()> WhileWaiting;
  std::vector<int> SilenceBounds;        // the most_silent_seconds of every OpenStreamForReading
  bool SilenceRunsOut = false;           // past its content a device's read makes its CallBeforeWaiting call,
                                         // then ends with kDosDeviceReadFault (the wait ran out)
  std::vector<int> LockWaits;            // the seconds of every wait for a lock
  std::function<void()> WhileLockWaits;  // a test releases the lock here, or sends a signal
  bool LockWaitRunsOut = false;          // a wait ends with kDosSharingViolation, else kDosInterrupted

  // Called with each operation's number (1 = first) before it is done: a test plays another user
  // there, swapping a file between two operations of the run.
  std::function<void(long operation)> BeforeOperation;

  long Operations = 0;  // operations counted so far
  std::vector<FileEvent> Events;
  int OpenFiles = 0;  // files opened and not yet closed or destroyed
};
