// history.json: any bytes; the reader either gives a history, which written again reads back to
// the same text, or says what is wrong at a place inside the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "korval/web/history_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  History history;
  HistoryProblem problem;
  if (!ReadHistoryJson(text, history, problem)) {
    if (problem.What.empty() || problem.Place.Offset > size || problem.Place.Line < 1 || problem.Place.Column < 1) {
      __builtin_trap();
    }
    return 0;
  }
  const std::string written = HistoryJson(history);
  History again;
  if (!ReadHistoryJson(written, again, problem) || HistoryJson(again) != written) __builtin_trap();
  // A history read can take the next run.
  HistoryRun next;
  next.Time = LocalTime{{2027, 1, 3}, 4, 15, 0, 60};
  AddRun(history, next, "");
  if (!ReadHistoryJson(HistoryJson(history), again, problem)) __builtin_trap();
  return 0;
}
