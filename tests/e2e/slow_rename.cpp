// Preloaded into a run by the end-to-end tests: renameat, and so the moment a finished file takes
// its name, waits KORVAL_TEST_SLOW_MS milliseconds first, as on a slow disk. Runs then overlap for
// sure, and another process has time to act between a file's creation and its rename.
#include <dlfcn.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

namespace {

void Pause() {
  const char* text = std::getenv("KORVAL_TEST_SLOW_MS");
  if (text == nullptr) return;
  const long milliseconds = std::atol(text);
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000};
  // A signal cuts the pause short; the run acts on it as soon as it looks.
  nanosleep(&left, &left);
}

}  // namespace

extern "C" int renameat(int from_directory, const char* from, int to_directory, const char* to) {
  using Rename = int (*)(int, const char*, int, const char*);
  static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat"));
  Pause();
  return real(from_directory, from, to_directory, to);
}
