#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/unfinished_marks.h"
#include "platform/file_system.h"

class Clock;
class Console;
class Environment;
struct NodeInfo;
struct RunConfig;

// How long a run waits for a directory another program holds when KORVAL_LOCK_WAIT (whole
// seconds, 0 for not at all) does not say otherwise: long enough for a sysop to finish in KORCOLOR.
constexpr int kDefaultLockWaitSeconds = 600;
// The most KORVAL_LOCK_WAIT may say: a week.
constexpr int kMostLockWaitSeconds = 7 * 24 * 3600;

// KORVAL_LOCK_WAIT read; kDefaultLockWaitSeconds where it is missing or empty, and where it is no
// whole number of seconds from 0 to kMostLockWaitSeconds (blanks, a sign, a fraction, past a week),
// which is noted on the console (standard error) with the wait used.
int LockWaitSeconds(Console& console, Environment& environment);

// A directory this run writes to, as the run spells it, and its lock.
struct LockedDirectory {
  std::string Directory;
  std::unique_ptr<DirectoryLock> Lock;
};

// The directories a run writes its output to, held from before the scan to the end of the run.
// The output is written in stages (the bulletins, then the web files), each begun by its Start call
// and ended by its Finish call: a stage sweeps its directories of what runs cut short left and
// marks them unfinished while it has temporary files there, each directory once a run (the web
// directory locked with the bulletins' is swept and marked with them, its mark kept for the web
// files), and syncs them before it clears their marks. On every way out (a stop, a signal, an
// exception) the members go in reverse order: first the marks, after the stage's last temporary
// file (whose owner lives inside the run), then the locks.
struct OutputDirectories {
  OutputDirectories() = default;
  OutputDirectories(const OutputDirectories&) = delete;
  OutputDirectories& operator=(const OutputDirectories&) = delete;

  std::vector<LockedDirectory> Locks;  // each directory once, however many spellings reach it
  DirectoryLock* Web = nullptr;        // the web directory's lock among them, once the run holds it
  UnfinishedMarks Marks;               // the directories marked and not yet cleared
  int WaitSeconds = 0;                 // the most the run waits for locks, in all
  int64_t WaitedMilliseconds = 0;      // how long it has waited so far
};

// Locks every directory this run writes bulletins to, and the web page's directory
// (RunConfig::WebDirectory) when it exists, each once however many spellings reach it, waiting
// for another program that holds one while holding none itself, so that two runs never wait for
// each other. The wait shows a row naming the directory (on standard error too, where the output
// is no terminal) and lasts at most `wait_seconds` in all (timed by `clock`); then the run stops
// with error 32, naming the directory, having touched nothing. A directory that is missing, cannot
// be read or lies on an unknown drive is left (the first bulletin reports it). Any other failure,
// the end of the wait by a signal included, stops the run through StopOnIoError.
void LockOutputDirectories(Console& console, FileSystem& files, Clock& clock, const RunConfig& config,
                           const NodeInfo& node, int wait_seconds, OutputDirectories& output);

// This run's lock of the directory `directory` spells as a bulletin's path does, or nullptr where
// the run holds none (it is missing, cannot be read, or another spelling of it was locked).
DirectoryLock* LockOf(const OutputDirectories& output, std::string_view directory);

// The bulletins' stage begins: every directory locked is swept of the temporary files (and work
// files) that a killed run left, so that no live run's file is taken, then marked unfinished. A
// directory is looked through only when it carries the unfinished mark of a run cut short, or the
// mark cannot be read. A directory that is missing, cannot be read or lies on an unknown drive
// holds nothing to erase (the first bulletin reports it); a file gone in the meantime is no
// failure; a file that cannot be erased is noted on standard error and left, its directory marked
// past the run. Any other failing listing stops the run (StopOnIoError).
void StartBulletinStage(Console& console, FileSystem& files, OutputDirectories& output);

// The web files' stage begins; returns the directory of "--web DIR" as the file system is given it
// (WebDirectoryPath). A missing directory is made (one level), then locked; one that exists was
// locked (and swept and marked) with the bulletin directories, or is locked now. Another run that holds it (one that
// made it meanwhile, or took it once this run made it) is waited for with what is left of the run's wait (WaitSeconds
// less WaitedMilliseconds), said as LockOutputDirectories says it; held past it, the run stops with error 32, no web
// file begun. It is swept as a bulletin directory and marked unfinished, unless the bulletins' stage did both already.
// A failure stops the run (StopOnIoError), a file in the directory's place and a directory this user may not read
// (which cannot be locked) with kDosAccessDenied.
std::string StartWebStage(Console& console, FileSystem& files, Clock& clock, const RunConfig& config,
                          OutputDirectories& output);

// The bulletins are in place: every directory renamed into is synced, then its mark cleared; the
// web directory's (Web) wait for the web files. A sync that fails stops the run as a failed write
// does (StopOnIoError, naming the directory), the stage's directories left marked.
void FinishBulletinStage(Console& console, FileSystem& files, OutputDirectories& output);

// The web files are in place: the same for every directory left.
void FinishWebStage(Console& console, FileSystem& files, OutputDirectories& output);
