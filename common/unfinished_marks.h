#pragma once

#include <vector>

class DirectoryLock;
struct DirectoryIdentity;

// The directories this run has marked unfinished (DirectoryLock::MarkUnfinished), by their locks.
// Destroyed, it clears their marks: declare it after the directories' locks and before anything
// that holds a temporary file in them, so the marks go after the last temporary file and before
// the locks.
struct UnfinishedMarks {
  UnfinishedMarks() = default;
  UnfinishedMarks(const UnfinishedMarks&) = delete;
  UnfinishedMarks& operator=(const UnfinishedMarks&) = delete;
  ~UnfinishedMarks();

  std::vector<DirectoryLock*> Locks;
};

// Clears every mark kept in `marks` now, as its destruction would, once a stage's last temporary
// file is gone, but the mark of `kept` (a directory a later stage writes to) when given; `marks`
// holds no other then.
void ClearMarks(UnfinishedMarks& marks, const DirectoryLock* kept = nullptr);

// Marks the locked directory unfinished and keeps it in `marks`. A mark that cannot be set (a file
// system without marks, a full disk) leaves the run as it would be without marks: it goes on.
void MarkDirectoryUnfinished(UnfinishedMarks& marks, DirectoryLock& lock);

// Keeps the directory `identity` names marked past this run (a leftover stays there): its mark is
// no longer cleared at the end.
void KeepMarked(UnfinishedMarks& marks, const DirectoryIdentity& identity);
