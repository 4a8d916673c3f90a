/*
 * Turns the exception that ends a run into a value to compare.
 */
#include "platform/memory/stop_code.h"

#include "platform/run_stop.h"

std::optional<int> StopCode(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunStop& stop) {
    return stop.ExitCode;
  }
  return kNoStop;
}
