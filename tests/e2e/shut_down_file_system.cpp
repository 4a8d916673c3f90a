// Cuts the power to a mounted file system, for the end-to-end test of what survives it:
// shut_down_file_system MOUNT_POINT. The file system's own shutdown call (the one the kernel's
// file-system tests use, for ext4, XFS and others) is made without flushing the log, so what was
// not yet committed to the disk is lost, as in a power cut; from then on every call on it fails
// until it is unmounted and mounted again. Exits 0 once it is down, 2 when the file system has no
// such call (ENOTTY, EOPNOTSUPP), 1 on any other failure.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// From the kernel's ext4 and XFS headers: the shutdown request and its "no log flush" flag.
const unsigned long kShutdown = _IOR('X', 125, uint32_t);
constexpr uint32_t kNoLogFlush = 2;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: shut_down_file_system MOUNT_POINT\n", stderr);
    return 1;
  }
  const int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "shut_down_file_system: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  uint32_t flags = kNoLogFlush;
  if (ioctl(fd, kShutdown, &flags) != 0) {
    const int error = errno;
    std::fprintf(stderr, "shut_down_file_system: %s: %s\n", argv[1], std::strerror(error));
    return error == ENOTTY || error == EOPNOTSUPP ? 2 : 1;
  }
  close(fd);
  return 0;
}
