#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

class Console;
struct NodeInfo;
struct RunConfig;

// A directory this run writes bulletins to, as the run spells it, and its lock.
struct LockedDirectory {
  std::string Directory;
  std::unique_ptr<DirectoryLock> Lock;
};

// Locks every directory this run writes bulletins to (BulletinDirectories), and the web page's
// directory (RunConfig::WebDirectory) when it exists, waiting for a run that
// holds one while holding none itself, so that two runs never wait for each other; the locks last
// as long as `locks`. A directory that is missing, cannot be read or lies on an unknown drive is
// left (the first bulletin reports it). Any other failure, the end of the wait by a signal
// included, stops the run through StopOnIoError.
void LockBulletinDirectories(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node,
                             std::vector<LockedDirectory>& locks);
