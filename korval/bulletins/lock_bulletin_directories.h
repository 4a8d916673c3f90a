#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

class Clock;
class Console;
class Environment;
struct NodeInfo;
struct RunConfig;

// How long a run waits for a bulletin directory another program holds when KORVAL_LOCK_WAIT (whole
// seconds, 0 for not at all) does not say otherwise: long enough for a sysop to finish in KORCOLOR.
constexpr int kDefaultLockWaitSeconds = 600;
// The most KORVAL_LOCK_WAIT may say: a week.
constexpr int kMostLockWaitSeconds = 7 * 24 * 3600;

// KORVAL_LOCK_WAIT read; kDefaultLockWaitSeconds where it is missing or no whole number of seconds
// from 0 to kMostLockWaitSeconds.
int LockWaitSeconds(Environment& environment);

// A directory this run writes bulletins to, as the run spells it, and its lock.
struct LockedDirectory {
  std::string Directory;
  std::unique_ptr<DirectoryLock> Lock;
};

// Locks every directory this run writes bulletins to (BulletinDirectories), and the web page's
// directory (RunConfig::WebDirectory) when it exists, each once however many spellings reach it,
// waiting for another program that holds one while holding none itself, so that two runs never
// wait for each other; the locks last as long as `locks`. The wait shows a row naming the
// directory (on standard error too, where the output is no terminal) and lasts at most
// `wait_seconds` in all (timed by `clock`); then the run stops with error 32, naming the directory,
// having touched nothing. A directory that is missing, cannot be read or lies on an unknown drive
// is left (the first bulletin reports it). Any other failure, the end of the wait by a signal
// included, stops the run through StopOnIoError.
void LockBulletinDirectories(Console& console, FileSystem& files, Clock& clock, const RunConfig& config,
                             const NodeInfo& node, int wait_seconds, std::vector<LockedDirectory>& locks);
