// Speed of the callers log scan per match path, in bytes of log per second:
//   ScanText     the whole scan of a log held in memory, block by block (copy, Ctrl-Z, lines)
//   TallyLines   lines and keywords of the text alone
//   LongLine     a log without CR: one line of which 79 characters are searched
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/callers_log_generator.h"
#include "korval/scan/keyword_matcher.h"
#include "korval/scan/log_blocks.h"

namespace {

constexpr size_t kLogSize = 32u << 20;

const std::string& MadeLog(bool cr_lf) {
  static std::string logs[2];
  std::string& log = logs[cr_lf ? 1 : 0];
  if (log.empty()) {
    CallersLogGenerator generator = MakeCallersLogGenerator(1996, cr_lf);
    while (log.size() < kLogSize) AppendCallersLogLine(generator, log);
  }
  return log;
}

void ScanText(benchmark::State& state, MatchPath path, bool cr_lf) {
  const std::string& log = MadeLog(cr_lf);
  for (auto _ : state) {
    KeywordTally tally = TallyLogText(log, path);
    benchmark::DoNotOptimize(tally);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
}

void TallyLines(benchmark::State& state, MatchPath path) {
  std::vector<char> text(MadeLog(true).begin(), MadeLog(true).end());
  size_t length = text.size();
  text.resize(length + kTextPadding);
  int64_t lines = 0;
  for (auto _ : state) {
    KeywordTally tally;
    TallyCompleteLines(path, text.data(), length, tally);
    lines = tally.Lines;
    benchmark::DoNotOptimize(tally);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
  state.counters["lines"] = static_cast<double>(lines);
}

}  // namespace

int main(int argc, char** argv) {
  for (MatchPath path : kMatchPaths) {
    if (!MatchPathSupported(path)) continue;
    std::string name(MatchPathName(path));
    benchmark::RegisterBenchmark(("ScanText/" + name).c_str(), ScanText, path, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("TallyLines/" + name).c_str(), TallyLines, path)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("LongLine/" + name).c_str(), ScanText, path, false)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
