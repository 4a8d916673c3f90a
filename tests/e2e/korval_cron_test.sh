#!/bin/bash
# korval as cron runs it: the README's crontab line under /bin/sh with an otherwise empty
# environment (no TERM, no locale, no terminal), standard output and error to files as cron
# collects them for its mail.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}"

# The command of the README's crontab line, the five time fields taken off, its drive C: the
# copy in $BBS.
crontab_line=$(grep -m 1 -E '^[0-9]+ [0-9]+ \* \* \* ' "$KORVAL_SOURCE_DIR/README.md")
check_contains "README's crontab line" "korval" "$crontab_line"
command=$(cut -d ' ' -f 6- <<<"$crontab_line")
path_in_readme=/srv/dosemu/drive_c
check_contains "README's crontab line names its drive C:" "$path_in_readme" "$command"

# cron's PATH, with the built korval where an installed one would be.
cron_path="$(dirname "$KORVAL_BIN"):/usr/bin:/bin"

# Runs the crontab command on the BBS in $BBS, with the given extra variables; the output goes to
# $E2E_DIR/<name>.mail and .err.
run_as_cron() {
  local name=$1
  shift
  run_to_file "$E2E_DIR/$name.mail" "$E2E_DIR/$name.err" -- \
    env -i PATH="$cron_path" "$@" /bin/sh -c "${command//$path_in_readme/$BBS}"
}

copy_sample_bbs cron
run_as_cron cron
check "exit code" 0 "$EXIT_CODE"
check "nothing on standard error" "" "$(cat "$E2E_DIR/cron.err")"
check_no_escape "the mail" "$E2E_DIR/cron.mail"
# grep reads lines: what is left of a line but printable ASCII is a fault.
if LC_ALL=C grep -q '[^ -~]' "$E2E_DIR/cron.mail"; then
  fail "the mail holds a byte that is neither printable ASCII nor a line end"
  LC_ALL=C grep -n '[^ -~]' "$E2E_DIR/cron.mail" | cat -v | head -3 >&2
fi
lines=$(tr -cd '\r' <"$BBS/SF/LOGS/CALLERS.LOG" | wc -c)
frame="+$(printf '=%.0s' $(seq 45))+"
blank="|$(printf ' %.0s' $(seq 45))|"
expected=$(printf '%s\n' "$frame" \
  "| KORVAL v2.6                                 |" "$blank" \
  "| Callers Log Statistics Bulletin Generator   |" "$blank" "$frame" \
  " * Please Hold... Scanning Line Number: $lines" \
  " * There Were $((lines * 84)) Calculations Made!" \
  " * Creating ASCII Bulletin..... (DONE!)" \
  " * Creating ANSI Bulletin...... (DONE!)")
check "the mail: the run's lines in ASCII stand-ins" "$expected" "$(cat "$E2E_DIR/cron.mail")"
cron_bulletins=$BBS/SF/BULLETIN

# The bulletins do not depend on the locale or the terminal: a run from a UTF-8 shell with the
# same settings writes the same bytes.
copy_sample_bbs from_shell
run_as_cron from_shell LANG=C.UTF-8 TERM=xterm
check "UTF-8 locale: exit code" 0 "$EXIT_CODE"
check "UTF-8 locale: the mail in glyphs" "╒═════════════════════════════════════════════╕" \
  "$(sed -n 1p "$E2E_DIR/from_shell.mail")"
check "the same bulletins" "$(ls "$cron_bulletins")" "$(ls "$BBS/SF/BULLETIN")"
for file in "$cron_bulletins"/*; do
  cmp -s "$file" "$BBS/SF/BULLETIN/${file##*/}" || fail "bulletin ${file##*/} depends on the environment"
done
check_contains "the crontab line's site name is in the bulletins" "The Night Owl" "$(cat "$cron_bulletins/MODEM.BBS")"

# A failure under cron: the report in the mail and on standard error, the DOS error number as
# exit code.
copy_sample_bbs failure
rm "$BBS/SF/LOGS/CALLERS.LOG"
run_as_cron failure
check "missing callers log: exit code" 2 "$EXIT_CODE"
report=$(cat "$E2E_DIR/failure.err")
check_contains "missing callers log: report on standard error" "I/O error 2 (file not found)" "$report"
check "missing callers log: the report ends the mail" "$report" "$(tail -n 1 "$E2E_DIR/failure.mail")"
check_no_escape "missing callers log: the mail" "$E2E_DIR/failure.mail"

e2e_finish
