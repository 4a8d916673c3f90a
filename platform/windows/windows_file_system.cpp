#include "platform/windows/windows_file_system.h"

#include <windows.h>
// aclapi.h needs windows.h first.
#include <aclapi.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>

#include "platform/dos_error.h"
#include "platform/replacement_remarks.h"
#include "platform/temporary_name.h"
#include "platform/windows/console_events.h"
#include "platform/windows/directory_lock.h"
#include "platform/windows/windows_error.h"
#include "platform/windows/windows_text.h"
#include "platform/write_buffer.h"

namespace {

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;

int LastDosError() { return DosErrorFromWindows(GetLastError()); }
int LastDosPathError() { return DosPathErrorFromWindows(GetLastError()); }

DWORD AttributesOf(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// DOS neither empties, replaces nor erases a read-only file. Windows refuses it too, but only for
// some calls and not under every emulation (wine replaces and, for root, empties it): the
// attribute is checked here for every call.
bool IsReadOnlyFile(const std::wstring& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The directory part of a Windows path, "" for a bare name.
std::wstring DirectoryPart(const std::wstring& path) {
  const size_t last = path.find_last_of(L"\\/");
  if (last == std::wstring::npos) return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : L"";
  return path.substr(0, last + 1);
}

int WriteAll(HANDLE file, std::string_view bytes) {
  const char* data = bytes.data();
  size_t size = bytes.size();
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1 << 30));
    if (!WriteFile(file, data, chunk, &written, nullptr)) return LastDosError();
    if (written == 0) return kDosDiskWrite;
    data += written;
    size -= written;
  }
  return kDosOk;
}

// What the two kinds of input file share: the handle, closed once, and the call before a wait.
class WindowsInput : public InputFile {
 public:
  explicit WindowsInput(HANDLE file) : File(file) {}
  ~WindowsInput() override {
    if (File != INVALID_HANDLE_VALUE) CloseHandle(File);
  }

  int Close() override {
    if (File == INVALID_HANDLE_VALUE) return kDosInvalidHandle;
    const HANDLE file = std::exchange(File, INVALID_HANDLE_VALUE);
    return CloseHandle(file) ? kDosOk : LastDosError();
  }

  std::function<void()> CallBeforeWaiting(std::function<void()> call) override {
    return std::exchange(BeforeWaiting, std::move(call));
  }

  int Size(uint64_t& size) override {
    size = 0;
    if (File == INVALID_HANDLE_VALUE || !IsPlainFile()) return kDosInvalidHandle;
    LARGE_INTEGER bytes{};
    if (!GetFileSizeEx(File, &bytes)) return LastDosError();
    size = static_cast<uint64_t>(bytes.QuadPart);
    return kDosOk;
  }

 protected:
  HANDLE File;
  std::function<void()> BeforeWaiting;
};

constexpr DWORD kMostReadAtOnce = 1 << 30;

class WindowsInputFile : public WindowsInput {
 public:
  explicit WindowsInputFile(HANDLE file) : WindowsInput(file) {}

  bool IsPlainFile() const override { return true; }

  int Read(char* buffer, size_t capacity, size_t& got) override {
    return ReadFrom(nullptr, buffer, capacity, got, BeforeWaiting);
  }

  // A handle opened without FILE_FLAG_OVERLAPPED reads at the request's offset and returns when
  // done; it also moves the position Read reads from, so the two are not mixed.
  int ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t& got,
             const std::function<void()>& before_waiting) override {
    OVERLAPPED request{};
    request.Offset = static_cast<DWORD>(offset);
    request.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ReadFrom(&request, buffer, capacity, got, before_waiting);
  }

 private:
  int ReadFrom(OVERLAPPED* request, char* buffer, size_t capacity, size_t& got,
               const std::function<void()>& before_waiting) {
    got = 0;
    if (File == INVALID_HANDLE_VALUE) return kDosInvalidHandle;
    // Windows cannot tell beforehand whether the bytes are in memory: any read may wait.
    if (before_waiting) before_waiting();
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(capacity, kMostReadAtOnce));
    if (!ReadFile(File, buffer, chunk, &count, request)) {
      // The end of a pipe, or of a file read at an offset, is the end of the file.
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return kDosOk;
      return DosErrorFromWindows(error);
    }
    got = count;
    return kDosOk;
  }
};

// A file or a device (a named pipe, a serial line) read with overlapped calls, so that a wait for
// its bytes also ends on a console event that ends the run (Ctrl-C, a closed window), and after
// `most_silent_seconds` without a byte (kNoSilenceBound: never).
class WindowsStreamFile : public WindowsInput {
 public:
  WindowsStreamFile(HANDLE file, HANDLE done, int most_silent_seconds)
      : WindowsInput(file), Done(done), OnDisk(GetFileType(file) == FILE_TYPE_DISK),
        MostSilentSeconds(most_silent_seconds) {}
  ~WindowsStreamFile() override { CloseHandle(Done); }

  // A file on a disk: its reads end by themselves (they give way to a console event too).
  bool IsPlainFile() const override { return OnDisk; }

  int Read(char* buffer, size_t capacity, size_t& got) override {
    const int error = ReadFrom(Done, Offset, buffer, capacity, got, BeforeWaiting);
    Offset += got;
    return error;
  }

  // Each read waits for an event of its own, so that reads on several threads do not end each
  // other's waits.
  int ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t& got,
             const std::function<void()>& before_waiting) override {
    got = 0;
    if (!OnDisk) return kDosInvalidHandle;
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (done == nullptr) return LastDosError();
    int error = kDosOk;
    try {
      error = ReadFrom(done, offset, buffer, capacity, got, before_waiting);
    } catch (...) {
      CloseHandle(done);
      throw;
    }
    CloseHandle(done);
    return error;
  }

 private:
  int ReadFrom(HANDLE done, uint64_t offset, char* buffer, size_t capacity, size_t& got,
               const std::function<void()>& before_waiting) {
    got = 0;
    if (File == INVALID_HANDLE_VALUE) return kDosInvalidHandle;
    if (PendingStopCode() != 0) return kDosInterrupted;
    OVERLAPPED request{};
    request.Offset = static_cast<DWORD>(offset);
    request.OffsetHigh = static_cast<DWORD>(offset >> 32);
    request.hEvent = done;
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(capacity, kMostReadAtOnce));
    if (!ReadFile(File, buffer, chunk, &count, &request)) {
      DWORD error = GetLastError();
      if (error == ERROR_IO_PENDING) {
        try {
          if (before_waiting) before_waiting();
        } catch (...) {
          // The request writes into `buffer` and `request` until it is cancelled and done.
          CancelIoEx(File, &request);
          GetOverlappedResult(File, &request, &count, TRUE);
          throw;
        }
        const HANDLE waits[] = {done, ConsoleEventWakeup()};
        const DWORD bound =
            MostSilentSeconds == kNoSilenceBound ? INFINITE : static_cast<DWORD>(MostSilentSeconds) * 1000;
        const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, bound);
        if (woken != WAIT_OBJECT_0) {
          CancelIoEx(File, &request);
          // A read that completed as it was cancelled keeps its bytes.
          if (GetOverlappedResult(File, &request, &count, TRUE) && count > 0 && woken == WAIT_TIMEOUT) {
            got = count;
            return kDosOk;
          }
          return woken == WAIT_TIMEOUT ? kDosDeviceReadFault : kDosInterrupted;
        }
        error = GetOverlappedResult(File, &request, &count, FALSE) ? ERROR_SUCCESS : GetLastError();
      }
      // The end of a file, or of a pipe whose writer closed it.
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return kDosOk;
      if (error != ERROR_SUCCESS) return DosErrorFromWindows(error);
    }
    got = count;
    return kDosOk;
  }

  HANDLE Done;  // set when a read completes
  bool OnDisk;
  int MostSilentSeconds;
  uint64_t Offset = 0;  // where the next read starts in a file; a device ignores it
};

// A replacement written to its temporary file, which was given the replaced file's access control
// list. Commit flushes it to the disk and moves it over the replaced file in one step.
class WindowsReplacement : public Replacement {
 public:
  // `placed` is called with the file's identity once it is in place.
  WindowsReplacement(HANDLE file, std::wstring temporary, std::wstring target,
                     std::function<void(const FileIdentity&)> placed)
      : File(file), Temporary(std::move(temporary)), Target(std::move(target)),
        Buffer([this](std::string_view bytes) { return WriteAll(File, bytes); }), Placed(std::move(placed)) {}
  ~WindowsReplacement() override {
    if (!Settled) Abandon();
  }

  int Write(std::string_view bytes) override {
    if (Settled) return kDosInvalidHandle;
    return BufferedWrite(Buffer, bytes);
  }

  void Abandon() override {
    if (Settled) return;
    Settled = true;
    if (File != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(File, INVALID_HANDLE_VALUE));
    DeleteFileW(Temporary.c_str());
  }

 protected:
  int FinishWriting() override {
    if (Settled || File == INVALID_HANDLE_VALUE) return kDosInvalidHandle;
    int error = FlushWriteBuffer(Buffer);
    if (error == kDosOk && !FlushFileBuffers(File)) error = LastDosError();
    BY_HANDLE_FILE_INFORMATION information{};
    if (error == kDosOk && !GetFileInformationByHandle(File, &information)) error = LastDosError();
    Identity = FileIdentity{information.dwVolumeSerialNumber,
                            (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
    const HANDLE file = std::exchange(File, INVALID_HANDLE_VALUE);
    if (!CloseHandle(file) && error == kDosOk) error = LastDosError();
    return error;
  }

  int PutInPlace() override {
    // DOS does not replace a read-only file; its attribute may have been set while this was written.
    if (IsReadOnlyFile(Target)) return kDosAccessDenied;
    // One step that a reader sees whole: the old file or the new one. The name keeps the replaced
    // file's spelling, as Target was taken from the disk. Written through, the move is on the disk
    // when the call returns, so a power cut keeps it (no directory is left to sync).
    if (!MoveFileExW(Temporary.c_str(), Target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastDosError();
    }
    Settled = true;
    if (Placed) Placed(Identity);
    return kDosOk;
  }

 private:
  HANDLE File;
  std::wstring Temporary;
  std::wstring Target;
  bool Settled = false;
  WriteBuffer Buffer;
  std::function<void(const FileIdentity&)> Placed;
  FileIdentity Identity;
};

// The current directory as Windows names it, held for the way back.
struct WindowsSavedDirectory : SavedDirectory {
  explicit WindowsSavedDirectory(std::wstring path) : Path(std::move(path)) {}
  std::wstring Path;
};

// A run's lock of a directory (platform/windows/directory_lock.h).
struct WindowsDirectoryLock : DirectoryLock {
  DirectoryIdentity Identity() const override { return DirectoryIdentity{Mutex.Volume, Mutex.Index}; }
  int MarkUnfinished(bool) override { return kDosOk; }
  int MayHoldLeftovers(bool& may) override {
    may = true;
    return kDosOk;
  }
  int RecordWorkFile(std::string_view) override { return kDosOk; }
  int IsRecordedWorkFile(std::string_view, bool& recorded) override {
    recorded = false;
    return kDosOk;
  }
  DirectoryMutex Mutex;
};

// The file that replaces another keeps who may read it: it takes the replaced file's access
// control list (its inherited entries come from the directory, which both share). What cannot be
// carried over stays as created.
void TakeOverAccess(const std::wstring& replaced, HANDLE replacement) {
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(replaced.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &access,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                      : UNPROTECTED_DACL_SECURITY_INFORMATION);
  SetSecurityInfo(replacement, SE_FILE_OBJECT, what, nullptr, nullptr, access, nullptr);
  LocalFree(descriptor);
}

// The final path of an existing file, its links followed, and its count of names; false when it
// cannot be opened (`error` set).
bool FinalPathOf(const std::wstring& path, std::wstring& final_path, DWORD& names, DWORD& error) {
  const HANDLE handle =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return false;
  }
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(handle, &information);
  error = GetLastError();
  CloseHandle(handle);
  if (length == 0 || length >= buffer.size() || !known) return false;
  buffer.resize(length);
  // "\\?\C:\..." for a drive; a network path keeps its "\\?\UNC\" form, which the calls take.
  if (buffer.starts_with(L"\\\\?\\") && buffer.size() >= 6 && buffer[5] == L':') buffer.erase(0, 4);
  final_path = buffer;
  names = information.nNumberOfLinks;
  return true;
}

}  // namespace

WindowsFileSystem::WindowsFileSystem(const DriveMap& drives) : Drives(WindowsDriveRootsFrom(drives)) {}

int WindowsFileSystem::Resolve(std::string_view path, std::wstring& resolved) {
  std::wstring current(32768, L'\0');
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  if (length == 0 || length >= current.size()) return LastDosPathError();
  current.resize(length);
  WindowsPath found = ResolveWindowsPath(path, current, Drives);
  if (found.Error != kDosOk) return found.Error;
  if (found.RealDrive >= 0) {
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + found.RealDrive), L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) return kDosInvalidDrive;
  }
  resolved = std::move(found.Path);
  return kDosOk;
}

int WindowsFileSystem::OpenInputHandle(std::string_view path, DWORD flags, HANDLE& handle, std::string& remark) {
  remark.clear();
  std::wstring resolved;
  if (int error = Resolve(path, resolved); error != kDosOk) return error;
  // The host may append to its log, or replace a file, while it is read. Opened first and judged on
  // what was opened, never looked at before: a directory does not open this way (no backup
  // semantics), so one put at the name at any moment is refused by the open itself, and a look
  // after the failure only finds the words for it.
  handle = CreateFileW(resolved.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = LastDosError();
    if (error == kDosAccessDenied && IsDirectory(resolved)) remark = kDirectoryRemark;
    return error;
  }
  // A file this run wrote, read back by its name: only that very file is read.
  if (auto written = Written.find(resolved); written != Written.end()) {
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information);
    const uint64_t index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    if (!known || information.dwVolumeSerialNumber != written->second.Volume || index != written->second.Index) {
      CloseHandle(handle);
      handle = INVALID_HANDLE_VALUE;
      return kDosAccessDenied;
    }
  }
  return kDosOk;
}

int WindowsFileSystem::HoldCurrentDirectory(std::unique_ptr<SavedDirectory>& start) {
  std::wstring current(32768, L'\0');
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  if (length == 0 || length >= current.size()) return LastDosPathError();
  current.resize(length);
  start = std::make_unique<WindowsSavedDirectory>(std::move(current));
  return kDosOk;
}

int WindowsFileSystem::ReturnToDirectory(const SavedDirectory& start) {
  const auto& held = static_cast<const WindowsSavedDirectory&>(start);
  if (!SetCurrentDirectoryW(held.Path.c_str())) return LastDosPathError();
  return kDosOk;
}

int WindowsFileSystem::ChangeDirectory(std::string_view path) {
  std::wstring resolved;
  if (int error = Resolve(path, resolved); error != kDosOk) return error;
  if (!SetCurrentDirectoryW(resolved.c_str())) return LastDosPathError();
  return kDosOk;
}

int WindowsFileSystem::OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file, std::string& remark) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (int error = OpenInputHandle(path, 0, handle, remark); error != kDosOk) return error;
  // A device name (CON, NUL, COM1) opens too; DOS reads only files here.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    remark = kDeviceRemark;
    return kDosAccessDenied;
  }
  file = std::make_unique<WindowsInputFile>(handle);
  return kDosOk;
}

int WindowsFileSystem::OpenStreamForReading(std::string_view path, int most_silent_seconds,
                                            std::unique_ptr<InputFile>& file, std::string& remark) {
  // Opening a named pipe never waits: without a free instance it fails at once.
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (int error = OpenInputHandle(path, FILE_FLAG_OVERLAPPED, handle, remark); error != kDosOk) return error;
  const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (done == nullptr) {
    const int error = LastDosError();
    CloseHandle(handle);
    return error;
  }
  file = std::make_unique<WindowsStreamFile>(handle, done, most_silent_seconds);
  return kDosOk;
}

int WindowsFileSystem::BeginReplacement(std::string_view path, NewFileAccess, std::unique_ptr<Replacement>& file,
                                        std::string& remark) {
  remark.clear();
  std::wstring resolved;
  if (int error = Resolve(path, resolved); error != kDosOk) return error;
  if (IsNameDosCannotMake(path)) return kDosPathNotFound;
  if (IsDirectory(resolved)) {
    remark = kDirectoryRemark;
    return kDosAccessDenied;
  }
  std::wstring target = resolved;
  bool replaces = false;
  const DWORD attributes = AttributesOf(resolved);
  if (attributes != kNoAttributes) {
    // A link is followed to the file it names, which is replaced in its own directory.
    DWORD names = 1;
    DWORD error = ERROR_SUCCESS;
    if (!FinalPathOf(resolved, target, names, error)) {
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return DosErrorFromWindows(error);
      remark = kDanglingLinkRemark;
      return error == ERROR_CANT_RESOLVE_FILENAME ? kDosPathNotFound : kDosAccessDenied;
    }
    if (IsDirectory(target) || IsReadOnlyFile(target)) {
      remark = IsDirectory(target) ? kDirectoryRemark : kReadOnlyRemark;
      return kDosAccessDenied;
    }
    replaces = true;
    if (names > 1) {
      remark = HardLinkRemark(names - 1);
    }
  }
  const std::wstring directory = DirectoryPart(target);
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const uint64_t drawn = (static_cast<uint64_t>(random()) << 32) | random();
    const std::wstring temporary = directory + WidePath(TemporaryName(drawn));
    // CREATE_NEW never opens or follows anything found at the name.
    const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE | WRITE_DAC, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      if (replaces) TakeOverAccess(target, handle);
      file = std::make_unique<WindowsReplacement>(
          handle, temporary, target, [this, resolved](const FileIdentity& placed) { Written[resolved] = placed; });
      return kDosOk;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return DosPathErrorFromWindows(error);
  }
  return kDosFileExists;
}

int WindowsFileSystem::Erase(std::string_view path, std::string& remark) {
  remark.clear();
  std::wstring resolved;
  if (int error = Resolve(path, resolved); error != kDosOk) return error;
  if (IsDirectory(resolved) || IsReadOnlyFile(resolved)) {
    remark = IsDirectory(resolved) ? kDirectoryRemark : kReadOnlyRemark;
    return kDosAccessDenied;
  }
  if (!DeleteFileW(resolved.c_str())) return LastDosError();
  Written.erase(resolved);
  return kDosOk;
}

int WindowsFileSystem::MakeDirectory(std::string_view path) {
  std::wstring resolved;
  if (int error = Resolve(path, resolved); error != kDosOk) return error;
  if (!CreateDirectoryW(resolved.c_str(), nullptr)) {
    return GetLastError() == ERROR_ALREADY_EXISTS ? kDosAccessDenied : LastDosPathError();
  }
  return kDosOk;
}

int WindowsFileSystem::LockDirectory(std::string_view directory, int wait_seconds,
                                     std::unique_ptr<DirectoryLock>& lock) {
  std::wstring resolved;
  if (int error = Resolve(directory, resolved); error != kDosOk) return error;
  auto hold = std::make_unique<WindowsDirectoryLock>();
  const int error = TakeDirectoryLock(resolved.empty() ? L"." : resolved, wait_seconds, hold->Mutex);
  if (error != kDosOk) return error;
  lock = std::move(hold);
  return kDosOk;
}

int WindowsFileSystem::SyncReplacedDirectories(const std::vector<DirectoryIdentity>&, std::string& directory) {
  directory.clear();
  return kDosOk;
}

int WindowsFileSystem::ListDirectory(std::string_view directory, std::vector<std::string>& names) {
  std::wstring resolved;
  if (int error = Resolve(directory, resolved); error != kDosOk) return error;
  std::wstring pattern = resolved;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':') {
    pattern += L'\\';
  }
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return LastDosPathError();
  std::vector<std::string> entries;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") entries.push_back(BytesFromWindowsName(name));
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return DosPathErrorFromWindows(error);
  std::sort(entries.begin(), entries.end());
  names = std::move(entries);
  return kDosOk;
}
