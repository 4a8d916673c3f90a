#!/usr/bin/env bash
# korcolor in a real terminal (tmux, 80x25): saving the colours, the preview's colours while
# choosing, Ctrl-C leaving the previous STATCOL.CFG and the terminal as they were, and Ctrl-Z
# giving the terminal back to the shell until fg.
source "$(dirname "$0")/lib.sh"

: "${KORCOLOR_BIN:?KORCOLOR_BIN must name the korcolor program}"
KORCOLOR_BIN=$(realpath "$KORCOLOR_BIN")

prompt_suffix='  Press +/- To Change Color - Press "ENTER" When Correct'
previous='4\r\n9\r\n11\r\n14\r\n10\r\n13\r\n3\r\n12\r\n'

# Runs korcolor in a terminal in directory $1, noting the terminal settings before and after.
start_korcolor() {
  local work=$1
  mkdir -p "$work"
  start_in_terminal -C "$work" -e "KORVAL_SITENAME=Night Owl BBS" -e "KORCOLOR_BIN=$KORCOLOR_BIN" -- \
    bash -c 'trap : INT; stty -g > ../stty.before; "$KORCOLOR_BIN"; code=$?; stty -g > ../stty.after; exit $code'
  wait_for_text "[EXTERIOR BOX]$prompt_suffix"
}

check_colour_file() {
  local name=$1 path=$2 expected=$3
  check "$name: STATCOL.CFG" "$(printf "$expected" | od -c)" "$(od -c "$path" 2>&1)"
}

check_no_temporary_file() {
  check "$1: files left" "STATCOL.CFG" "$(ls -A "$2")"
}

# Eight Enters save white for every role.
work="$E2E_DIR/eight"
start_korcolor "$work"
for _ in 1 2 3 4 5 6 7 8; do send_keys Enter; done
wait_for_exit
check "eight Enters: exit code" 0 "$EXIT_CODE"
check_colour_file "eight Enters" "$work/STATCOL.CFG" '15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n'
check_no_temporary_file "eight Enters" "$work"
check "eight Enters: prompt row at the end" "" "$(screen_row 22 | sed 's/ *$//')"
check "eight Enters: cursor at the end" "1 22 1" "$(cursor_state)"

# A mixed sequence: plus, minus, their wraps, ignored keys and escape sequences, the keypad.
work="$E2E_DIR/mixed"
start_korcolor "$work"
send_keys -l '+'; send_keys Enter                      # 1
send_keys -l '++'; send_keys Enter                     # 2
send_keys -l '-'; send_keys Enter                      # 1: 0 - 1 is above 15
send_keys -l -- '--'; send_keys Enter                  # 15
send_keys -l -- '---'; send_keys Enter                 # 14
send_keys -l 'x= '; send_keys Up F5 PageDown; send_keys Enter  # 15: nothing counted
send_keys KP+ KP+ KP+; send_keys Enter                 # 3 from the keypad
send_keys -l '+++++'; send_keys KP-; send_keys Enter   # 4
wait_for_exit
check "mixed sequence: exit code" 0 "$EXIT_CODE"
check_colour_file "mixed sequence" "$work/STATCOL.CFG" '1\r\n2\r\n1\r\n15\r\n14\r\n15\r\n3\r\n4\r\n'
check_no_temporary_file "mixed sequence" "$work"

# While choosing, accepted roles show in their colours and later roles in white; Ctrl-C after
# three roles leaves the previous STATCOL.CFG, exit code 255 and the terminal as it was.
work="$E2E_DIR/break"
mkdir -p "$work"
printf "$previous" > "$work/STATCOL.CFG"
start_korcolor "$work"
send_keys -l '+'; send_keys Enter                      # exterior box: blue
send_keys -l '++'; send_keys Enter                     # header: green
wait_for_text "[INTERIOR BOXS]$prompt_suffix"
check "preview: frame" '^[[34m' "$(colour_before 1 '╒')"
check "preview: outer edge" '^[[34m' "$(colour_before 8 '│')"
check "preview: title" '^[[32m' "$(colour_before 2 '-■ MODEM')"
check "preview: program name" '^[[94m' "$(colour_before 2 'KORVAL v2.5')"
check "preview: inner box, not yet chosen" '^[[97m' "$(colour_before 4 '┌')"
check "preview: caption" '^[[97m' "$(colour_before 5 'BBS STATISTICS FOR:')"
check "preview: site name" '^[[97m' "$(colour_before 5 'Night Owl BBS')"
check "preview: label" '^[[97m' "$(colour_before 8 'Total Calls:')"
check "preview: footer" '^[[90m' "$(colour_before 20 'KORCOLOR colour set-up')"
send_keys Enter                                        # interior boxes: white
wait_for_text "[BBS TITLE]$prompt_suffix"
send_keys C-c
wait_for_exit
check "Ctrl-C: exit code" 255 "$EXIT_CODE"
check_colour_file "Ctrl-C" "$work/STATCOL.CFG" "$previous"
check_no_temporary_file "Ctrl-C" "$work"
check "Ctrl-C: prompt row" "[BBS TITLE]$prompt_suffix" "$(screen_row 22 | sed 's/ *$//')"
check "Ctrl-C: a line of its own" "^C" "$(screen_row 23 | sed 's/ *$//')"
check "Ctrl-C: cursor visible below it" "1 24 1" "$(cursor_state)"
check "Ctrl-C: terminal settings" "$(cat "$E2E_DIR/stty.before")" "$(cat "$E2E_DIR/stty.after")"

# Ctrl-Z while korcolor waits for a key: the shell gets the terminal as it was (its typed line
# echoed, the settings of before), fg brings the preview back whole, and eight Enters save.
work="$E2E_DIR/suspend"
mkdir -p "$work"
start_shell -C "$work" -e "KORVAL_SITENAME=Night Owl BBS" -e "KORCOLOR_BIN=$KORCOLOR_BIN"
send_keys -l 'stty -g > stty.before; "$KORCOLOR_BIN"'; send_keys Enter
wait_for_text "[EXTERIOR BOX]$prompt_suffix"
preview=$(screen_colours)
preview_cursor=$(cursor_state)
send_keys C-z
wait_for_text "$E2E_PROMPT"
typed='stty -g > stty.stopped; echo "typed $((6 * 7))"'
send_keys -l "$typed"; send_keys Enter
wait_for_text "typed 42"
check_contains "stopped: the typed line is echoed" "$E2E_PROMPT $typed" "$(screen_text)"
check "stopped: terminal settings" "$(cat "$work/stty.before")" "$(cat "$work/stty.stopped" 2>&1)"
check "stopped: cursor visible" 1 "$(cursor_state | cut -d' ' -f3)"
send_keys -l 'fg'; send_keys Enter
shows_preview() { [ "$(screen_colours)" == "$preview" ] && [ "$(cursor_state)" == "$preview_cursor" ]; }
if ! wait_for shows_preview; then
  fail "fg: the preview was not drawn again as it was"
  diff -u --label before --label after <(printf '%s\n' "$preview" | cat -v) <(screen_colours | cat -v) >&2
fi
for _ in 1 2 3 4 5 6 7 8; do send_keys Enter; done
wait_for_text "$E2E_PROMPT"
send_keys -l 'code=$?; stty -g > stty.after; echo "korcolor ended: $code"'; send_keys Enter
wait_for_text "korcolor ended: 0"
check_colour_file "after fg" "$work/STATCOL.CFG" '15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n15\r\n'
check "after fg: terminal settings at the end" "$(cat "$work/stty.before")" "$(cat "$work/stty.after")"

# With no terminal no key can come: the run breaks off, and the output holds no escape byte.
work="$E2E_DIR/plain"
mkdir -p "$work"
printf "$previous" > "$work/STATCOL.CFG"
run_to_file -C "$work" "$E2E_DIR/plain.out" "$E2E_DIR/plain.err" -- "$KORCOLOR_BIN"
check "no terminal: exit code" 255 "$EXIT_CODE"
check_no_escape "no terminal" "$E2E_DIR/plain.out"
check_contains "no terminal: prompt" "[EXTERIOR BOX]$prompt_suffix" "$(cat "$E2E_DIR/plain.out")"
check_colour_file "no terminal" "$work/STATCOL.CFG" "$previous"
check_no_temporary_file "no terminal" "$work"

# STATCOL.CFG that cannot be created (a directory holds the name): the one-line report, its DOS
# error as exit code, and no preview drawn.
work="$E2E_DIR/blocked"
mkdir -p "$work/STATCOL.CFG"
start_in_terminal -C "$work" -- "$KORCOLOR_BIN"
wait_for_exit
check "blocked: exit code" 5 "$EXIT_CODE"
check "blocked: report" "I/O error 5 (access denied) creating STATCOL.CFG" "$(screen_row 1 | sed 's/ *$//')"
check "blocked: nothing drawn" "" "$(screen_text | sed -n '2,25p' | tr -d ' \n')"

# --help says before a first try what the selection does not show: the old colours are not read.
code=0
help=$("$KORCOLOR_BIN" --help) || code=$?
check "--help: exit code" 0 "$code"
check_contains "--help: every element starts at white" \
  "Every element starts at white (15), whatever STATCOL.CFG holds" "$(tr '\n' ' ' <<<"$help")"
check_contains "--help: the first step gives 1" "the first of either gives 1, blue" "$(tr '\n' ' ' <<<"$help")"
check "--help: no line of 80 columns or more" "" "$(awk 'length($0) >= 80' <<<"$help")"

e2e_finish
