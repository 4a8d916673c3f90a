#!/usr/bin/env bash
# The README's first command on a copy of the source tree, its configure step run first with
# GoogleTest hidden from CMake: tools/demo.sh builds korval and korcolor without any test, runs
# korval on the sample BBS and shows the bulletins; `tools/demo.sh korcolor` runs korcolor on the
# copy's STATCOL.CFG in a terminal.
source "$(dirname "$0")/lib.sh"

: "${KORVAL_SOURCE_DIR:?}"
E2E_TIMEOUT=60

tree="$E2E_DIR/tree"
mkdir "$tree"
(cd "$KORVAL_SOURCE_DIR" && tar --exclude='./build*' --exclude=./.git -cf - .) | tar -C "$tree" -xf -
cache="$tree/build-demo/CMakeCache.txt"

# A find_package(GTest) would now find nothing, and a REQUIRED one would stop the configure step.
run_to_file -C "$tree" "$E2E_DIR/configure.out" "$E2E_DIR/configure.err" -- \
  cmake --preset demo -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
check "configure without GoogleTest: exit code" 0 "$EXIT_CODE" || cat "$E2E_DIR/configure.err" >&2

run_to_file -C "$tree" "$E2E_DIR/demo.out" "$E2E_DIR/demo.err" -- bash tools/demo.sh
check "demo: exit code" 0 "$EXIT_CODE" || cat "$E2E_DIR/demo.err" >&2
out=$(cat "$E2E_DIR/demo.out")
check_contains "demo: korval's end" "korval ended with exit code 0; bulletins in C:\\SF\\BULLETIN\\:" "$out"
for name in MODEM GENERAL MESSAGES DOORS; do
  check_contains "demo: $name shown" "=== $name.CLR ===" "$out"
done
check_contains "demo: a bulletin's glyphs in UTF-8" "╒═" "$out"
check_contains "demo: the site name" "The Sample Board" "$out"
check_contains "demo: the way on" "cmake --install build-demo" "$out"
check "demo: no output on standard error" "" "$(cat "$E2E_DIR/demo.err")"

# What the configure step saw: GoogleTest hidden, no test built.
check "demo: GoogleTest hidden from CMake" "ON" "$(sed -n 's/^CMAKE_DISABLE_FIND_PACKAGE_GTest:[A-Z]*=//p' "$cache")"
check "demo: tests off" "OFF" "$(sed -n 's/^KORVAL_BUILD_TESTS:[A-Z]*=//p' "$cache")"
check "demo: GoogleTest not found" "" "$(grep -E '^GTest_DIR:.*=/' "$cache")"
check "demo: nothing of GoogleTest in the build" "0" "$(grep -ci gtest "$tree/build-demo/build.ninja")"
check "demo: no test program" "" "$(cd "$tree/build-demo" && find . -name '*_tests' -type f)"
[ -x "$tree/build-demo/korcolor/korcolor" ] || fail "demo: korcolor was not built"

# The README's install from the build the demo made (here into a prefix of the test's own): the
# programs, the manual pages and the examples, and the installed korval runs the README's first
# run on a copy of the installed sample.
prefix="$E2E_DIR/prefix"
run_to_file -C "$tree" "$E2E_DIR/install.out" "$E2E_DIR/install.err" -- cmake --install build-demo --prefix "$prefix"
check "install from build-demo: exit code" 0 "$EXIT_CODE" || cat "$E2E_DIR/install.err" >&2
for file in bin/korval bin/korcolor share/man/man1/korval.1.gz share/man/man1/korcolor.1.gz \
  share/doc/korval/examples/korval.service share/doc/korval/examples/korval.timer \
  share/doc/korval/sample/drive_c/SF/BULLETIN/README.TXT; do
  [ -s "$prefix/$file" ] || fail "install from build-demo: $file missing"
done
board="$E2E_DIR/sample-board"
cp -r "$prefix/share/doc/korval/sample/drive_c" "$board"
run_to_file -C "$board/KORVAL" -e "KORVAL_DRIVE_C=$board" -e 'SFPATH=C:\SF' -e 'KORVAL_SITENAME=The Sample Board' \
  "$E2E_DIR/first.out" "$E2E_DIR/first.err" -- "$prefix/bin/korval"
check "first run of the installed korval: exit code" 0 "$EXIT_CODE"
check "first run of the installed korval: bulletins" \
  "DOORS.BBS DOORS.CLR GENERAL.BBS GENERAL.CLR MESSAGES.BBS MESSAGES.CLR MODEM.BBS MODEM.CLR README.TXT" \
  "$(ls "$board/SF/BULLETIN" | tr '\n' ' ' | sed 's/ $//')"

# korcolor in a terminal: each colour starts at 15; the third, stepped once, wraps round to 1.
start_in_terminal -C "$tree" -- bash tools/demo.sh korcolor
wait_for_text 'Press +/- To Change Color' 60
send_keys Enter Enter
send_keys -l '+'
for _ in 1 2 3 4 5 6; do send_keys Enter; done
wait_for_exit
check "korcolor demo: exit code" 0 "$EXIT_CODE"
wait_for_text 'STATCOL.CFG after:'
screen=$(screen_text)
check_contains "korcolor demo: its end" "korcolor ended with exit code 0" "$screen"
check_contains "korcolor demo: the sample's colours" "STATCOL.CFG before: 1 14 9 15 11 13 7 12" "$screen"
check_contains "korcolor demo: the colours saved" "STATCOL.CFG after:  15 15 1 15 15 15 15 15" "$screen"
check "korcolor demo: the sample itself untouched" "$(od -c "$KORVAL_SOURCE_DIR/sample/drive_c/KORVAL/STATCOL.CFG")" \
  "$(od -c "$tree/sample/drive_c/KORVAL/STATCOL.CFG")"
e2e_finish
