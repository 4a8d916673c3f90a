#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time on a copy of its seed corpus.
# Usage: fuzz/run_fuzzers.sh [seconds per target, default 60]. Fails on any crash, leak or mismatch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
pids=()
names=()
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  [ -x "build-fuzz/fuzz/$name" ] || continue
  mkdir -p "$work/$name"
  cp "$corpus"* "$work/$name/" 2>/dev/null || true
  (cd "$work" && "$root/build-fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$work/$name" >"$work/$name.log" 2>&1) &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$work/$name.log" | grep -Eo '[0-9]+$' || echo '?')
    echo "fuzz $name: ok, $runs executions in ${seconds}s"
  else
    echo "fuzz $name: FAILED"
    tail -n 60 "$work/$name.log"
    status=1
  fi
done
exit $status
