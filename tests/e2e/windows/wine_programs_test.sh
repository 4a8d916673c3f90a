#!/usr/bin/env bash
# korval.exe and korcolor.exe under wine in a real terminal (tmux, 80x25), each beside the native
# program on its own copy of the sample BBS: the same screen (text, colours, cursor), the same exit
# code, byte-identical bulletins and colour files; failures end with the same DOS error numbers and
# keep the old files, and Ctrl-C ends with 255 and keeps them too.
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

: "${KORVAL_EXE:?}" "${KORCOLOR_EXE:?}" "${KORVAL_BIN:?}" "${KORCOLOR_BIN:?}" "${GENERATOR_BIN:?}"
: "${KORVAL_SOURCE_DIR:?}" "${WINEPREFIX:?}" "${PLATFORM_TESTS_EXE:?}"
WINE=${WINE:-wine}
# A first start of wine in a new terminal may take a few seconds.
WINE_TIMEOUT=${WINE_TIMEOUT:-60}
wine_env=(-e "WINEPREFIX=$WINEPREFIX" -e WINEDEBUG=-all)

NAMES="DOORS.BBS DOORS.CLR GENERAL.BBS GENERAL.CLR MESSAGES.BBS MESSAGES.CLR MODEM.BBS MODEM.CLR"
site=(-e "KORVAL_SITENAME=The Sample Board")

# The screen's colours cell by cell: each row from its first cell, "{N}" before every cell whose
# foreground colour N differs from the cell before it. The same cells give the same text however
# a terminal's byte stream reached them (tmux marks a row that ends in a colour differently when
# the row was filled to its last column by one program or ended by the cursor of another).
cell_colours() {
  screen_colours | perl -CS -ne '
    chomp;
    my $shown = "";
    my $last = "";
    $fg = "39" unless defined $fg;
    while (length) {
      if (s/^\e\[([0-9;]*)m//) {
        for my $p (split /;/, ($1 eq "" ? "0" : $1)) {
          $fg = "39" if $p eq "0";
          $fg = $p if $p =~ /^(3[0-79]|9[0-7])$/;
        }
        next;
      }
      s/^(.)//s;
      $shown .= "{$fg}" if $fg ne $last;
      $last = $fg;
      $shown .= $1;
    }
    print "$shown\n";'
}

# The Windows path of a Linux path, through wine's drive Z: (the Linux root).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Two fresh copies of the sample BBS: NATIVE and WINDOWS (their drive C:).
two_boards() {
  copy_sample_bbs "$1-native"
  NATIVE=$BBS
  copy_sample_bbs "$1-windows"
  WINDOWS=$BBS
}

# Runs the native program in a terminal, notes what it left, then the Windows one on the other
# board: run_both name directory-below-C program-pair [argument]...; the programs are "korval" or
# "korcolor". Keys for korcolor come from the function named in KEYS, if set, in each run.
run_both() {
  local name=$1 below=$2 program=$3
  shift 3
  local native_bin=$KORVAL_BIN windows_exe=$KORVAL_EXE
  if [ "$program" == korcolor ]; then native_bin=$KORCOLOR_BIN; windows_exe=$KORCOLOR_EXE; fi
  start_in_terminal -C "$NATIVE/$below" -e "KORVAL_DRIVE_C=$NATIVE" -e 'SFPATH=C:\SF' "${site[@]}" "${EXTRA_ENV[@]}" \
    -- "$native_bin" "$@"
  [ -n "${KEYS-}" ] && "$KEYS"
  wait_for_exit || return 1
  NATIVE_CODE=$EXIT_CODE
  NATIVE_TEXT=$(screen_text)
  NATIVE_COLOURS=$(cell_colours)
  NATIVE_CURSOR=$(cursor_state)
  start_in_terminal -C "$WINDOWS/$below" "${wine_env[@]}" -e "KORVAL_DRIVE_C=$(windows_path "$WINDOWS")" \
    -e 'SFPATH=C:\SF' "${site[@]}" "${EXTRA_ENV[@]}" -- "$WINE" "$windows_exe" "$@"
  [ -n "${KEYS-}" ] && "$KEYS"
  wait_for_exit "$WINE_TIMEOUT" || return 1
  check "$name: exit code" "$NATIVE_CODE" "$EXIT_CODE"
  check "$name: screen text" "$NATIVE_TEXT" "$(screen_text)"
  check "$name: screen colours" "$NATIVE_COLOURS" "$(cell_colours)"
  check "$name: cursor" "$NATIVE_CURSOR" "$(cursor_state)"
}
EXTRA_ENV=()

# The files of a directory of both boards, by name and byte for byte.
compare_directory() { compare_boards "$1" "$2" "$NATIVE" "$WINDOWS"; }

put_previous() {
  local board name
  for board in "$NATIVE" "$WINDOWS"; do
    for name in $NAMES; do printf 'previous %s\r\n' "$name" >"$board/SF/BULLETIN/$name"; done
  done
}

check_previous_kept() {
  local name=$1 board file
  for board in "$NATIVE" "$WINDOWS"; do
    for file in $NAMES; do
      [ "$(cat "$board/SF/BULLETIN/$file")" == "previous $file"$'\r' ] || fail "$name: $board/SF/BULLETIN/$file was changed"
    done
    check "$name: no temporary file left in $board" "" "$(find "$board" -name '*.korval-tmp')"
  done
}

# The console's own unit tests, which need a console: under ctest wine gives the test programs
# none, so they run here in the terminal (their output in a file) and must all pass, none skipped.
console_tests='ConsoleBuffer.*:WindowsKeyboard.ConsoleInputRecords*'
start_in_terminal "${wine_env[@]}" -- bash -c '"$0" "$1" --gtest_filter="$2" >"$3" 2>&1' \
  "$WINE" "$PLATFORM_TESTS_EXE" "$console_tests" "$E2E_DIR/console_tests.txt"
wait_for_exit "$WINE_TIMEOUT"
check "console unit tests: exit code" 0 "$EXIT_CODE"
check_contains "console unit tests: all six ran and passed" "[  PASSED  ] 6 tests." "$(cat "$E2E_DIR/console_tests.txt")"
if grep -q SKIPPED "$E2E_DIR/console_tests.txt"; then fail "console unit tests: some were skipped"; cat "$E2E_DIR/console_tests.txt" >&2; fi

# A complete run: the banner, the progress rows and the eight bulletins.
two_boards normal
run_both "complete run" KORVAL korval
check "complete run: exit code 0" 0 "$EXIT_CODE"
check "complete run: row 10" " ■ Creating ANSI Bulletin...... (DONE!)" "$(screen_row 10)"
check "complete run: eight bulletins" "$NAMES" "$(ls "$WINDOWS/SF/BULLETIN" | tr '\n' ' ' | sed 's/ $//')"
compare_directory "complete run" SF/BULLETIN

# An append run: the combined bulletin alone.
two_boards append
run_both "append run" KORVAL korval /A Bullet1
check "append run: the combined bulletin" "Bullet1.BBS Bullet1.CLR" "$(ls "$WINDOWS/SF/BULLETIN" | tr '\n' ' ' | sed 's/ $//')"
compare_directory "append run" SF/BULLETIN

# The web page: made in a new directory, the same bytes from both programs but for the time of
# day of each run (the date and the time zone's offset must agree: both programs read the zone of
# TZ, korval.exe through the system's time zone); a second run adds itself to the history; a file
# in the directory's place ends both runs with 5 after the bulletins.
two_boards web
EXTRA_ENV=(-e TZ=Europe/Berlin)
run_both "web page" KORVAL korval /A Bullet1 --web 'C:\SF\WWW'
check "web page: exit code 0" 0 "$EXIT_CODE"
check "web page: row 11" " ■ Creating Web Page........... (DONE!)" "$(screen_row 11)"
check "web page: the files" "history.csv history.json index.html stats.json" \
  "$(ls "$WINDOWS/SF/WWW" | tr '\n' ' ' | sed 's/ $//')"
run_both "web page, the second run" KORVAL korval --web 'C:\SF\WWW'
EXTRA_ENV=()
check "web page, the second run: two runs in the history" 2 "$(grep -c '"time": ' "$WINDOWS/SF/WWW/history.json")"
check_contains "web page: the offset of Europe/Berlin" "$(TZ=Europe/Berlin date +%:z)\"" \
  "$(grep -o '"generated": "[^"]*"' "$WINDOWS/SF/WWW/stats.json")"
for board in "$NATIVE" "$WINDOWS"; do
  sed -i -E 's/T[0-9]{2}:[0-9]{2}:[0-9]{2}([+-][0-9]{2}:[0-9]{2})/Thh:mm:ss\1/g; s/ [0-9]{2}:[0-9]{2} ([+-][0-9]{4})/ hh:mm \1/g' \
    "$board/SF/WWW/"*
done
compare_directory "web page" SF/WWW
compare_directory "web page" SF/BULLETIN
two_boards web_file
printf 'a file\r\n' | tee "$NATIVE/SF/WWW" >"$WINDOWS/SF/WWW"
run_both "web page where a file stands" KORVAL korval --web 'C:\SF\WWW'
check "web page where a file stands: exit code 5" 5 "$EXIT_CODE"
check "web page where a file stands: eight bulletins" "$NAMES" "$(ls "$WINDOWS/SF/BULLETIN" | tr '\n' ' ' | sed 's/ $//')"
compare_directory "web page where a file stands" SF/BULLETIN

# The help screen.
two_boards help
run_both "help screen" KORVAL korval /H

# No console: the screen's rows as plain UTF-8 lines at the end, nothing on standard error.
two_boards to_file
run_to_file -C "$NATIVE/KORVAL" -e "KORVAL_DRIVE_C=$NATIVE" -e 'SFPATH=C:\SF' "${site[@]}" \
  "$E2E_DIR/native.out" "$E2E_DIR/native.err" -- "$KORVAL_BIN"
native_code=$EXIT_CODE
run_to_file -C "$WINDOWS/KORVAL" "${wine_env[@]}" -e "KORVAL_DRIVE_C=$(windows_path "$WINDOWS")" -e 'SFPATH=C:\SF' \
  "${site[@]}" "$E2E_DIR/windows.out" "$E2E_DIR/windows.err" -- "$WINE" "$KORVAL_EXE"
check "output in a file: exit code" "$native_code" "$EXIT_CODE"
check "output in a file: lines" "$(cat "$E2E_DIR/native.out")" "$(cat "$E2E_DIR/windows.out")"
check_no_escape "output in a file" "$E2E_DIR/windows.out"
check "output in a file: standard error" "" "$(cat "$E2E_DIR/windows.err")"
compare_directory "output in a file" SF/BULLETIN

# Failures: the same report, the same DOS error number as exit code, the old bulletins kept.
two_boards missing_log
put_previous
rm "$NATIVE/SF/LOGS/CALLERS.LOG" "$WINDOWS/SF/LOGS/CALLERS.LOG"
run_both "missing callers log" KORVAL korval
check "missing callers log: exit code 2" 2 "$EXIT_CODE"
check_previous_kept "missing callers log"

two_boards read_only
put_previous
chmod a-w "$NATIVE/SF/BULLETIN/MODEM.BBS" "$WINDOWS/SF/BULLETIN/MODEM.BBS"
run_both "read-only bulletin" KORVAL korval
check "read-only bulletin: exit code 5" 5 "$EXIT_CODE"
check_previous_kept "read-only bulletin"

two_boards no_drive
EXTRA_ENV=(-e 'SFPATH=Q:\SF')
run_both "unmapped drive" KORVAL korval
EXTRA_ENV=()
check "unmapped drive: exit code 15" 15 "$EXIT_CODE"
check "unmapped drive: report" 'I/O error 15 (invalid drive) changing to directory Q:\SF: set KORVAL_DRIVE_Q' "$(screen_row 1)"

two_boards no_directory
EXTRA_ENV=(-e 'SFPATH=C:\NOWHERE')
run_both "missing host directory" KORVAL korval
EXTRA_ENV=()
check "missing host directory: exit code 3" 3 "$EXIT_CODE"

# A settings file that cannot be opened and a bad command line: the same screens, and the DOS
# error of the failed open and 1 as exit codes, which the Task Scheduler records.
two_boards no_colours
rm "$NATIVE/KORVAL/STATCOL.CFG" "$WINDOWS/KORVAL/STATCOL.CFG"
run_both "missing STATCOL.CFG" KORVAL korval
check "missing STATCOL.CFG: exit code 2" 2 "$EXIT_CODE"
check "missing STATCOL.CFG: message" " ■ Sorry... STATCOL.CFG File Was Not Found" "$(screen_row 1)"
two_boards parameters
run_both "parameter error" KORVAL korval /A
check "parameter error: exit code 1" 1 "$EXIT_CODE"

# Ctrl-C while a large log is scanned: "^C" after the line number, 255, the old bulletins kept.
"$GENERATOR_BIN" "${LARGE_LOG_SIZE:-1G}" --seed 7 -o "$E2E_DIR/large.log"
interrupt_scan() {
  wait_for_text "Scanning Line Number" "$WINE_TIMEOUT" && send_keys C-c
}
two_boards break
put_previous
ln -f "$E2E_DIR/large.log" "$NATIVE/SF/LOGS/CALLERS.LOG"
ln -f "$E2E_DIR/large.log" "$WINDOWS/SF/LOGS/CALLERS.LOG"
start_in_terminal -C "$WINDOWS/KORVAL" "${wine_env[@]}" -e "KORVAL_DRIVE_C=$(windows_path "$WINDOWS")" \
  -e 'SFPATH=C:\SF' -- "$WINE" "$KORVAL_EXE"
interrupt_scan
wait_for_exit "$WINE_TIMEOUT"
check "Ctrl-C during the scan: exit code" 255 "$EXIT_CODE"
row=$(screen_row 7)
[[ "$row" =~ ^" ■ Please Hold... Scanning Line Number: "[0-9]*"^C"[0-9]*$ ]] || fail "Ctrl-C during the scan: row 7 is $row"
check "Ctrl-C during the scan: cursor below it, visible" "1 8 1" "$(cursor_state)"
check_previous_kept "Ctrl-C during the scan"
rm -f "$E2E_DIR/large.log"

# korcolor: keys step and accept the colours; the screen while choosing, at the end, and the saved
# STATCOL.CFG are the native program's.
prompt_suffix='  Press +/- To Change Color - Press "ENTER" When Correct'
choose_some() {
  wait_for_text "[EXTERIOR BOX]$prompt_suffix" "$WINE_TIMEOUT" || return
  send_keys -l '+'; send_keys Enter
  send_keys -l '++'; send_keys Enter
  send_keys -l -- '-'; send_keys Enter
  send_keys -l 'x= '; send_keys Up F5 PageDown; send_keys Enter
  send_keys -l -- '---'; send_keys Enter
  wait_for_text "[DATE]$prompt_suffix" "$WINE_TIMEOUT" || return
  CHOOSING_TEXT=$(screen_text)
  CHOOSING_COLOURS=$(cell_colours)
  CHOOSING_CURSOR=$(cursor_state)
  send_keys -l '+++++'; send_keys Enter
  send_keys Enter Enter
}
two_boards korcolor
KEYS=choose_some
start_in_terminal -C "$NATIVE/KORVAL" "${site[@]}" -- "$KORCOLOR_BIN"
choose_some
native_choosing=("$CHOOSING_TEXT" "$CHOOSING_COLOURS" "$CHOOSING_CURSOR")
wait_for_exit
native_code=$EXIT_CODE
native_end=("$(screen_text)" "$(cell_colours)" "$(cursor_state)")
start_in_terminal -C "$WINDOWS/KORVAL" "${wine_env[@]}" "${site[@]}" -- "$WINE" "$KORCOLOR_EXE"
choose_some
check "korcolor while choosing: screen text" "${native_choosing[0]}" "$CHOOSING_TEXT"
check "korcolor while choosing: screen colours" "${native_choosing[1]}" "$CHOOSING_COLOURS"
check "korcolor while choosing: cursor" "${native_choosing[2]}" "$CHOOSING_CURSOR"
wait_for_exit "$WINE_TIMEOUT"
check "korcolor: exit code" "$native_code" "$EXIT_CODE"
check "korcolor: exit code 0" 0 "$EXIT_CODE"
check "korcolor at the end: screen text" "${native_end[0]}" "$(screen_text)"
check "korcolor at the end: screen colours" "${native_end[1]}" "$(cell_colours)"
check "korcolor at the end: cursor" "${native_end[2]}" "$(cursor_state)"
check "korcolor: STATCOL.CFG" "$(od -c "$NATIVE/KORVAL/STATCOL.CFG")" "$(od -c "$WINDOWS/KORVAL/STATCOL.CFG")"
compare_directory "korcolor" KORVAL
KEYS=

# Ctrl-C in korcolor: 255, the old STATCOL.CFG kept, no temporary file, the same last screen.
break_korcolor() {
  wait_for_text "[EXTERIOR BOX]$prompt_suffix" "$WINE_TIMEOUT" || return
  send_keys -l '+'; send_keys Enter
  wait_for_text "[HEADER]$prompt_suffix" "$WINE_TIMEOUT" || return
  send_keys C-c
}
two_boards korcolor_break
KEYS=break_korcolor
run_both "korcolor Ctrl-C" KORVAL korcolor
KEYS=
check "korcolor Ctrl-C: exit code 255" 255 "$EXIT_CODE"
check "korcolor Ctrl-C: the old STATCOL.CFG" "$(od -c "$KORVAL_SOURCE_DIR/sample/drive_c/KORVAL/STATCOL.CFG")" \
  "$(od -c "$WINDOWS/KORVAL/STATCOL.CFG")"
compare_directory "korcolor Ctrl-C" KORVAL

# A second korcolor session in a directory that a first one holds: refused at once with the same
# report and exit code as on Linux, the first session's file untouched. The lock is a named mutex
# under Windows, so this is two wine processes meeting in it.
second_session() {
  local name=$1 board=$2
  shift 2
  start_in_terminal -C "$board/KORVAL" "${site[@]}" "$@"
  wait_for_text "[EXTERIOR BOX]$prompt_suffix" "$WINE_TIMEOUT"
}
two_boards second_session
second_session native "$NATIVE" -- "$KORCOLOR_BIN"
run_to_file -C "$NATIVE/KORVAL" "$E2E_DIR/second-native.out" "$E2E_DIR/second-native.err" -- "$KORCOLOR_BIN"
native_code=$EXIT_CODE
send_keys C-c
wait_for_exit
second_session windows "$WINDOWS" "${wine_env[@]}" -- "$WINE" "$KORCOLOR_EXE"
run_to_file -C "$WINDOWS/KORVAL" "${wine_env[@]}" "$E2E_DIR/second-windows.out" "$E2E_DIR/second-windows.err" \
  -- "$WINE" "$KORCOLOR_EXE"
check "second korcolor session: exit code" "$native_code" "$EXIT_CODE"
check "second korcolor session: exit code 32" 32 "$EXIT_CODE"
check "second korcolor session: its screen" "$(cat "$E2E_DIR/second-native.out")" "$(cat "$E2E_DIR/second-windows.out")"
check "second korcolor session: its report" "$(cat "$E2E_DIR/second-native.err")" "$(cat "$E2E_DIR/second-windows.err")"
send_keys C-c
wait_for_exit "$WINE_TIMEOUT"
check "first korcolor session: Ctrl-C after the second" 255 "$EXIT_CODE"
compare_directory "two korcolor sessions" KORVAL

# korval waits for a bulletin directory that a korcolor session holds, and Ctrl-C ends the wait:
# 255, the old bulletins kept, the same screen as the native program's in the same place.
wait_then_break() {
  local board=$1 korcolor_command=$2 korval_command=$3
  shift 3
  start_in_terminal -C "$board/SF/BULLETIN" "$@" -- $korcolor_command
  wait_for_text "[EXTERIOR BOX]$prompt_suffix" "$WINE_TIMEOUT"
  local holder=$E2E_TARGET holder_exit=$E2E_EXIT_FILE
  start_in_terminal -C "$board/KORVAL" "$@" -e "KORVAL_DRIVE_C=$KORVAL_DRIVE" -e 'SFPATH=C:\SF' "${site[@]}" \
    -- $korval_command
  wait_for_text "Callers Log Statistics Bulletin Generator" "$WINE_TIMEOUT"
  send_keys C-c
  wait_for_exit "$WINE_TIMEOUT"
  WAITER_CODE=$EXIT_CODE
  WAITER_SCREEN=$(screen_text)
  WAITER_COLOURS=$(cell_colours)
  WAITER_CURSOR=$(cursor_state)
  E2E_TARGET=$holder
  E2E_EXIT_FILE=$holder_exit
  send_keys C-c
  wait_for_exit "$WINE_TIMEOUT"
}
two_boards lock_wait
put_previous
KORVAL_DRIVE=$NATIVE wait_then_break "$NATIVE" "$KORCOLOR_BIN" "$KORVAL_BIN"
native_waiter=("$WAITER_CODE" "$WAITER_SCREEN" "$WAITER_COLOURS" "$WAITER_CURSOR")
KORVAL_DRIVE=$(windows_path "$WINDOWS") wait_then_break "$WINDOWS" "$WINE $KORCOLOR_EXE" "$WINE $KORVAL_EXE" \
  "${wine_env[@]}"
check "korval waiting for the lock, Ctrl-C: exit code" "${native_waiter[0]}" "$WAITER_CODE"
check "korval waiting for the lock, Ctrl-C: exit code 255" 255 "$WAITER_CODE"
check "korval waiting for the lock, Ctrl-C: screen text" "${native_waiter[1]}" "$WAITER_SCREEN"
check "korval waiting for the lock, Ctrl-C: screen colours" "${native_waiter[2]}" "$WAITER_COLOURS"
check "korval waiting for the lock, Ctrl-C: cursor" "${native_waiter[3]}" "$WAITER_CURSOR"
check_previous_kept "korval waiting for the lock"

e2e_finish
