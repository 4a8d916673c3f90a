#!/bin/bash
# The programs on input no host would write, on the real disk and in a real terminal: a callers log
# of one 100 MiB line (in little memory), a log of random bytes, KORVAL.CFG lines of 100,000
# characters, and an escape sequence in the site name, which must neither reach a plain bulletin
# nor drive the terminal.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${KORCOLOR_BIN:?}"

# One line of 100 MiB: its first 79 characters are searched, the rest is skipped, and the run stays
# below 64 MiB of memory: measured where GNU time is at hand, else held to that much address space
# (which a sanitizer's shadow memory alone exceeds).
copy_sample_bbs long_line
{
  printf 'CALLER at 2400 BPS '
  head -c 1000 /dev/zero | tr '\0' 'a'
  printf 'NODE 1'
  head -c $((100 * 1024 * 1024)) /dev/zero | tr '\0' 'b'
} >"$BBS/SF/LOGS/CALLERS.LOG"
if [ -x /usr/bin/time ]; then
  run_korval "$E2E_DIR/long.out" "$E2E_DIR/long.err" -- /usr/bin/time -o "$E2E_DIR/long.rss" -f '%M' "$KORVAL_BIN"
  rss=$(cat "$E2E_DIR/long.rss")
  echo "largest resident size over the 100 MiB line: $rss KiB"
  [ "$rss" -lt 65536 ] || fail "100 MiB line: $rss KiB resident"
elif ldd "$KORVAL_BIN" 2>/dev/null | grep -q -E 'lib(a|ub|t)san'; then
  echo "skipped the memory bound of the 100 MiB line: no GNU time, and a sanitized build"
  run_korval "$E2E_DIR/long.out" "$E2E_DIR/long.err" -- "$KORVAL_BIN"
else
  run_korval "$E2E_DIR/long.out" "$E2E_DIR/long.err" -- bash -c 'ulimit -v 65536 && exec "$0"' "$KORVAL_BIN"
fi
check "100 MiB line: exit code" 0 "$EXIT_CODE"
check "100 MiB line: one line" " ■ Please Hold... Scanning Line Number: 1" "$(sed -n 7p "$E2E_DIR/long.out")"
check_contains "100 MiB line: the caller at its start counted" "Total Calls:    1" "$(cat "$BULLETINS/MODEM.BBS")"
check_contains "100 MiB line: the node past column 79 not counted" "Node1:    0" "$(cat "$BULLETINS/MODEM.BBS")"

# Random bytes, NULs and Ctrl-Z included: the run ends normally and writes every bulletin.
copy_sample_bbs random
head -c $((4 * 1024 * 1024)) /dev/urandom >"$BBS/SF/LOGS/CALLERS.LOG"
run_korval "$E2E_DIR/random.out" "$E2E_DIR/random.err" -- "$KORVAL_BIN"
check "random log: exit code" 0 "$EXIT_CODE"
check "random log: bulletins" 8 "$(ls "$BULLETINS" | grep -c -E '\.(BBS|CLR)$')"

# KORVAL.CFG lines of 100,000 characters: the names keep their first 255, which is longer than
# a file name may be here, so the first bulletin cannot be created.
copy_sample_bbs long_names
{
  printf 'N%099999d\r\n' 0
  for _ in 1 2 3 4; do head -c 100000 /dev/zero | tr '\0' 'M'; printf '\r\n'; done
} >"$BBS/KORVAL/KORVAL.CFG"
run_korval "$E2E_DIR/names.out" "$E2E_DIR/names.err" -- "$KORVAL_BIN"
check "100,000-character names: exit code" 3 "$EXIT_CODE"
check "100,000-character names: report" \
  "I/O error 3 (path not found) creating C:\\SF\\BULLETIN\\$(printf 'M%.0s' $(seq 255)).BBS" "$(cat "$E2E_DIR/names.err")"
check "100,000-character names: nothing written" "" "$(ls -A "$BULLETINS")"

# An escape sequence, a bell and a tab in the site name: "?" in the bulletins, none in a plain one.
copy_sample_bbs site_name
site_name=$'Red\e[31mAlert\aBell\tTab'
shown='Red?[31mAlert?Bell?Tab'
run_korval -e "KORVAL_SITENAME=$site_name" "$E2E_DIR/site.out" "$E2E_DIR/site.err" -- "$KORVAL_BIN"
check "escape in the site name: exit code" 0 "$EXIT_CODE"
for bulletin in MODEM GENERAL MESSAGES DOORS; do
  check_no_escape "escape in the site name: $bulletin.BBS" "$BULLETINS/$bulletin.BBS"
  check_contains "escape in the site name: $bulletin.BBS" "BBS STATISTICS FOR:  $shown" "$(cat "$BULLETINS/$bulletin.BBS")"
  check "escape in the site name: no red in $bulletin.CLR" 0 "$(grep -c $'\e\\[31m' "$BULLETINS/$bulletin.CLR")"
done

# The same name in korcolor's preview, in a terminal: shown as "?" glyphs, and the colours after it
# are the preview's own.
mkdir -p "$E2E_DIR/korcolor"
start_in_terminal -C "$E2E_DIR/korcolor" -e "KORVAL_SITENAME=$site_name" -- "$KORCOLOR_BIN"
wait_for_text "[EXTERIOR BOX]"
check_contains "site name in the preview" "BBS STATISTICS FOR: $shown" "$(screen_row 5)"
colours=$(screen_colours)
check "no red anywhere on the screen" 0 "$(grep -c $'\e\\[31m' <<<"$colours")"
check "the text after the escape in the preview's white" '^[[97m' "$(colour_before 5 'Alert?Bell')"
check "the date after the site name in the preview's white" '^[[97m' "$(colour_before 5 "$(date +%m-%d-%y)")"
send_keys C-c
wait_for_exit
check "korcolor after the preview: exit code" 255 "$EXIT_CODE"
check "korcolor after the preview: cursor visible" 1 "$(cursor_state | cut -d' ' -f3)"

e2e_finish
