#include "common/unfinished_marks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/dos_error.h"
#include "platform/file_system.h"

UnfinishedMarks::~UnfinishedMarks() { ClearMarks(*this); }

void ClearMarks(UnfinishedMarks& marks, const DirectoryLock* kept) {
  std::vector<DirectoryLock*> left;
  for (DirectoryLock* lock : marks.Locks) {
    if (kept != nullptr && lock->Identity() == kept->Identity()) {
      left.push_back(lock);
    } else if (lock->MarkUnfinished(false) != kDosOk) {
      // A mark that cannot be cleared stays: the next run only looks for leftovers that are not there.
    }
  }
  marks.Locks = std::move(left);
}

void MarkDirectoryUnfinished(UnfinishedMarks& marks, DirectoryLock& lock) {
  if (lock.MarkUnfinished(true) == kDosOk) marks.Locks.push_back(&lock);
}

void KeepMarked(UnfinishedMarks& marks, const DirectoryIdentity& identity) {
  std::erase_if(marks.Locks, [&identity](const DirectoryLock* lock) { return lock->Identity() == identity; });
}
