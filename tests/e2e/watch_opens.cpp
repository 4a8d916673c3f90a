// Counts, for the end-to-end tests, every open and every read of the given files by anyone, through
// any of their names (inotify watches the file itself): watch_opens READY STOP OUT FILE... Creates
// READY once every watch is set, and when the file STOP exists writes OUT, one line per FILE:
// "FILE opened N read M". An O_PATH descriptor (what a walk looks at) is no open here.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: watch_opens READY STOP OUT FILE...\n");
    return 2;
  }
  const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watcher < 0) {
    perror("inotify_init1");
    return 1;
  }
  struct Counts {
    std::string File;
    long Opened = 0;
    long Read = 0;
  };
  std::map<int, Counts> watched;
  std::vector<int> order;
  for (int i = 4; i < argc; ++i) {
    const int watch = inotify_add_watch(watcher, argv[i], IN_OPEN | IN_ACCESS);
    if (watch < 0) {
      perror(argv[i]);
      return 1;
    }
    watched[watch].File = argv[i];
    order.push_back(watch);
  }
  std::ofstream(argv[1]) << "ready\n";
  alignas(inotify_event) char buffer[64 * 1024];
  for (bool stopping = false;;) {
    pollfd ready{watcher, POLLIN, 0};
    poll(&ready, 1, 100);
    for (;;) {
      const ssize_t length = read(watcher, buffer, sizeof buffer);
      if (length <= 0) break;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (auto found = watched.find(event->wd); found != watched.end()) {
          if ((event->mask & IN_OPEN) != 0) ++found->second.Opened;
          if ((event->mask & IN_ACCESS) != 0) ++found->second.Read;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if (stopping) break;
    // One more round after the stop, for the events still on their way.
    stopping = access(argv[2], F_OK) == 0;
  }
  std::ofstream out(argv[3]);
  for (int watch : order) {
    const Counts& counts = watched[watch];
    out << counts.File << " opened " << counts.Opened << " read " << counts.Read << '\n';
  }
  return 0;
}
