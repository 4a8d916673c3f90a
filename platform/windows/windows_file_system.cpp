#include "platform/windows/windows_file_system.h"

#include <windows.h>
// aclapi.h needs windows.h first.
#include <aclapi.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>

#include "platform/dos_error.h"
#include "platform/replacement_file.h"
#include "platform/windows/console_events.h"
#include "platform/windows/directory_lock.h"
#include "platform/windows/windows_error.h"
#include "platform/windows/windows_text.h"

namespace {

constexpr size_t kWriteBufferSize = 64 * 1024;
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

int WriteAll(HANDLE file, const char* data, size_t size) {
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

class WindowsInputFile : public InputFile {
 public:
  explicit WindowsInputFile(HANDLE file) : File(file) {}
  ~WindowsInputFile() override {
    if (File != INVALID_HANDLE_VALUE) CloseHandle(File);
  }

  int Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (File == INVALID_HANDLE_VALUE) return kDosInvalidHandle;
    // Windows cannot tell beforehand whether the bytes are in memory: any read may wait.
    if (BeforeWaiting) BeforeWaiting();
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(capacity, 1 << 30));
    if (!ReadFile(File, buffer, chunk, &count, nullptr)) {
      // The end of a pipe is the end of the file.
      if (GetLastError() == ERROR_BROKEN_PIPE) return kDosOk;
      return LastDosError();
    }
    got = count;
    return kDosOk;
  }

  int Close() override {
    if (File == INVALID_HANDLE_VALUE) return kDosInvalidHandle;
    const HANDLE file = std::exchange(File, INVALID_HANDLE_VALUE);
    return CloseHandle(file) ? kDosOk : LastDosError();
  }

  void CallBeforeWaiting(std::function<void()> call) override { BeforeWaiting = std::move(call); }

 private:
  HANDLE File;
  std::function<void()> BeforeWaiting;
};

// A file or a device (a named pipe, a serial line) read with overlapped calls, so that a wait for
// its bytes also ends on a console event that ends the run (Ctrl-C, a closed window).
class WindowsStreamFile : public InputFile {
 public:
  WindowsStreamFile(HANDLE file, HANDLE done) : File(file), Done(done) {}
  ~WindowsStreamFile() override {
    if (File != INVALID_HANDLE_VALUE) CloseHandle(File);
    CloseHandle(Done);
  }

  int Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (File == INVALID_HANDLE_VALUE) return kDosInvalidHandle;
    if (PendingStopCode() != 0) return kDosInterrupted;
    OVERLAPPED request{};
    request.Offset = static_cast<DWORD>(Offset);
    request.OffsetHigh = static_cast<DWORD>(Offset >> 32);
    request.hEvent = Done;
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(capacity, 1 << 30));
    if (!ReadFile(File, buffer, chunk, &count, &request)) {
      DWORD error = GetLastError();
      if (error == ERROR_IO_PENDING) {
        try {
          if (BeforeWaiting) BeforeWaiting();
        } catch (...) {
          // The request writes into `buffer` and `request` until it is cancelled and done.
          CancelIoEx(File, &request);
          GetOverlappedResult(File, &request, &count, TRUE);
          throw;
        }
        const HANDLE waits[] = {Done, ConsoleEventWakeup()};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
          CancelIoEx(File, &request);
          GetOverlappedResult(File, &request, &count, TRUE);
          return kDosInterrupted;
        }
        error = GetOverlappedResult(File, &request, &count, FALSE) ? ERROR_SUCCESS : GetLastError();
      }
      // The end of a file, or of a pipe whose writer closed it.
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return kDosOk;
      if (error != ERROR_SUCCESS) return DosErrorFromWindows(error);
    }
    got = count;
    Offset += count;
    return kDosOk;
  }

  int Close() override {
    if (File == INVALID_HANDLE_VALUE) return kDosInvalidHandle;
    const HANDLE file = std::exchange(File, INVALID_HANDLE_VALUE);
    return CloseHandle(file) ? kDosOk : LastDosError();
  }

  void CallBeforeWaiting(std::function<void()> call) override { BeforeWaiting = std::move(call); }

 private:
  HANDLE File;
  HANDLE Done;          // set when a read completes
  uint64_t Offset = 0;  // where the next read starts in a file; a device ignores it
  std::function<void()> BeforeWaiting;
};

// A replacement written to its temporary file, which was given the replaced file's access control
// list. Commit flushes it to the disk and moves it over the replaced file in one step.
class WindowsReplacement : public Replacement {
 public:
  WindowsReplacement(HANDLE file, std::wstring temporary, std::wstring target)
      : File(file), Temporary(std::move(temporary)), Target(std::move(target)) {
    Buffer.reserve(kWriteBufferSize);
  }
  ~WindowsReplacement() override {
    if (!Settled) Abandon();
  }

  int Write(std::string_view bytes) override {
    if (Settled) return kDosInvalidHandle;
    if (Error != kDosOk) return Error;
    if (Buffer.size() + bytes.size() <= kWriteBufferSize) {
      Buffer.append(bytes);
      return kDosOk;
    }
    if (const int error = Flush(); error != kDosOk) return error;
    if (bytes.size() >= kWriteBufferSize) {
      Error = WriteAll(File, bytes.data(), bytes.size());
      return Error;
    }
    Buffer.append(bytes);
    return kDosOk;
  }

  int Commit(std::string& failed_operation) override {
    if (Settled) return kDosInvalidHandle;
    int error = Error != kDosOk ? Error : Flush();
    if (error == kDosOk && !FlushFileBuffers(File)) error = LastDosError();
    const HANDLE file = std::exchange(File, INVALID_HANDLE_VALUE);
    if (!CloseHandle(file) && error == kDosOk) error = LastDosError();
    if (error != kDosOk) {
      failed_operation = "closing";
      Abandon();
      return error;
    }
    // DOS does not replace a read-only file; its attribute may have been set while this was written.
    if (IsReadOnlyFile(Target)) {
      failed_operation = "replacing";
      Abandon();
      return kDosAccessDenied;
    }
    // One step that a reader sees whole: the old file or the new one. The name keeps the replaced
    // file's spelling, as Target was taken from the disk.
    const bool placed =
        MoveFileExW(Temporary.c_str(), Target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!placed) error = LastDosError();
    if (!placed) {
      failed_operation = "replacing";
      Abandon();
      return error;
    }
    Settled = true;
    return kDosOk;
  }

  void Abandon() override {
    if (Settled) return;
    Settled = true;
    if (File != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(File, INVALID_HANDLE_VALUE));
    DeleteFileW(Temporary.c_str());
  }

 private:
  // A failed write leaves the file in an unknown state, so every later call reports the failure.
  int Flush() {
    Error = WriteAll(File, Buffer.data(), Buffer.size());
    Buffer.clear();
    return Error;
  }

  HANDLE File;
  std::wstring Temporary;
  std::wstring Target;
  bool Settled = false;
  int Error = kDosOk;
  std::string Buffer;
};

// The current directory as Windows names it, held for the way back.
class WindowsDirectoryHold : public DirectoryHold {
 public:
  explicit WindowsDirectoryHold(std::wstring path) : Path(std::move(path)) {}
  std::wstring Path;
};

// A run's lock of a directory (platform/windows/directory_lock.h).
class WindowsLockHold : public DirectoryHold {
 public:
  DirectoryLock Lock;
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

WindowsPath WindowsFileSystem::Resolve(std::string_view path) {
  std::wstring current(32768, L'\0');
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  if (length == 0 || length >= current.size()) return WindowsPath{LastDosPathError(), L"", -1};
  current.resize(length);
  WindowsPath resolved = ResolveWindowsPath(path, current, Drives);
  if (resolved.Error == kDosOk && resolved.RealDrive >= 0) {
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + resolved.RealDrive), L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) resolved.Error = kDosInvalidDrive;
  }
  return resolved;
}

int WindowsFileSystem::HoldCurrentDirectory(std::unique_ptr<DirectoryHold>& start) {
  std::wstring current(32768, L'\0');
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  if (length == 0 || length >= current.size()) return LastDosPathError();
  current.resize(length);
  start = std::make_unique<WindowsDirectoryHold>(std::move(current));
  return kDosOk;
}

int WindowsFileSystem::ReturnToDirectory(const DirectoryHold& start) {
  const auto* held = dynamic_cast<const WindowsDirectoryHold*>(&start);
  if (held == nullptr) return kDosInvalidHandle;
  if (!SetCurrentDirectoryW(held->Path.c_str())) return LastDosPathError();
  return kDosOk;
}

int WindowsFileSystem::ChangeDirectory(std::string_view path) {
  const WindowsPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  if (!SetCurrentDirectoryW(resolved.Path.c_str())) return LastDosPathError();
  return kDosOk;
}

int WindowsFileSystem::OpenForReading(std::string_view path, std::unique_ptr<InputFile>& file) {
  const WindowsPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  if (IsDirectory(resolved.Path)) return kDosAccessDenied;
  // The host may append to its log, or replace a file, while it is read.
  const HANDLE handle =
      CreateFileW(resolved.Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastDosError();
  // A device name (CON, NUL, COM1) opens too; DOS reads only files here.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return kDosAccessDenied;
  }
  file = std::make_unique<WindowsInputFile>(handle);
  return kDosOk;
}

int WindowsFileSystem::OpenStreamForReading(std::string_view path, std::unique_ptr<InputFile>& file) {
  const WindowsPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  if (IsDirectory(resolved.Path)) return kDosAccessDenied;
  // Opening a named pipe never waits: without a free instance it fails at once.
  const HANDLE handle =
      CreateFileW(resolved.Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastDosError();
  const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (done == nullptr) {
    const int error = LastDosError();
    CloseHandle(handle);
    return error;
  }
  file = std::make_unique<WindowsStreamFile>(handle, done);
  return kDosOk;
}

int WindowsFileSystem::BeginReplacement(std::string_view path, std::unique_ptr<Replacement>& file,
                                        std::string& remark) {
  remark.clear();
  const WindowsPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  if (IsDirectory(resolved.Path)) return kDosAccessDenied;
  std::wstring target = resolved.Path;
  bool replaces = false;
  const DWORD attributes = AttributesOf(resolved.Path);
  if (attributes != kNoAttributes) {
    // A link is followed to the file it names, which is replaced in its own directory.
    DWORD names = 1;
    DWORD error = ERROR_SUCCESS;
    if (!FinalPathOf(resolved.Path, target, names, error)) {
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return DosErrorFromWindows(error);
      remark = "it is a link that leads to no file; the link is kept";
      return error == ERROR_CANT_RESOLVE_FILENAME ? kDosPathNotFound : kDosAccessDenied;
    }
    if (IsDirectory(target) || IsReadOnlyFile(target)) return kDosAccessDenied;
    replaces = true;
    if (names > 1) {
      remark = "it has " + std::to_string(names - 1) + " other name(s) (hard links), which keep the previous content";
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
      file = std::make_unique<WindowsReplacement>(handle, temporary, target);
      return kDosOk;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return DosPathErrorFromWindows(error);
  }
  return kDosFileExists;
}

int WindowsFileSystem::Erase(std::string_view path) {
  const WindowsPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  if (IsDirectory(resolved.Path) || IsReadOnlyFile(resolved.Path)) return kDosAccessDenied;
  if (!DeleteFileW(resolved.Path.c_str())) return LastDosError();
  return kDosOk;
}

int WindowsFileSystem::MakeDirectory(std::string_view path) {
  const WindowsPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  if (!CreateDirectoryW(resolved.Path.c_str(), nullptr)) {
    return GetLastError() == ERROR_ALREADY_EXISTS ? kDosAccessDenied : LastDosPathError();
  }
  return kDosOk;
}

int WindowsFileSystem::LockDirectory(std::string_view directory, bool wait, std::unique_ptr<DirectoryHold>& lock) {
  const WindowsPath resolved = Resolve(directory);
  if (resolved.Error != kDosOk) return resolved.Error;
  auto hold = std::make_unique<WindowsLockHold>();
  const int error = TakeDirectoryLock(resolved.Path.empty() ? L"." : resolved.Path,
                                      wait ? LockWait::kWait : LockWait::kGiveUpIfHeld, hold->Lock);
  if (error != kDosOk) return error;
  lock = std::move(hold);
  return kDosOk;
}

int WindowsFileSystem::ListDirectory(std::string_view directory, std::vector<std::string>& names) {
  const WindowsPath resolved = Resolve(directory);
  if (resolved.Error != kDosOk) return resolved.Error;
  std::wstring pattern = resolved.Path;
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

int WindowsFileSystem::MarkUnfinished(std::string_view, bool) { return kDosOk; }

int WindowsFileSystem::MayHoldLeftovers(std::string_view, bool& may) {
  may = true;
  return kDosOk;
}
