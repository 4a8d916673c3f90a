// Speed of the callers log scan per match path, in bytes of log per second:
//   ScanText     the whole scan of a log held in memory, block by block as the scan's LogReader
//                takes them, its lane inline (copy, Ctrl-Z, lines)
//   TallyLines   lines and keywords of the text alone
//   LongLine     a log without CR: one line of which 79 characters are searched
//   ShortLines   lines of 0 to 13 characters (blank lines and a word or two), as a log of a board
//                that writes one event per short line would be
//   BlankLines   nothing but CR LF
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "korval/scan/keyword_matcher.h"
#include "korval/scan/log_reader.h"
#include "korval/testing/callers_log_generator.h"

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

// Lines of 0 to 13 characters, a third of them blank, the others a word, some of them keywords.
const std::string& ShortLinesLog() {
  static std::string log;
  if (log.empty()) {
    CallersLogGenerator generator = MakeCallersLogGenerator(1996, true, LogShape::kShort);
    while (log.size() < kLogSize) AppendCallersLogLine(generator, log);
  }
  return log;
}

const std::string& BlankLinesLog() {
  static std::string log;
  if (log.empty()) {
    while (log.size() < kLogSize) log.append("\r\n");
  }
  return log;
}

void ScanLog(benchmark::State& state, MatchPath path, const std::string& log) {
  for (auto _ : state) {
    KeywordTally tally = TallyLogText(log, path);
    benchmark::DoNotOptimize(tally);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
}

void ScanText(benchmark::State& state, MatchPath path, bool cr_lf) { ScanLog(state, path, MadeLog(cr_lf)); }

void ShortLines(benchmark::State& state, MatchPath path) { ScanLog(state, path, ShortLinesLog()); }

void BlankLines(benchmark::State& state, MatchPath path) { ScanLog(state, path, BlankLinesLog()); }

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
    benchmark::RegisterBenchmark(("ShortLines/" + name).c_str(), ShortLines, path)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BlankLines/" + name).c_str(), BlankLines, path)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
