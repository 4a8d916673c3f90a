/*
 * Two threads run the same lambda on one file, starting one block apart and stepping over two, and
 * count into three shared atomics that are read only after the join.
 */
#include "platform/memory/reads_in_turn.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/dos_error.h"

ReadsInTurn ReadInTurnOnTwoThreads(InputFile& file, std::string_view content, size_t block) {
  std::atomic<int> wrong{0};
  std::atomic<int> waits{0};
  std::atomic<int> elsewhere{0};
  auto read_every_other = [&](size_t first) {
    const std::thread::id self = std::this_thread::get_id();
    std::vector<char> space(block);
    const std::function<void()> tell_waits = [&] {
      ++waits;
      if (std::this_thread::get_id() != self) ++elsewhere;
    };
    for (size_t at = first * block; at < content.size(); at += 2 * block) {
      // A read may give fewer bytes than asked (those the cache holds, say): the rest follows.
      size_t got = 0;
      int error = kDosOk;
      // A read that succeeds with zero bytes ends the loop; piece starts at 1 just to let the
      // first read run. A short last block still matches, since substr clips the expected text
      // too.
      for (size_t piece = 1; error == kDosOk && piece > 0 && got < block; got += piece) {
        error = file.ReadAt(at + got, space.data() + got, block - got, piece, tell_waits);
      }
      if (error != kDosOk || std::string_view(space.data(), got) != content.substr(at, block)) ++wrong;
    }
  };
  std::thread other(read_every_other, 1);
  read_every_other(0);
  other.join();
  return ReadsInTurn{wrong, waits, elsewhere};
}
