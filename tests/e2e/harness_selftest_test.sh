#!/bin/bash
# The end-to-end library on small shell commands: screen text, colours, cursor, keys, exit codes.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

mkdir -p "$E2E_DIR/work dir"

# Colours, cursor moves, a hidden cursor, an environment variable and a directory.
start_in_terminal -C "$E2E_DIR/work dir" -e GREETING="hello there" -- bash -c '
  printf "\033[H\033[2J\033[31mred\033[0m plain\033[5;10H%s in %s\033[?25l" "$GREETING" "${PWD##*/}"
  exit 3'
wait_for_exit
check "exit code" 3 "$EXIT_CODE"
check "row 1" "red plain" "$(screen_row 1)"
check "row 5" "         hello there in work dir" "$(screen_row 5)"
check "rows 2 to 4 blank" "" "$(screen_text | sed -n 2,4p | tr -d '\n')"
check "screen height" 25 "$(screen_text | wc -l)"
check_contains "colour of row 1" $'\e[31mred\e[39m plain' "$(screen_colours | sed -n 1p)"
check "cursor after the text, hidden" "33 5 0" "$(cursor_state)"

# Keys reach the command; the cursor stays visible when nothing hides it.
start_in_terminal -- bash -c 'read -r line; printf "got [%s]" "$line"; exit 0'
send_keys "abc def" Enter
wait_for_exit
check "exit code after keys" 0 "$EXIT_CODE"
check "echoed line" "abc def" "$(screen_row 1)"
check "line read" "got [abc def]" "$(screen_row 2)"
check "visible cursor" "14 2 1" "$(cursor_state)"

# An interrupt ends the command and the exit code is still recorded.
start_in_terminal -- bash -c 'printf "waiting"; exec sleep 600'
wait_for_text "waiting"
send_keys C-c
wait_for_exit
check "exit code after an interrupt" 130 "$EXIT_CODE"

# A command that cannot start in a missing directory.
start_in_terminal -C "$E2E_DIR/missing" -- true
wait_for_exit
check "exit code for a missing directory" 126 "$EXIT_CODE"

# The bytes a command sends the terminal, recorded from its first to its last (the terminal
# turns a line feed into CR LF).
start_in_terminal -o "$E2E_DIR/sent" -- bash -c 'printf "a\033[1mb\n"; printf "\a"'
wait_for_exit
check "recorded bytes" "$(printf 'a\033[1mb\r\n\a' | od -c)" "$(terminal_output "$E2E_DIR/sent" | od -c)"

# Waiting with a condition.
touch "$E2E_DIR/later"
wait_for -t 5 test -e "$E2E_DIR/later" || fail "wait_for missed an existing file"

# Runs without a terminal.
run_to_file -C "$E2E_DIR/work dir" -e WORD=plain "$E2E_DIR/out" "$E2E_DIR/err" -- \
  bash -c 'printf "%s\n" "$WORD" "${PWD##*/}"; printf "oops\n" >&2; exit 4'
check "exit code to a file" 4 "$EXIT_CODE"
check_file "output file" <(printf 'plain\nwork dir\n') "$(cat "$E2E_DIR/out")"
check "error file" "oops" "$(cat "$E2E_DIR/err")"
check_no_escape "output file" "$E2E_DIR/out"

# The helpers themselves fail where they should, and say what differed.
printf 'a\033[1mb\n' >"$E2E_DIR/escaped"
report=$( (check_no_escape "escaped file" "$E2E_DIR/escaped") 2>&1) && fail "check_no_escape passed an escape byte"
check_contains "escape report" "holds an escape byte" "$report"
report=$( (check "a value" "one" "two") 2>&1) && fail "check passed different values"
check_contains "check report names the check" "FAIL: a value" "$report"
check_contains "check report shows the expected value" "-one" "$report"
check_contains "check report shows the actual value" "+two" "$report"
report=$( (check_contains "a text" "needle" "hay") 2>&1) && fail "check_contains passed a missing text"
check_contains "check_contains report" "missing needle" "$report"
start_in_terminal -- bash -c 'printf "something else"; exec sleep 600'
report=$( (wait_for_text "never shown" 1) 2>&1) && fail "wait_for_text found a text never shown"
check_contains "wait_for_text report" "never showed" "$report"
check_contains "wait_for_text report shows the screen" "|something else" "$report"
report=$( (wait_for_exit 1) 2>&1) && fail "wait_for_exit saw a command end that still runs"
check_contains "wait_for_exit report" "did not end" "$report"

e2e_finish
