/*
 * Owns one file descriptor: a move hands it over and leaves -1 behind, while move assignment and
 * the destructor go through Reset, which closes the old descriptor before taking the new.
 */
#pragma once

#include <unistd.h>

#include <utility>

// An open descriptor, closed when the holder goes; -1 holds none.
struct UniqueFd {
  int Fd = -1;

  UniqueFd() = default;
  explicit UniqueFd(int fd) : Fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : Fd(std::exchange(other.Fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.Fd, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  void Reset(int fd = -1) {
    if (Fd >= 0) close(Fd);
    Fd = fd;
  }
};
