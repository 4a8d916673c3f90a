#pragma once

#include <windows.h>

#include <string>

// Runs on one directory are serialised by a named mutex, a kernel object that adds no file the
// host would see. Its name comes from the directory's volume serial number and file index, so
// every spelling, drive mapping and link of the directory names the same lock; it is global to
// the machine, so a scheduled run and a run in a console window see each other. Windows gives a
// held lock to the next waiter when its holder ends, however it ends.
struct DirectoryLock {
  HANDLE Mutex = nullptr;  // owned by the thread that took the lock
  DirectoryLock() = default;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();
};

enum class LockWait { kWait, kGiveUpIfHeld };

// Takes the lock of a directory. Returns 0; a DOS error when the directory cannot be opened (3
// when it is missing); kDosSharingViolation (32) when another run holds the lock and `wait` is
// kGiveUpIfHeld; kDosInterrupted when a console event (Ctrl-C, a closed window) asks the run to end
// while it waits.
int TakeDirectoryLock(const std::wstring& directory, LockWait wait, DirectoryLock& lock);

// Gives the lock back; nothing when it is not held.
void GiveBackDirectoryLock(DirectoryLock& lock);
