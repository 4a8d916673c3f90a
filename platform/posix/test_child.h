#pragma once

// For the tests of the suspend key: a child process that can really be stopped, and a bounded
// look at what became of it.

#include <sys/types.h>

#include <functional>
#include <string>

// Runs `body` in a child process with a process group of its own. Its parent stands outside the
// group, so the group is not orphaned and the default action of SIGTSTP stops it (in an orphaned
// group the kernel drops it). The body's result is the child's exit code; an exception gives 99.
pid_t StartTestChild(const std::function<int()>& body);

// What became of the child within ten seconds: "stopped by 20", "exited with 0", "killed by 9". A
// child that does nothing of the kind is killed and gives "still running".
std::string NextChildChange(pid_t child);
