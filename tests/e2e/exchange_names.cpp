// The hostile user's fast hand for the end-to-end tests: exchange_names STOP COUNT NAME PARTNER...
// swaps, in one step each (renameat2 with RENAME_EXCHANGE), what stands at NAME with what stands at
// one PARTNER, then flips NAME with a second PARTNER an even number of times as fast as it can
// (a directory at the name becoming a link for a moment, say), then swaps the first back, so that
// NAME holds its own file again; a short random pause, and again, until the file STOP exists.
// Writes the number of exchanges made to COUNT at the end.
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

bool Exchange(const std::string& one, const std::string& other) {
  return renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0;
}

void PauseMicroseconds(long microseconds) {
  timespec pause{0, microseconds * 1000};
  nanosleep(&pause, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: exchange_names STOP COUNT NAME PARTNER...\n");
    return 2;
  }
  const std::string stop = argv[1];
  const std::string name = argv[3];
  const std::vector<std::string> partners(argv + 4, argv + argc);
  std::mt19937 random(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
  long exchanges = 0;
  while (access(stop.c_str(), F_OK) != 0) {
    const std::string& first = partners[random() % partners.size()];
    const std::string& second = partners[random() % partners.size()];
    if (!Exchange(name, first)) continue;
    ++exchanges;
    PauseMicroseconds(static_cast<long>(random() % 300));
    if (second != first) {
      const int flips = 2 * static_cast<int>(1 + random() % 50);
      for (int flip = 0; flip < flips; ++flip) exchanges += Exchange(name, second) ? 1 : 0;
    }
    if (Exchange(name, first)) ++exchanges;
    // The name's own file stays a while, so that some runs read it through.
    PauseMicroseconds(static_cast<long>(random() % 2000));
  }
  std::ofstream(argv[2]) << exchanges << '\n';
  return 0;
}
