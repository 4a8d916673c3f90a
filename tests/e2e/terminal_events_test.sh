#!/bin/bash
# What the terminal itself does to a run: output held with Ctrl-S when a signal comes, the quit key
# under a shell that repairs nothing, a window that shrinks and grows back, a window too short for
# the screen, a report longer than a row, and a transcript that cannot be written. Each time from a
# signal or key to the end of the run is printed.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${KORCOLOR_BIN:?}"

PREVIOUS_COLOURS=$'4\r\n9\r\n11\r\n14\r\n10\r\n13\r\n3\r\n12\r\n'

# A korcolor working directory with a previous STATCOL.CFG; sets WORK.
new_work() {
  WORK="$E2E_DIR/$1"
  mkdir -p "$WORK"
  printf '%s' "$PREVIOUS_COLOURS" >"$WORK/STATCOL.CFG"
}

check_colours_kept() {
  check "$1: STATCOL.CFG" "${PREVIOUS_COLOURS}x" "$(cat "$WORK/STATCOL.CFG"; printf x)"
  check "$1: files" "STATCOL.CFG" "$(ls -A "$WORK")"
}

pane_size() { tmx display -p -t "$E2E_TARGET" '#{pane_width}x#{pane_height}'; }
resize_to() {
  tmx resize-window -t "$E2E_TARGET" -x "$1" -y "$2"
  wait_for -t 10 pane_is "$1x$2" ||
    fail "the window never became $1x$2"
}
pane_is() { [ "$(pane_size)" == "$1" ]; }

# --- Ctrl-S, then SIGTERM: the frame that waits gives way, and the terminal is let go. ---
copy_sample_bbs held
rm -f "$BBS/SF/LOGS/CALLERS.LOG"
ln -s /dev/zero "$BBS/SF/LOGS/CALLERS.LOG"
start_kept -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\SF' -- "$E2E_DIR/held_korval" "$KORVAL_BIN"
wait_for_text "Scanning Line Number: 1"
send_keys C-s
# Reading /dev/zero keeps korval busy: asleep, it waits for the held output.
asleep() { [ "$(awk '{print $3}' "/proc/$(cat "$KEPT.pid")/stat" 2>/dev/null)" == S ]; }
wait_for -t 10 asleep || fail "korval, Ctrl-S: never waited for the held output"
held_row=$(screen_row 7)
if signal_kept "korval, Ctrl-S then SIGTERM" TERM 143; then
  check "korval, Ctrl-S then SIGTERM: temporary files" "" "$(find "$BBS" -name '~KV?????.TMP')"
fi
echo "korval held at: $held_row"

new_work held_korcolor
start_kept -C "$WORK" -- "$E2E_DIR/held_korcolor" "$KORCOLOR_BIN"
wait_for_text "[EXTERIOR BOX]"
send_keys C-s
# The next frame waits for the held output.
send_keys +
if signal_kept "korcolor, Ctrl-S then SIGTERM" TERM 143; then
  check_colours_kept "korcolor, Ctrl-S then SIGTERM"
fi

# --- Ctrl-\ under dash, which puts back no terminal setting of its own. ---
quit_under_dash() {
  local what=$1 directory=$2 wait_text=$3 command=$4 line pressed ended
  shift 4
  start_shell -C "$directory" "$@"
  send_keys "stty -g >$E2E_DIR/dash.before; $command; echo code=\$? end=\$(date +%s%N); stty -g >$E2E_DIR/dash.after" Enter
  wait_for_text "$wait_text" || return 1
  pressed=$(date +%s%N)
  send_keys 'C-\'
  wait_for_text "code=" 10 || return 1
  line=$(screen_text | grep -o 'code=[0-9]* end=[0-9]*' | tail -1)
  ended=${line##*end=}
  check "$what: exit code" "code=131" "${line%% *}"
  check_time "$what (from the key)" $(((ended - pressed) / 1000000))
  wait_for -t 10 test -s "$E2E_DIR/dash.after"
  check "$what: terminal settings" "$(cat "$E2E_DIR/dash.before")" "$(cat "$E2E_DIR/dash.after")"
  check "$what: cursor visible" 1 "$(cursor_state | cut -d' ' -f3)"
  rm -f "$E2E_DIR/dash.before" "$E2E_DIR/dash.after"
}

copy_sample_bbs quit
rm -f "$BBS/SF/LOGS/CALLERS.LOG"
ln -s /dev/zero "$BBS/SF/LOGS/CALLERS.LOG"
quit_under_dash "korval, Ctrl-\\ under dash" "$BBS/KORVAL" "Scanning Line Number: 1" "$KORVAL_BIN" \
  -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\SF'
check "korval, Ctrl-\\ under dash: temporary files" "" "$(find "$BBS" -name '~KV?????.TMP')"

new_work quit_korcolor
quit_under_dash "korcolor, Ctrl-\\ under dash" "$WORK" "[EXTERIOR BOX]" "$KORCOLOR_BIN"
check_colours_kept "korcolor, Ctrl-\\ under dash"

# --- Resize 80x25 -> 40x10 -> 80x25 during a run on a log pipe. ---
# Two runs on pipes fed alike; one window shrinks and grows back meanwhile. Opened for reading and
# writing, a pipe never blocks this script.
copy_sample_bbs still
STILL_BBS=$BBS
copy_sample_bbs resized
RESIZED_BBS=$BBS
for bbs in "$STILL_BBS" "$RESIZED_BBS"; do
  rm -f "$bbs/SF/LOGS/CALLERS.LOG"
  mkfifo "$bbs/SF/LOGS/CALLERS.LOG"
done
exec 3<>"$STILL_BBS/SF/LOGS/CALLERS.LOG" 4<>"$RESIZED_BBS/SF/LOGS/CALLERS.LOG"
log_lines() { for ((i = 0; i < $1; i++)); do printf 'Caller %d, 14400 BPS, node 2, ANSI logon\r\n' "$i"; done; }
start_in_terminal -C "$STILL_BBS/KORVAL" -e "KORVAL_DRIVE_C=$STILL_BBS" -e 'SFPATH=C:\SF' -- "$KORVAL_BIN"
STILL=$E2E_TARGET
STILL_EXIT=$E2E_EXIT_FILE
RECORD="$E2E_DIR/resized.bytes"
start_in_terminal -o "$RECORD" -C "$RESIZED_BBS/KORVAL" -e "KORVAL_DRIVE_C=$RESIZED_BBS" -e 'SFPATH=C:\SF' -- \
  "$KORVAL_BIN"
RESIZED=$E2E_TARGET
# Whole frames drawn so far: each clears the screen first.
clears_at_least() { [ "$(grep -o $'\e\[2J' "$RECORD" 2>/dev/null | wc -l)" -ge "$1" ]; }
# Three more lines into both logs; once both runs show line $1, sets still to the undisturbed run's
# screen and leaves E2E_TARGET on the resized one.
feed_both() {
  log_lines 3 >&3
  log_lines 3 >&4
  wait_for_text "Scanning Line Number: $1"
  E2E_TARGET=$STILL
  wait_for_text "Scanning Line Number: $1"
  still=$(screen_colours)
  E2E_TARGET=$RESIZED
}
feed_both 3
# While the log waits, the whole frame is drawn at the new size (the figure is beyond column 40).
resize_to 40 10
wait_for -t 10 clears_at_least 2 || fail "korval at 40x10: no whole frame after the resize"
check "korval at 40x10: the banner's top left" "╒═══════════════════════════════════════" "$(screen_row 1)"
check "korval at 40x10: the progress row's start" " ■ Please Hold... Scanning Line Number:" "$(screen_row 7)"
resize_to 80 25
wait_for -t 10 clears_at_least 3 || fail "korval at 80x25 again: no whole frame after the resize"
wait_for_text "Scanning Line Number: 3"
check "korval grown back to 80x25: the screen of an undisturbed run" "$still" "$(screen_colours)"
feed_both 6
check "korval grown back, three lines on: the screen of an undisturbed run" "$still" "$(screen_colours)"
exec 3>&- 4>&-
wait_for_exit
check "korval after the resizes: exit code" 0 "$EXIT_CODE"
E2E_TARGET=$STILL
E2E_EXIT_FILE=$STILL_EXIT
wait_for_exit
still=$(screen_text)
E2E_TARGET=$RESIZED
check "korval after the resizes: the last screen" "$still" "$(screen_text)"

# --- Resize during korcolor: the size notice, then the screen of an undisturbed session. ---
new_work korcolor_still
start_in_terminal -C "$WORK" -- "$KORCOLOR_BIN"
wait_for_text "[EXTERIOR BOX]"
still=$(screen_colours)
send_keys C-c
wait_for_exit
new_work korcolor_resized
start_in_terminal -C "$WORK" -- "$KORCOLOR_BIN"
wait_for_text "[EXTERIOR BOX]"
resize_to 40 10
wait_for_text "Window Is 40x10, KORCOLOR Needs 80x25"
check "korcolor at 40x10: the notice on the top row" "Window Is 40x10, KORCOLOR Needs 80x25" "$(screen_row 1)"
resize_to 80 25
notice_gone() { [[ "$(screen_text)" != *"KORCOLOR Needs"* ]]; }
wait_for -t 10 notice_gone || fail "korcolor at 80x25: the notice stayed"
wait_for_text "[EXTERIOR BOX]"
check "korcolor grown back to 80x25: the screen of an undisturbed session" "$still" "$(screen_colours)"
send_keys C-c
wait_for_exit
check "korcolor after the resizes: exit code" 255 "$EXIT_CODE"
check_colours_kept "korcolor after the resizes"

# --- A window too short for the screen: the shell's next line comes below the last notice. ---
for size in 40x10 80x11; do
  copy_sample_bbs "short_$size"
  go="$E2E_DIR/go_$size"
  start_in_terminal -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\SF' -- bash -c \
    'while [ ! -e "$0" ]; do sleep 0.02; done; "$1"; echo NEXT-LINE' "$go" "$KORVAL_BIN"
  resize_to "${size%x*}" "${size#*x}"
  touch "$go"
  wait_for_exit
  check "korval in $size: exit code" 0 "$EXIT_CODE"
  screen=$(screen_text)
  notice_row=$(printf '%s\n' "$screen" | grep -n 'Creating ANSI' | tail -1 | cut -d: -f1)
  next_row=$(printf '%s\n' "$screen" | grep -n 'NEXT-LINE' | cut -d: -f1)
  if [ -z "$notice_row" ] || [ -z "$next_row" ] || [ "$next_row" -le "$notice_row" ]; then
    fail "korval in $size: the next line (row ${next_row:-none}) is not below the last notice (row ${notice_row:-none})"
    show_screen
  fi
  check "korval in $size: the next line stands alone" "NEXT-LINE" "$(screen_row "$next_row")"
done

# --- A report longer than a row: its start on the screen, the whole on standard error. ---
copy_sample_bbs long_path
long_path="/$(printf 'x%.0s' $(seq 3000))"
start_in_terminal -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e "SFPATH=$long_path" -- bash -c \
  '"$0" 2>"$1"' "$KORVAL_BIN" "$E2E_DIR/long_path.err"
wait_for_exit
check "3,000-character SFPATH: exit code" 3 "$EXIT_CODE"
check_contains "3,000-character SFPATH: error and operation on the screen" \
  "I/O error 3 (path not found) changing to directory /...xxxxxxxxxxxxxxxxxxxxxxxx" "$(screen_text)"
check "3,000-character SFPATH: the whole report on standard error" \
  "I/O error 3 (path not found) changing to directory $long_path" "$(cat "$E2E_DIR/long_path.err")"

# --- A transcript that cannot be written: one line on standard error, the run as without it. ---
copy_sample_bbs reference
REFERENCE=$BBS
(cd "$REFERENCE/KORVAL" && KORVAL_DRIVE_C=$REFERENCE SFPATH='C:\SF' "$KORVAL_BIN" >/dev/null 2>&1)
copy_sample_bbs full_output
code=0
(cd "$BBS/KORVAL" && KORVAL_DRIVE_C=$BBS SFPATH='C:\SF' "$KORVAL_BIN" >/dev/full 2>"$E2E_DIR/full.err") || code=$?
check "korval >/dev/full: exit code" 0 "$code"
check "korval >/dev/full: standard error" "I/O error 101 (disk write error) writing standard output" "$(cat "$E2E_DIR/full.err")"
check "korval >/dev/full: bulletins" "" "$(diff -r "$REFERENCE/SF/BULLETIN" "$BBS/SF/BULLETIN")"

e2e_finish
