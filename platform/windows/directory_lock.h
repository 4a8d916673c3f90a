#pragma once

#include <windows.h>

#include <string>

// Runs on one directory are serialised by a named mutex, a kernel object that adds no file the
// host would see. Its name comes from the directory's volume serial number and file index, so
// every spelling, drive mapping and link of the directory names the same lock; it is global to
// the machine, so a scheduled run and a run in a console window see each other. Windows gives a
// held lock to the next waiter when its holder ends, however it ends.
struct DirectoryMutex {
  HANDLE Mutex = nullptr;  // owned by the thread that took the lock
  DirectoryMutex() = default;
  DirectoryMutex(const DirectoryMutex&) = delete;
  DirectoryMutex& operator=(const DirectoryMutex&) = delete;
  ~DirectoryMutex();
};

enum class LockWait { kWait, kGiveUpIfHeld };

// Takes the lock of a directory. Returns kDosOk; a DOS error when the directory cannot be opened
// (kDosPathNotFound when it is missing); kDosSharingViolation when another run holds the lock and `wait` is
// kGiveUpIfHeld; kDosInterrupted when a console event (Ctrl-C, a closed window) asks the run to end
// while it waits.
[[nodiscard]] int TakeDirectoryLock(const std::wstring& directory, LockWait wait, DirectoryMutex& lock);

// Gives the lock back; nothing when it is not held.
void GiveBackDirectoryLock(DirectoryMutex& lock);
