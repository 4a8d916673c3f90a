/*
 * Serialises runs on a directory through a named kernel mutex. TakeDirectoryLock opens the
 * directory to learn its identity, builds the mutex name from it, then waits for the mutex and the
 * console wake-up event together until a deadline. Ownership belongs to the taking thread, so that
 * thread must also give the lock back.
 */
#include "platform/windows/directory_lock.h"

#include <cstdio>

#include "platform/dos_error.h"
#include "platform/windows/console_events.h"
#include "platform/windows/windows_error.h"

namespace {

// "Global\korval-run-<volume>-<file index>" for the directory, or "" with `error` set.
std::wstring LockName(const std::wstring& directory, DWORD& volume, uint64_t& index, int& error) {
  // Opening a directory needs FILE_FLAG_BACKUP_SEMANTICS; full sharing keeps this brief handle
  // from blocking other programs.
  const HANDLE handle =
      CreateFileW(directory.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = DosPathErrorFromWindows(GetLastError());
    return L"";
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(handle, &information);
  // Saved before CloseHandle, which may overwrite the thread's last error.
  const DWORD failure = GetLastError();
  CloseHandle(handle);
  if (!known) {
    error = DosErrorFromWindows(failure);
    return L"";
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = kDosPathNotFound;
    return L"";
  }
  volume = information.dwVolumeSerialNumber;
  index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  wchar_t name[96];
  // Volume 1a2b with index halves 1 and 2 ends in "00001a2b-0000000100000002"; the fixed widths
  // keep names unambiguous and within the buffer.
  swprintf(name, sizeof name / sizeof name[0], L"Global\\korval-run-%08lx-%08lx%08lx",
           static_cast<unsigned long>(information.dwVolumeSerialNumber),
           static_cast<unsigned long>(information.nFileIndexHigh),
           static_cast<unsigned long>(information.nFileIndexLow));
  error = kDosOk;
  return name;
}

}  // namespace

DirectoryMutex::~DirectoryMutex() { GiveBackDirectoryLock(*this); }

int TakeDirectoryLock(const std::wstring& directory, int wait_seconds, DirectoryMutex& lock) {
  // The struct holds one mutex, so an earlier one is given back first, even if this take then
  // fails.
  GiveBackDirectoryLock(lock);
  int error = kDosOk;
  DWORD volume = 0;
  uint64_t index = 0;
  const std::wstring name = LockName(directory, volume, index, error);
  if (error != kDosOk) return error;
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) return DosErrorFromWindows(GetLastError());
  const HANDLE waits[] = {mutex, ConsoleEventWakeup()};
  const uint64_t deadline = GetTickCount64() + static_cast<uint64_t>(wait_seconds) * 1000;
  for (;;) {
    // Checked before each wait, because a free mutex comes first in the array and would win over
    // the wake-up event.
    if (PendingStopCode() != 0) {
      CloseHandle(mutex);
      return kDosInterrupted;
    }
    const uint64_t now = GetTickCount64();
    // Past the deadline the timeout is 0, so a wait of 0 seconds still tries the mutex once.
    const DWORD timeout = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, timeout);
    // An abandoned lock was held by a run that ended without giving it back: it is this run's now.
    if (woke == WAIT_OBJECT_0 || woke == WAIT_ABANDONED_0) {
      lock.Mutex = mutex;
      lock.Volume = volume;
      lock.Index = index;
      return kDosOk;
    }
    // The wake-up event only says to look at the flags again; the deadline stays the same.
    if (woke == WAIT_OBJECT_0 + 1) continue;
    const DWORD failure = GetLastError();
    CloseHandle(mutex);
    if (woke == WAIT_TIMEOUT) return kDosSharingViolation;
    return DosErrorFromWindows(failure);
  }
}

void GiveBackDirectoryLock(DirectoryMutex& lock) {
  if (lock.Mutex == nullptr) return;
  ReleaseMutex(lock.Mutex);
  CloseHandle(lock.Mutex);
  // Makes a second call, or the destructor after an explicit give-back, do nothing.
  lock.Mutex = nullptr;
}
