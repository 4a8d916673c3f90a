/*
 * Counts opens with an inotify watch set at construction; events queue on its descriptor, and
 * Opens drains that queue, so a later call counts from zero again.
 */
#include "platform/posix/test_open_count.h"

#include <sys/inotify.h>
#include <unistd.h>

OpenCount::OpenCount(const std::filesystem::path& file) {
  Watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (Watcher >= 0 && inotify_add_watch(Watcher, file.c_str(), IN_OPEN) < 0) {
    close(Watcher);
    Watcher = -1;
  }
}

OpenCount::~OpenCount() {
  if (Watcher >= 0) close(Watcher);
}

int OpenCount::Opens() {
  if (Watcher < 0) return -1;
  int opens = 0;
  alignas(inotify_event) char buffer[4096];
  // The kernel queues an open's event before the open returns: what was opened is here now.
  for (;;) {
    const ssize_t length = read(Watcher, buffer, sizeof buffer);
    // The descriptor is non-blocking, so an empty queue gives -1 here instead of a wait.
    if (length <= 0) return opens;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_OPEN) != 0) ++opens;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}
