#include "platform/windows/directory_lock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/dos_error.h"
#include "platform/windows/console_events.h"

namespace {

class DirectoryLockTest : public testing::Test {
 protected:
  void SetUp() override {
    ClearConsoleEvents();
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    static int made = 0;
    Root =
        std::wstring(temp) + L"korval-lock-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
    ASSERT_TRUE(CreateDirectoryW(Root.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((Root + L"\\BULL").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((Root + L"\\OTHER").c_str(), nullptr));
  }
  void TearDown() override {
    ClearConsoleEvents();
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }

  // Holds the lock of `directory` on a thread of its own (as another run would) until Release().
  void HoldOnAnotherThread(const std::wstring& directory) {
    Holder = std::thread([this, directory] {
      DirectoryMutex lock;
      HolderResult = TakeDirectoryLock(directory, 600, lock);
      Held = true;
      while (!ReleaseAsked) Sleep(1);
    });
    while (!Held) Sleep(1);
  }
  void Release() {
    ReleaseAsked = true;
    Holder.join();
  }

  std::wstring Root;
  std::thread Holder;
  std::atomic<bool> Held{false};
  std::atomic<bool> ReleaseAsked{false};
  int HolderResult = -99;
};

TEST_F(DirectoryLockTest, SecondRunOnTheSameDirectoryWaitsOrGivesUp) {
  HoldOnAnotherThread(Root + L"\\BULL");
  ASSERT_EQ(HolderResult, 0);
  DirectoryMutex lock;
  // The same directory however it is spelled; another directory is free.
  EXPECT_EQ(TakeDirectoryLock(Root + L"\\bull\\", 0, lock), kDosSharingViolation);
  EXPECT_EQ(TakeDirectoryLock(Root + L"\\OTHER\\..\\BULL", 0, lock), kDosSharingViolation);
  DirectoryMutex other;
  EXPECT_EQ(TakeDirectoryLock(Root + L"\\OTHER", 0, other), 0);
  // A waiting run goes on once the first gives the lock back.
  std::thread release([this] {
    Sleep(100);
    Release();
  });
  EXPECT_EQ(TakeDirectoryLock(Root + L"\\BULL", 600, lock), 0);
  EXPECT_NE(lock.Mutex, nullptr);
  release.join();
}

// The wait for another run's lock lasts as long as asked, then gives up.
TEST_F(DirectoryLockTest, TheWaitIsBounded) {
  HoldOnAnotherThread(Root + L"\\BULL");
  DirectoryMutex lock;
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(TakeDirectoryLock(Root + L"\\BULL", 1, lock), kDosSharingViolation);
  EXPECT_GE(GetTickCount64() - start, 900u);
  EXPECT_EQ(lock.Mutex, nullptr);
  Release();
}

// The thread holding a lock takes it again at once by any spelling, and both name one directory.
TEST_F(DirectoryLockTest, ARunHoldingTheLockTakesItAgainByAnotherSpelling) {
  DirectoryMutex first;
  DirectoryMutex second;
  DirectoryMutex other;
  ASSERT_EQ(TakeDirectoryLock(Root + L"\\BULL", 0, first), 0);
  ASSERT_EQ(TakeDirectoryLock(Root + L"\\OTHER\\..\\bull\\", 0, second), 0);
  ASSERT_EQ(TakeDirectoryLock(Root + L"\\OTHER", 0, other), 0);
  EXPECT_EQ(first.Volume, second.Volume);
  EXPECT_EQ(first.Index, second.Index);
  EXPECT_NE(first.Index, other.Index);
}

TEST_F(DirectoryLockTest, CtrlCEndsTheWait) {
  HoldOnAnotherThread(Root + L"\\BULL");
  std::thread press([] {
    Sleep(100);
    NoteConsoleEvent(CTRL_C_EVENT);
  });
  DirectoryMutex lock;
  EXPECT_EQ(TakeDirectoryLock(Root + L"\\BULL", 600, lock), kDosInterrupted);
  EXPECT_EQ(lock.Mutex, nullptr);
  EXPECT_EQ(PendingStopCode(), 255);
  press.join();
  Release();
}

TEST_F(DirectoryLockTest, LockOfAThreadThatEndedWithoutGivingItBackIsTaken) {
  // The lock stays open but is never given back, as by a run that was killed.
  auto* lost = new DirectoryMutex;
  std::thread ended([this, lost] { HolderResult = TakeDirectoryLock(Root + L"\\BULL", 600, *lost); });
  ended.join();
  ASSERT_EQ(HolderResult, 0);
  DirectoryMutex lock;
  EXPECT_EQ(TakeDirectoryLock(Root + L"\\BULL", 0, lock), 0);
  GiveBackDirectoryLock(lock);
  CloseHandle(lost->Mutex);
  lost->Mutex = nullptr;
  delete lost;
}

TEST_F(DirectoryLockTest, MissingDirectoryOrAFileIsAMissingPath) {
  DirectoryMutex lock;
  EXPECT_EQ(TakeDirectoryLock(Root + L"\\NONE", 600, lock), kDosPathNotFound);
  const HANDLE file = CreateFileW((Root + L"\\FILE").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(TakeDirectoryLock(Root + L"\\FILE", 600, lock), kDosPathNotFound);
}

}  // namespace
