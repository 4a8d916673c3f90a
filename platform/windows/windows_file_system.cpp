#include "platform/windows/windows_file_system.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/dos_error.h"
#include "platform/windows/console_events.h"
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

// The path as the existing entry spells its last name (Windows matches names ignoring case), or
// the path itself when nothing of that name exists.
std::wstring ExistingSpelling(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return path;
  FindClose(search);
  return DirectoryPart(path) + found.cFileName;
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

 private:
  HANDLE File;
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

 private:
  HANDLE File;
  HANDLE Done;          // set when a read completes
  uint64_t Offset = 0;  // where the next read starts in a file; a device ignores it
};

class WindowsOutputFile : public OutputFile {
 public:
  explicit WindowsOutputFile(HANDLE file) : File(file) { Buffer.reserve(kWriteBufferSize); }
  // Closed quietly: what was written still reaches the file, but nothing is flushed or reported.
  ~WindowsOutputFile() override {
    if (File == INVALID_HANDLE_VALUE) return;
    if (Error == kDosOk) WriteAll(File, Buffer.data(), Buffer.size());
    CloseHandle(File);
  }

  int Write(std::string_view bytes) override {
    if (File == INVALID_HANDLE_VALUE) return kDosInvalidHandle;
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

  int Close() override {
    if (File == INVALID_HANDLE_VALUE) return kDosInvalidHandle;
    int error = Error != kDosOk ? Error : Flush();
    // A device (NUL, a console) cannot be flushed to a disk; that is no failure.
    if (error == kDosOk && !FlushFileBuffers(File) && GetFileType(File) == FILE_TYPE_DISK) error = LastDosError();
    const HANDLE file = std::exchange(File, INVALID_HANDLE_VALUE);
    if (!CloseHandle(file) && error == kDosOk) error = LastDosError();
    return error;
  }

 private:
  // A failed write leaves the file in an unknown state, so every later call reports the failure.
  int Flush() {
    Error = WriteAll(File, Buffer.data(), Buffer.size());
    Buffer.clear();
    return Error;
  }

  HANDLE File;
  int Error = kDosOk;
  std::string Buffer;
};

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

int WindowsFileSystem::CurrentDirectory(std::string& path) {
  std::wstring current(32768, L'\0');
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  if (length == 0 || length >= current.size()) return LastDosPathError();
  current.resize(length);
  // UTF-8 comes back through WidePath exactly, whatever the directory's name holds.
  path = Utf8FromWide(DosCurrentDirectory(current, Drives));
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

int WindowsFileSystem::Create(std::string_view path, std::unique_ptr<OutputFile>& file) {
  const WindowsPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  if (IsDirectory(resolved.Path) || IsReadOnlyFile(resolved.Path)) return kDosAccessDenied;
  const HANDLE handle = CreateFileW(resolved.Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastDosPathError();
  file = std::make_unique<WindowsOutputFile>(handle);
  return kDosOk;
}

int WindowsFileSystem::Rename(std::string_view from, std::string_view to) {
  const WindowsPath source = Resolve(from);
  if (source.Error != kDosOk) return source.Error;
  const WindowsPath target = Resolve(to);
  if (target.Error != kDosOk) return target.Error;
  if (IsDirectory(source.Path) || IsDirectory(target.Path) || IsReadOnlyFile(target.Path)) return kDosAccessDenied;
  const std::wstring spelled = ExistingSpelling(target.Path);
  if (!MoveFileExW(source.Path.c_str(), spelled.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastDosError();
  }
  return kDosOk;
}

int WindowsFileSystem::Erase(std::string_view path) {
  const WindowsPath resolved = Resolve(path);
  if (resolved.Error != kDosOk) return resolved.Error;
  if (IsDirectory(resolved.Path) || IsReadOnlyFile(resolved.Path)) return kDosAccessDenied;
  if (!DeleteFileW(resolved.Path.c_str())) return LastDosError();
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
