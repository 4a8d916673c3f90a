// Runs a command and sends it a signal after a given number of microseconds, for the end-to-end
// tests of killed and interrupted runs: signal_after KILL|INT|TERM|HUP|QUIT MICROSECONDS command
// [argument]... Exits as a shell reports the command: its exit code, or 128 + the signal that ended
// it. A signal the program can catch is sent that long after the program has installed its handler
// for it (so that a slow start, a sanitized build on a loaded machine say, does not meet the
// default action). With SIGNAL_AFTER_TIMES set, appends the milliseconds from the signal to the command's end
// to that file, one line each.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int SignalNamed(const char* name) {
  if (std::strcmp(name, "KILL") == 0) return SIGKILL;
  if (std::strcmp(name, "INT") == 0) return SIGINT;
  if (std::strcmp(name, "TERM") == 0) return SIGTERM;
  if (std::strcmp(name, "HUP") == 0) return SIGHUP;
  if (std::strcmp(name, "QUIT") == 0) return SIGQUIT;
  return 0;
}

// Waits until /proc shows the child catching the signal, or the child has ended; at most 10 s.
void AwaitHandler(pid_t child, int signal_number) {
  const std::string status_path = "/proc/" + std::to_string(child) + "/status";
  for (int tries = 0; tries < 10000; ++tries) {
    std::ifstream status(status_path);
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigCgt:", 0) != 0) continue;
      const unsigned long long caught = std::strtoull(line.c_str() + 7, nullptr, 16);
      if ((caught >> (signal_number - 1)) & 1) return;
    }
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child)
      return;
    timespec pause{0, 1000000L};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int signal_number = argc >= 4 ? SignalNamed(argv[1]) : 0;
  if (signal_number == 0) {
    std::fputs("usage: signal_after KILL|INT|TERM|HUP|QUIT MICROSECONDS command [argument]...\n", stderr);
    return 2;
  }
  const long long delay = std::atoll(argv[2]);
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  if (signal_number != SIGKILL) AwaitHandler(child, signal_number);
  timespec pause{static_cast<time_t>(delay / 1000000), static_cast<long>(delay % 1000000) * 1000};
  while (nanosleep(&pause, &pause) != 0) {
  }
  timespec sent{};
  clock_gettime(CLOCK_MONOTONIC, &sent);
  kill(child, signal_number);  // a child that already ended is still a zombie: no other process
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  timespec ended{};
  clock_gettime(CLOCK_MONOTONIC, &ended);
  if (const char* times = std::getenv("SIGNAL_AFTER_TIMES")) {
    if (std::FILE* out = std::fopen(times, "a")) {
      const long long milliseconds = (ended.tv_sec - sent.tv_sec) * 1000LL + (ended.tv_nsec - sent.tv_nsec) / 1000000LL;
      std::fprintf(out, "%lld\n", milliseconds);
      std::fclose(out);
    }
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
