#!/bin/bash
# The Linux conventions of korval: --version prints the name and version and touches nothing,
# --help is the /H help screen.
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

# --help and /H give the same screen, colours and cursor, in an empty directory too.
start_in_terminal -C "$E2E_DIR/empty" -- "$KORVAL_BIN" /H
wait_for_exit
check "/H: exit code" 0 "$EXIT_CODE"
help_text=$(screen_text)
help_colours=$(screen_colours)
help_cursor=$(cursor_state)
check "/H: row 1" " KORVAL v2.6 - Command Line Help" "$(screen_row 1)"

start_in_terminal -C "$E2E_DIR/empty" -- "$KORVAL_BIN" --help
wait_for_exit
check "--help: exit code" 0 "$EXIT_CODE"
check "--help: the help screen's text" "$help_text" "$(screen_text)"
check "--help: the help screen's colours" "$help_colours" "$(screen_colours)"
check "--help: the cursor" "$help_cursor" "$(cursor_state)"
check "--help: the directory stays empty" "" "$(ls -A "$E2E_DIR/empty")"

run_to_file -C "$E2E_DIR/empty" "$E2E_DIR/h.out" "$E2E_DIR/h.err" -- "$KORVAL_BIN" /H
run_to_file -C "$E2E_DIR/empty" "$E2E_DIR/help.out" "$E2E_DIR/help.err" -- "$KORVAL_BIN" --help
check "--help into a file: exit code" 0 "$EXIT_CODE"
check_no_escape "--help into a file" "$E2E_DIR/help.out"
cmp -s "$E2E_DIR/h.out" "$E2E_DIR/help.out" || fail "--help into a file differs from /H"
check "--help into a file: row 1" " KORVAL v2.6 - Command Line Help" "$(sed -n 1p "$E2E_DIR/help.out")"
check "--help into a file: nothing on standard error" "" "$(cat "$E2E_DIR/help.err")"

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
# --web anywhere on the line leaves the DOS words their meaning: the help screen, with its row.
start_in_terminal -C "$E2E_DIR/empty" -- "$KORVAL_BIN" --web "$E2E_DIR/www" /H
wait_for_exit
check "--web with /H: exit code" 0 "$EXIT_CODE"
check "--web with /H: the help screen" " KORVAL v2.6 - Command Line Help" "$(screen_row 1)"
check "--web with /H: the help screen names it" " --web DIR  <--- Also Writes The Board's Web Page (index.html)" \
  "$(screen_row 18)"
check "--web with /H: no web directory made" "" "$(ls -d "$E2E_DIR/www" 2>/dev/null)"

e2e_finish
