#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Runs on one directory are serialised by a named mutex, a kernel object that adds no file the
// host would see. Its name comes from the directory's volume serial number and file index, so
// every spelling, drive mapping and link of the directory names the same lock; it is global to
// the machine, so a scheduled run and a run in a console window see each other. Windows gives a
// held lock to the next waiter when its holder ends, however it ends.
// A thread that holds the lock already takes it again at once (a mutex counts its owner's takes):
// a run never waits for itself, whatever spelling it reaches the directory by.
struct DirectoryMutex {
  HANDLE Mutex = nullptr;  // owned by the thread that took the lock
  DWORD Volume = 0;        // the directory's volume serial number
  uint64_t Index = 0;      // and its file index there
  DirectoryMutex() = default;
  DirectoryMutex(const DirectoryMutex&) = delete;
  DirectoryMutex& operator=(const DirectoryMutex&) = delete;
  ~DirectoryMutex();
};

// Takes the lock of a directory. Returns kDosOk; a DOS error when the directory cannot be opened
// (kDosPathNotFound when it is missing); kDosSharingViolation when another run holds the lock past
// `wait_seconds` (0: at once); kDosInterrupted when a console event (Ctrl-C, a closed window) asks
// the run to end while it waits.
[[nodiscard]] int TakeDirectoryLock(const std::wstring& directory, int wait_seconds, DirectoryMutex& lock);

// Gives the lock back; nothing when it is not held.
void GiveBackDirectoryLock(DirectoryMutex& lock);
