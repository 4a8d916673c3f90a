#!/usr/bin/env bash
# The arm64 korval and korcolor under qemu-user, each beside the native program on its own copy of
# the sample BBS: the same exit code, screen and byte-identical bulletins on the sample and on a
# generated log, on every match path arm64 has (the one chosen by itself and each one forced), and
# the same STATCOL.CFG from korcolor after the same keys.
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

: "${KORVAL_ARM64:?}" "${KORCOLOR_ARM64:?}" "${KORVAL_BIN:?}" "${KORCOLOR_BIN:?}" "${GENERATOR_BIN:?}"
: "${KORVAL_SOURCE_DIR:?}" "${QEMU:?}"
# qemu translates each program anew at its start: a first screen may take a moment longer.
QEMU_TIMEOUT=${QEMU_TIMEOUT:-60}
site=(-e "KORVAL_SITENAME=The Sample Board")
# "" is the path the program picks itself (NEON, which every arm64 processor has), then each
# path arm64 has, forced.
match_paths=("" neon portable)

# Two fresh copies of the sample BBS: NATIVE and ARM64 (their drive C:).
two_boards() {
  copy_sample_bbs "$1-native"
  NATIVE=$BBS
  copy_sample_bbs "$1-arm64"
  ARM64=$BBS
}

# The files of a directory of both boards, by name and byte for byte.
compare_directory() { compare_boards "$1" "$2" "$NATIVE" "$ARM64"; }

# Both programs with output to files on fresh boards whose log is file $2 (empty: the sample's),
# the arm64 one once for each match path: compare_runs name log [argument]...
compare_runs() {
  local name=$1 log=$2 path
  shift 2
  for path in "${match_paths[@]}"; do
    local label="$name (match path ${path:-chosen})"
    two_boards "$name-${path:-chosen}"
    if [ -n "$log" ]; then
      ln -f "$log" "$NATIVE/SF/LOGS/CALLERS.LOG"
      ln -f "$log" "$ARM64/SF/LOGS/CALLERS.LOG"
    fi
    run_to_file -C "$NATIVE/KORVAL" -e "KORVAL_DRIVE_C=$NATIVE" -e 'SFPATH=C:\SF' "${site[@]}" \
      "$E2E_DIR/native.out" "$E2E_DIR/native.err" -- "$KORVAL_BIN" "$@"
    local native_code=$EXIT_CODE
    run_to_file -C "$ARM64/KORVAL" -e "KORVAL_DRIVE_C=$ARM64" -e 'SFPATH=C:\SF' -e "KORVAL_MATCH_PATH=$path" \
      "${site[@]}" "$E2E_DIR/arm64.out" "$E2E_DIR/arm64.err" -- "$QEMU" "$KORVAL_ARM64" "$@"
    check "$label: exit code" "$native_code" "$EXIT_CODE"
    check "$label: exit code 0" 0 "$EXIT_CODE"
    check "$label: lines" "$(cat "$E2E_DIR/native.out")" "$(cat "$E2E_DIR/arm64.out")"
    check "$label: standard error" "$(cat "$E2E_DIR/native.err")" "$(cat "$E2E_DIR/arm64.err")"
    compare_directory "$label" SF/BULLETIN
  done
}

# The program is arm64 code, run by the emulator, and no native program in disguise.
check_contains "korval is an arm64 program" "ARM aarch64" "$(file -L "$KORVAL_ARM64")"
check_contains "korcolor is an arm64 program" "ARM aarch64" "$(file -L "$KORCOLOR_ARM64")"

# The sample: the eight bulletins, then the combined one of an append run.
compare_runs sample ""
check "sample: eight bulletins" "$SAMPLE_BULLETINS" "$(ls "$ARM64/SF/BULLETIN" | tr '\n' ' ' | sed 's/ $//')"
compare_runs append "" /A Bullet1
check "append: the combined bulletin" "Bullet1.BBS Bullet1.CLR" "$(ls "$ARM64/SF/BULLETIN" | tr '\n' ' ' | sed 's/ $//')"

# A generated log, large enough for every stride of the matcher and many blocks.
"$GENERATOR_BIN" "${ARM64_LOG_SIZE:-256M}" --seed 11 -o "$E2E_DIR/generated.log"
compare_runs "generated log" "$E2E_DIR/generated.log"
rm -f "$E2E_DIR/generated.log"

# A complete run in a terminal: the same last screen, colours and cursor.
two_boards terminal
start_in_terminal -C "$NATIVE/KORVAL" -e "KORVAL_DRIVE_C=$NATIVE" -e 'SFPATH=C:\SF' "${site[@]}" -- "$KORVAL_BIN"
wait_for_exit
native=("$EXIT_CODE" "$(screen_text)" "$(screen_colours)" "$(cursor_state)")
start_in_terminal -C "$ARM64/KORVAL" -e "KORVAL_DRIVE_C=$ARM64" -e 'SFPATH=C:\SF' "${site[@]}" \
  -- "$QEMU" "$KORVAL_ARM64"
wait_for_exit "$QEMU_TIMEOUT"
check "run in a terminal: exit code" "${native[0]}" "$EXIT_CODE"
check "run in a terminal: row 10" " ■ Creating ANSI Bulletin...... (DONE!)" "$(screen_row 10)"
check "run in a terminal: screen text" "${native[1]}" "$(screen_text)"
check "run in a terminal: screen colours" "${native[2]}" "$(screen_colours)"
check "run in a terminal: cursor" "${native[3]}" "$(cursor_state)"
compare_directory "run in a terminal" SF/BULLETIN

# korcolor: keys step and accept the colours of every role; the last screen and the saved
# STATCOL.CFG are the native program's.
prompt_suffix='  Press +/- To Change Color - Press "ENTER" When Correct'
choose_some() {
  wait_for_text "[EXTERIOR BOX]$prompt_suffix" "$QEMU_TIMEOUT" || return
  send_keys -l '+'; send_keys Enter
  send_keys -l '++'; send_keys Enter
  send_keys -l -- '-'; send_keys Enter
  send_keys -l 'x= '; send_keys Up F5 PageDown; send_keys Enter
  send_keys -l -- '---'; send_keys Enter
  wait_for_text "[DATE]$prompt_suffix" "$QEMU_TIMEOUT" || return
  send_keys -l '+++++'; send_keys Enter
  send_keys Enter Enter
}
two_boards korcolor
start_in_terminal -C "$NATIVE/KORVAL" "${site[@]}" -- "$KORCOLOR_BIN"
choose_some
wait_for_exit
native=("$EXIT_CODE" "$(screen_text)" "$(screen_colours)" "$(cursor_state)")
start_in_terminal -C "$ARM64/KORVAL" "${site[@]}" -- "$QEMU" "$KORCOLOR_ARM64"
choose_some
wait_for_exit "$QEMU_TIMEOUT"
check "korcolor: exit code" "${native[0]}" "$EXIT_CODE"
check "korcolor: exit code 0" 0 "$EXIT_CODE"
check "korcolor at the end: screen text" "${native[1]}" "$(screen_text)"
check "korcolor at the end: screen colours" "${native[2]}" "$(screen_colours)"
check "korcolor at the end: cursor" "${native[3]}" "$(cursor_state)"
cmp -s "$KORVAL_SOURCE_DIR/sample/drive_c/KORVAL/STATCOL.CFG" "$NATIVE/KORVAL/STATCOL.CFG" &&
  fail "korcolor: the keys changed no colour"
check "korcolor: STATCOL.CFG" "$(od -c "$NATIVE/KORVAL/STATCOL.CFG")" "$(od -c "$ARM64/KORVAL/STATCOL.CFG")"
compare_directory "korcolor" KORVAL

e2e_finish
