#!/usr/bin/env bash
# Every check the project has, as CI runs them, after installing in one go what any of them needs
# when it is missing (tools/setup.sh --check): the C++ formatting of every tracked file and the
# direction of its includes (tools/check_includes.sh), the fuzzers
# for a bounded time, the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# then under ThreadSanitizer (the scan's lanes on threads of their own), then the whole test
# suite of the normal build, then the Windows build's under wine
# (tools/check_windows.sh), then the arm64 build's under qemu-user (tools/check_arm64.sh), then
# the same packages from a second build (tools/check_reproducible.sh).
# Usage: tools/check.sh [seconds per fuzzer, default 60].
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/setup.sh --check
tools/check_format.sh --all
tools/check_includes.sh
fuzz/run_fuzzers.sh "${1:-60}"
cmake --workflow --preset sanitize
cmake --workflow --preset tsan
cmake --workflow --preset default
# The Windows programs under wine, compared with the native ones just built.
tools/check_windows.sh
# The arm64 programs under qemu-user, compared with the native ones, and their Debian package.
tools/check_arm64.sh
# The three builds' packages and programs against a second build of the same sources.
tools/check_reproducible.sh
