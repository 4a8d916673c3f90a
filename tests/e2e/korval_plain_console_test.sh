#!/bin/bash
# korval with NO_COLOR (the same screen without colours, the same bulletins) and on a dumb
# terminal (the plain lines of a run into a file, not one escape byte, no bell).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}"

# The screen less the blank rows at its end.
screen_lines() { screen_text | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }

# A reference run in colour.
copy_sample_bbs coloured
coloured_bbs=$BBS
start_in_terminal -C "$BBS/KORVAL" $(bbs_env) -- "$KORVAL_BIN"
wait_for_exit
check "colour run: exit code" 0 "$EXIT_CODE"
coloured_screen=$(screen_text)
coloured_cursor=$(cursor_state)
check_contains "colour run: colours on the screen" $'\e[93m' "$(screen_colours)"

# NO_COLOR: the same text in the same places, the same cursor, no colour; bulletins unchanged.
copy_sample_bbs no_color
start_in_terminal -C "$BBS/KORVAL" $(bbs_env) -e NO_COLOR=1 -o "$E2E_DIR/no_color.sent" -- "$KORVAL_BIN"
wait_for_exit
check "NO_COLOR: exit code" 0 "$EXIT_CODE"
check "NO_COLOR: the screen's text" "$coloured_screen" "$(screen_text)"
check "NO_COLOR: the cursor" "$coloured_cursor" "$(cursor_state)"
screen_colours >"$E2E_DIR/no_color.screen"
check_no_escape "NO_COLOR: colours on the screen" "$E2E_DIR/no_color.screen"
terminal_output "$E2E_DIR/no_color.sent" >"$E2E_DIR/no_color.bytes"
if LC_ALL=C grep -qE $'\e\\[[0-9;]*m' "$E2E_DIR/no_color.bytes"; then
  fail "NO_COLOR: a colour sequence was sent"
  LC_ALL=C grep -oE $'\e\\[[0-9;]*m' "$E2E_DIR/no_color.bytes" | cat -v | head -3 >&2
fi
check_contains "NO_COLOR: rows still drawn by position" $'\e[7;1H' "$(cat "$E2E_DIR/no_color.bytes")"
for file in "$coloured_bbs"/SF/BULLETIN/*; do
  name=${file##*/}
  cmp -s "$file" "$BBS/SF/BULLETIN/$name" || fail "NO_COLOR: bulletin $name differs from the colour run's"
done
check "NO_COLOR: the same bulletins" "$(ls "$coloured_bbs/SF/BULLETIN")" "$(ls "$BBS/SF/BULLETIN")"

# An empty NO_COLOR counts as unset.
copy_sample_bbs empty_no_color
start_in_terminal -C "$BBS/KORVAL" $(bbs_env) -e NO_COLOR= -- "$KORVAL_BIN"
wait_for_exit
check_contains "empty NO_COLOR: colours as usual" $'\e[93m' "$(screen_colours)"

# The plain lines of a run into a file, the reference for a dumb terminal.
copy_sample_bbs to_file
run_to_file -C "$BBS/KORVAL" $(bbs_env) "$E2E_DIR/plain.out" "$E2E_DIR/plain.err" -- "$KORVAL_BIN"
check "file run: exit code" 0 "$EXIT_CODE"

# TERM=dumb: the same plain lines, sent at the end as they are, the line ends made CR LF by
# the terminal; the screen shows them and nothing else.
copy_sample_bbs dumb
start_in_terminal -C "$BBS/KORVAL" $(bbs_env) -e TERM=dumb -o "$E2E_DIR/dumb.sent" -- "$KORVAL_BIN"
wait_for_exit
check "TERM=dumb: exit code" 0 "$EXIT_CODE"
terminal_output "$E2E_DIR/dumb.sent" >"$E2E_DIR/dumb.bytes"
check_no_escape "TERM=dumb: bytes sent" "$E2E_DIR/dumb.bytes"
check "TERM=dumb: the plain lines of a file run" "$(sed 's/$/\r/' "$E2E_DIR/plain.out" | od -c)" \
  "$(od -c "$E2E_DIR/dumb.bytes")"
check "TERM=dumb: the screen" "$(cat "$E2E_DIR/plain.out")" "$(screen_lines)"
check "TERM=dumb: bulletins written" "$(ls "$coloured_bbs/SF/BULLETIN")" "$(ls "$BBS/SF/BULLETIN")"

# TERM=dumb and a fatal stop: the message once, no bell byte.
copy_sample_bbs dumb_stop
rm "$BBS/KORVAL/STATCOL.CFG"
start_in_terminal -C "$BBS/KORVAL" $(bbs_env) -e TERM=dumb -o "$E2E_DIR/dumb_stop.sent" -- "$KORVAL_BIN"
wait_for_exit
check "TERM=dumb fatal stop: exit code" 2 "$EXIT_CODE"
check "TERM=dumb fatal stop: the screen" " ■ Sorry... STATCOL.CFG File Was Not Found" "$(screen_lines)"
terminal_output "$E2E_DIR/dumb_stop.sent" >"$E2E_DIR/dumb_stop.bytes"
check_no_escape "TERM=dumb fatal stop" "$E2E_DIR/dumb_stop.bytes"
LC_ALL=C grep -q $'\a' "$E2E_DIR/dumb_stop.bytes" && fail "TERM=dumb fatal stop: a bell byte was sent"

# TERM=dumb and an I/O failure: the report once on the terminal, standard error the same
# terminal.
copy_sample_bbs dumb_failure
start_in_terminal -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\NOWHERE' -e TERM=dumb -- "$KORVAL_BIN"
wait_for_exit
check "TERM=dumb I/O failure: exit code" 3 "$EXIT_CODE"
check "TERM=dumb I/O failure: the report once" \
  'I/O error 3 (path not found) changing to directory C:\NOWHERE' "$(screen_lines)"

e2e_finish
