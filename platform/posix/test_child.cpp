/*
 * Runs a test body in a forked child, and polls waitpid to put into words how a child stopped or
 * ended.
 */
#include "platform/posix/test_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/signal_flags.h"

pid_t StartTestChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child != 0) return child;
  setpgid(0, 0);
  // As a shell starts a job: the suspend key as the kernel handles it, whatever the tests had.
  signal(SIGTSTP, SIG_DFL);
  ClearSignalFlags();
  int code = 99;
  try {
    code = body();
  } catch (...) {
  }
  // _exit skips the exit handlers and stdio flushing, which belong to the parent's copy of the
  // test program.
  _exit(code);
}

std::string NextChildChange(pid_t child) {
  // 2000 tries with a pause of 5 ms make the ten seconds.
  for (int tries = 0; tries < 2000; ++tries) {
    int status = 0;
    const pid_t changed = waitpid(child, &status, WNOHANG | WUNTRACED);
    if (changed == child) {
      if (WIFSTOPPED(status)) return "stopped by " + std::to_string(WSTOPSIG(status));
      if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
      if (WIFSIGNALED(status)) return "killed by " + std::to_string(WTERMSIG(status));
    } else if (changed < 0) {
      return "no child";
    }
    timespec pause{0, 5 * 1000000L};
    nanosleep(&pause, nullptr);
  }
  // SIGKILL ends a stopped child too; the waitpid after it reaps the child, so no zombie stays.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return "still running";
}
