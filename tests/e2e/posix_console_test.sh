#!/bin/bash
# The POSIX console in a real terminal and with its output in a file: frames, colours, cursor,
# the way out after an interrupt or a termination request, a suspend and fg, and the plain lines
# of a file run.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
probe=${CONSOLE_PROBE_BIN:?CONSOLE_PROBE_BIN names the console probe}

progress_row=" ■ Please Hold... Scanning Line Number: 5000"
total_row=" ■ There Were 420000 Calculations Made!"

# A keeper around the probe: reports whether the terminal settings came back unchanged.
keeping_settings() {
  printf '%q ' bash -c 'before=$(stty -g); "$@"; code=$?; [ "$(stty -g)" == "$before" ] && printf "SETTINGS KEPT"; exit $code' keeper "$@"
}

start_in_terminal -- bash -c "$(keeping_settings "$probe" draw)"
wait_for_exit
check "draw: exit code" 0 "$EXIT_CODE"
check "draw: rows" "$(printf '\n\n\n\n\n\n%s\n%s\n\n\n\nSETTINGS KEPT' "$progress_row" "$total_row")" \
  "$(screen_text | sed -n 1,12p)"
check_contains "draw: progress colours" $' \e[96m■ Please Hold... Scanning Line Number: \e[97m5000' \
  "$(screen_colours | sed -n 7p)"
check_contains "draw: total colour" $' \e[95m■ There Were' "$(screen_colours | sed -n 8p)"
check "draw: cursor visible after the last text" "14 12 1" "$(cursor_state)"

start_in_terminal -e LC_ALL=C -- "$probe" draw
wait_for_exit
check "ASCII locale: stand-ins" " * Please Hold... Scanning Line Number: 5000" "$(screen_row 7)"

start_in_terminal -- bash -c "$(keeping_settings "$probe" count)"
wait_for_text "Counting"
check "count: cursor hidden while running" 0 "$(cursor_state | cut -d' ' -f3)"
send_keys C-c
wait_for_exit
check "interrupt: exit code" 255 "$EXIT_CODE"
check_contains "interrupt: ^C at the cursor" "^C" "$(screen_row 1)"
check "interrupt: terminal restored" "SETTINGS KEPT" "$(screen_row 2)"
check "interrupt: cursor shown again" 1 "$(cursor_state | cut -d' ' -f3)"

start_in_terminal -- "$probe" count
wait_for_text "Counting"
pid=$(screen_row 1 | sed -n 's/^Counting, process \([0-9]*\):.*/\1/p')
kill -TERM "$pid"
wait_for_exit
check "termination: exit code" 143 "$EXIT_CODE"
[[ "$(screen_text)" == *"^C"* ]] && fail "termination wrote ^C"
check "termination: cursor shown again" 1 "$(cursor_state | cut -d' ' -f3)"

# Ctrl-Z during a run that hides the cursor: the shell gets the cursor shown and the settings of
# before; fg draws the screen anew with the cursor hidden again, and the run goes on.
mkdir -p "$E2E_DIR/suspend"
start_shell -C "$E2E_DIR/suspend" -e "PROBE=$probe"
send_keys -l 'stty -g > stty.before; "$PROBE" count'; send_keys Enter
wait_for_text "Counting"
cursor_hidden() { [ "$(cursor_state | cut -d' ' -f3)" == 0 ]; }
wait_for cursor_hidden || fail "count: cursor never hidden"
send_keys C-z
wait_for_text "$E2E_PROMPT"
send_keys -l 'stty -g > stty.stopped'; send_keys Enter
wait_for test -s "$E2E_DIR/suspend/stty.stopped" || fail "stty never ran in the shell"
check "stopped: terminal settings" "$(cat "$E2E_DIR/suspend/stty.before")" "$(cat "$E2E_DIR/suspend/stty.stopped")"
check "stopped: cursor shown" 1 "$(cursor_state | cut -d' ' -f3)"
send_keys -l 'fg'; send_keys Enter
drawn_anew() {
  cursor_hidden && [[ "$(screen_row 1)" == "Counting, process "* && "$(screen_row 1)" != *Stopped* ]] &&
    [ -z "$(screen_text | sed -n '2,25p' | tr -d ' \n')" ]
}
if ! wait_for drawn_anew; then
  fail "fg: the screen was not drawn anew with the cursor hidden"
  show_screen
fi
count_now() { screen_row 1 | sed -n 's/^Counting, process [0-9]*: *\([0-9]*\).*/\1/p'; }
counted=$(count_now)
count_moved() { [ "$(count_now)" != "$counted" ]; }
wait_for count_moved || fail "fg: the count did not go on from $counted"
send_keys C-c
wait_for_text "$E2E_PROMPT"
send_keys -l 'code=$?; stty -g > stty.after; echo "probe ended: $code"'; send_keys Enter
wait_for_text "probe ended: 255"
check "after fg: terminal settings at the end" "$(cat "$E2E_DIR/suspend/stty.before")" \
  "$(cat "$E2E_DIR/suspend/stty.after")"
check "after fg: cursor shown at the end" 1 "$(cursor_state | cut -d' ' -f3)"

start_in_terminal -- "$probe" tone
wait_for_exit
check "tone: message stays" " ■ Sorry... KORVAL.CFG Was Not Found" "$(screen_row 1)"

run_to_file "$E2E_DIR/draw.out" "$E2E_DIR/draw.err" -- "$probe" draw
check "file: exit code" 0 "$EXIT_CODE"
check_no_escape "file" "$E2E_DIR/draw.out"
check "file: plain lines" "$(printf '\n\n\n\n\n\n%s\n%s' "$progress_row" "$total_row")" "$(cat "$E2E_DIR/draw.out")"
check "file: nothing on standard error" "" "$(cat "$E2E_DIR/draw.err")"

run_to_file "$E2E_DIR/report.out" "$E2E_DIR/report.err" -- "$probe" report
report="I/O error 5 (access denied) creating C:\\BBS\\GEN\\MODEM.BBS"
check "report: exit code" 5 "$EXIT_CODE"
check_no_escape "report" "$E2E_DIR/report.out"
check "report: screen lines" "$(printf 'Writing\n%s' "$report")" "$(cat "$E2E_DIR/report.out")"
check "report: standard error" "$report" "$(cat "$E2E_DIR/report.err")"

e2e_finish
