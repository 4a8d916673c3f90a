#!/usr/bin/env bash
# The Windows programs' checks: the mingw-w64 cross build and every test under wine (the windows
# workflow preset in build-windows/), the end-to-end comparison with the native programs and the
# ZIP package included; those two need the native build (build/, from cmake --workflow --preset
# default) and are skipped without it. The wine prefix is made in build-windows/wine, one
# wineserver is kept running for the whole check (each start of a test program then costs 0.05 s
# instead of 0.6 s) and is stopped at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/setup.sh --windows

# wine spells the Windows programs' file names in the locale's character set: under the POSIX
# locale (a login without LANG, as on a minimal system) a name beyond ASCII cannot be made.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8

# The same prefix as the windows preset's.
export WINEPREFIX="$root/build-windows/wine" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p
# Makes the prefix on the first run; starts wine's helper services now, with their output away
# from the pipes ctest reads (they would hold each test's pipe open until the server ends).
wineboot </dev/null >/dev/null 2>&1

cmake --workflow --preset windows
