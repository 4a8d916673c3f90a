/*
 * Opens a pseudo-terminal pair and keeps a thread moving what arrives at the master into Data,
 * under Guard. The Take methods wait on Arrived and cut their text from the front of Data. The
 * thread is joined before a fork and before the descriptors are closed, and started again after
 * the fork.
 */
#include "platform/posix/test_pseudo_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "platform/posix/test_child.h"

PseudoTerminal::PseudoTerminal(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  if (openpty(&Master, &Slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  StartReader();
}

PseudoTerminal::~PseudoTerminal() {
  StopReader();
  close(Slave);
  close(Master);
}

pid_t PseudoTerminal::StartChild(const std::function<int()>& body) {
  StopReader();
  const pid_t child = StartTestChild(body);
  StartReader();
  return child;
}

std::string PseudoTerminal::TakeOutput() {
  // The count makes each marker different, so one left over from an earlier call cannot end this
  // one.
  const std::string marker = "<mark " + std::to_string(++Marks) + ">";
  EXPECT_EQ(write(Slave, marker.data(), marker.size()), static_cast<ssize_t>(marker.size()));
  std::string output = TakeOutputThrough(marker);
  if (output.ends_with(marker)) output.resize(output.size() - marker.size());
  return output;
}

std::string PseudoTerminal::TakeOutputThrough(std::string_view text) {
  std::unique_lock lock(Guard);
  const bool seen =
      Arrived.wait_for(lock, std::chrono::seconds(10), [&] { return Data.find(text) != std::string::npos; });
  EXPECT_TRUE(seen) << "the pseudo-terminal went silent before " << testing::PrintToString(std::string(text));
  // After a timeout the text is missing and all of Data is taken; otherwise what follows the match
  // stays for the next call.
  const size_t at = Data.find(text);
  const size_t end = at == std::string::npos ? Data.size() : at + text.size();
  std::string output = Data.substr(0, end);
  Data.erase(0, end);
  return output;
}

termios PseudoTerminal::Modes() const {
  termios modes{};
  EXPECT_EQ(tcgetattr(Slave, &modes), 0);
  return modes;
}

void PseudoTerminal::ReadMaster() {
  char buffer[4096];
  while (!Stop) {
    pollfd ready{Master, POLLIN, 0};
    // The 20 ms limit lets the loop notice Stop while the terminal is silent.
    if (poll(&ready, 1, 20) <= 0) continue;
    const ssize_t got = read(Master, buffer, sizeof buffer);
    if (got <= 0) continue;
    std::lock_guard lock(Guard);
    Data.append(buffer, static_cast<size_t>(got));
    Arrived.notify_all();
  }
}

void PseudoTerminal::StartReader() {
  // Cleared before the thread starts, or a restarted reader would leave its loop at once.
  Stop = false;
  Reader = std::thread([this] { ReadMaster(); });
}

void PseudoTerminal::StopReader() {
  Stop = true;
  Reader.join();
}
