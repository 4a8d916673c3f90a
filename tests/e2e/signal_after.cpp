// Runs a command and sends it a signal after a given number of microseconds, for the end-to-end
// tests of killed and interrupted runs: signal_after KILL|INT|TERM MICROSECONDS command [argument]...
// Exits as a shell reports the command: its exit code, or 128 + the signal that ended it.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int SignalNamed(const char* name) {
  if (std::strcmp(name, "KILL") == 0) return SIGKILL;
  if (std::strcmp(name, "INT") == 0) return SIGINT;
  if (std::strcmp(name, "TERM") == 0) return SIGTERM;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int signal_number = argc >= 4 ? SignalNamed(argv[1]) : 0;
  if (signal_number == 0) {
    std::fputs("usage: signal_after KILL|INT|TERM MICROSECONDS command [argument]...\n", stderr);
    return 2;
  }
  const long long delay = std::atoll(argv[2]);
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  timespec pause{static_cast<time_t>(delay / 1000000), static_cast<long>(delay % 1000000) * 1000};
  while (nanosleep(&pause, &pause) != 0) {
  }
  kill(child, signal_number);  // a child that already ended is still a zombie: no other process
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
