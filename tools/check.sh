#!/usr/bin/env bash
# Every check the project has, as CI runs them: the fuzzers for a bounded time, the whole test
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, then the whole test suite of the
# normal build, after installing what they need when it is missing (tools/setup.sh --test).
# Usage: tools/check.sh [seconds per fuzzer, default 60].
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/setup.sh --test
fuzz/run_fuzzers.sh "${1:-60}"
cmake --workflow --preset sanitize
cmake --workflow --preset default
