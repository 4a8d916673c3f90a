#!/bin/bash
# The Linux conventions of korval: --version prints the name and version, --help a usage text on
# standard output, and both touch nothing; /H is the DOS help screen, its 16 rows and no more.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}"

# --version in an empty directory with no configuration: one line, nothing read or written.
mkdir -p "$E2E_DIR/empty"
run_to_file -C "$E2E_DIR/empty" -e SFPATH="$E2E_DIR/nowhere" "$E2E_DIR/version.out" "$E2E_DIR/version.err" -- \
  "$KORVAL_BIN" --version
check "--version: exit code" 0 "$EXIT_CODE"
check "--version: output" "$(printf 'korval 2.6.0\n' | od -c)" "$(od -c "$E2E_DIR/version.out")"
check "--version: nothing on standard error" "" "$(cat "$E2E_DIR/version.err")"
check "--version: the directory stays empty" "" "$(ls -A "$E2E_DIR/empty")"

# On a terminal: the line where the cursor was, no screen drawn, no colour, the cursor kept.
start_in_terminal -C "$E2E_DIR/empty" -o "$E2E_DIR/version.sent" -- "$KORVAL_BIN" --version
wait_for_exit
check "--version on a terminal: exit code" 0 "$EXIT_CODE"
check "--version on a terminal: bytes sent" "$(printf 'korval 2.6.0\r\n' | od -c)" \
  "$(terminal_output "$E2E_DIR/version.sent" | od -c)"
check "--version on a terminal: the directory stays empty" "" "$(ls -A "$E2E_DIR/empty")"

# /H: the DOS help screen, 16 rows and nothing below them, in an empty directory too.
start_in_terminal -C "$E2E_DIR/empty" -- "$KORVAL_BIN" /H
wait_for_exit
check "/H: exit code" 0 "$EXIT_CODE"
check "/H: row 1" " KORVAL v2.6 - Command Line Help" "$(screen_row 1)"
check "/H: row 16" "                                   Preset Config File!" "$(screen_row 16)"
check "/H: nothing below row 16" "" "$(screen_text | sed -n '17,$p' | tr -d ' \n')"
check "/H: the directory stays empty" "" "$(ls -A "$E2E_DIR/empty")"
run_to_file -C "$E2E_DIR/empty" "$E2E_DIR/h.out" "$E2E_DIR/h.err" -- "$KORVAL_BIN" /h
check "/h into a file: exit code" 0 "$EXIT_CODE"
check "/h into a file: 16 lines" 16 "$(wc -l <"$E2E_DIR/h.out")"
check "/h into a file: the last" "                                   Preset Config File!" "$(tail -n 1 "$E2E_DIR/h.out")"

# --help: the usage text on standard output, plain lines that fit a terminal, nothing else.
run_to_file -C "$E2E_DIR/empty" -e SFPATH="$E2E_DIR/nowhere" "$E2E_DIR/help.out" "$E2E_DIR/help.err" -- \
  "$KORVAL_BIN" --help
check "--help: exit code" 0 "$EXIT_CODE"
check "--help: the synopsis" "Usage: korval [/A NAME] [--web DIR]" "$(sed -n 1p "$E2E_DIR/help.out")"
check "--help: the last line" "Every option, setting, file and exit code: see korval(1)." "$(tail -n 1 "$E2E_DIR/help.out")"
check_no_escape "--help" "$E2E_DIR/help.out"
check "--help: no line of 80 columns or more" "" "$(awk 'length($0) >= 80' "$E2E_DIR/help.out")"
check "--help: nothing on standard error" "" "$(cat "$E2E_DIR/help.err")"
check "--help: the directory stays empty" "" "$(ls -A "$E2E_DIR/empty")"
# On a terminal: the same lines where the cursor was, no screen cleared or drawn.
start_in_terminal -C "$E2E_DIR/empty" -o "$E2E_DIR/help.sent" -- "$KORVAL_BIN" --help
wait_for_exit
check "--help on a terminal: exit code" 0 "$EXIT_CODE"
check "--help on a terminal: bytes sent" "$(sed 's/$/\r/' "$E2E_DIR/help.out" | od -c)" \
  "$(terminal_output "$E2E_DIR/help.sent" | od -c)"

# Only the exact word is --version: another word is a parameter error, as on DOS.
copy_sample_bbs other_word
start_in_terminal -C "$BBS/KORVAL" -- "$KORVAL_BIN" --Version
wait_for_exit
check "--Version: exit code of a parameter error" 1 "$EXIT_CODE"
check "--Version: a parameter error" "  ■ Paramater Error, Halting The Program!" "$(screen_row 1)"

# --web without a directory is a parameter error of its own, before KORVAL.CFG is looked for.
start_in_terminal -C "$E2E_DIR/empty" -- "$KORVAL_BIN" /A Bullet1 --web
wait_for_exit
check "--web alone: exit code of a parameter error" 1 "$EXIT_CODE"
check "--web alone: the message" "  ■ You Forgot To Include Your Web Directory!" "$(screen_row 2)"
check "--web alone: nothing written" "" "$(ls -A "$E2E_DIR/empty")"
# --web anywhere on the line leaves the DOS words their meaning: the help screen, as it is.
start_in_terminal -C "$E2E_DIR/empty" -- "$KORVAL_BIN" --web "$E2E_DIR/www" /H
wait_for_exit
check "--web with /H: exit code" 0 "$EXIT_CODE"
check "--web with /H: the help screen" " KORVAL v2.6 - Command Line Help" "$(screen_row 1)"
check "--web with /H: nothing below row 16" "" "$(screen_text | sed -n '17,$p' | tr -d ' \n')"
check "--web with /H: no web directory made" "" "$(ls -d "$E2E_DIR/www" 2>/dev/null)"

e2e_finish
