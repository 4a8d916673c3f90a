#!/bin/bash
# korval as cron runs it: the cron example's line under /bin/sh with cron's PATH and an otherwise
# empty environment (no TERM, no locale, no terminal). The line names the installed program by its
# full path and sends what the run writes, and then its exit code, to last-run.txt; cron collects
# nothing for a mail.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}"

# The command of the example's line (packaging/cron, installed as examples/korval.cron), the time
# and user fields taken off, its drive C: the copy in $BBS, its program the one built.
crontab_line=$(grep -m 1 -E '^[0-9]+ [0-9]+ \* \* \* bbs ' "$KORVAL_SOURCE_DIR/packaging/cron/korval.cron.in")
command=$(cut -d ' ' -f 7- <<<"$crontab_line")
path_in_example=/srv/bbs/drive_c
program_in_example=@KORVAL_PROGRAM@
check_contains "the example's line names its drive C:" "$path_in_example" "$command"
check_contains "the example's line names the installed korval by its full path" " $program_in_example " "$command"
check_contains "the example's line keeps the output" ">last-run.txt 2>&1" "$command"

# What cron gives a job: its own PATH, in which /usr/local/bin is not.
cron_path=/usr/bin:/bin

# Runs the crontab command on the BBS in $BBS, with the given extra variables; what would go to
# cron's mail goes to $E2E_DIR/<name>.mail and .err, the run's transcript is $BBS/KORVAL/last-run.txt.
run_as_cron() {
  local name=$1 line
  shift
  line=${command//$path_in_example/$BBS}
  line=${line//$program_in_example/$KORVAL_BIN}
  run_to_file "$E2E_DIR/$name.mail" "$E2E_DIR/$name.err" -- env -i PATH="$cron_path" "$@" /bin/sh -c "$line"
  check "$name: the shell's exit code" 0 "$EXIT_CODE"
  check "$name: nothing for cron to mail" "" "$(cat "$E2E_DIR/$name.mail" "$E2E_DIR/$name.err")"
  # The transcript without its last line, which is the exit code.
  sed '$d' "$BBS/KORVAL/last-run.txt" >"$E2E_DIR/$name.out"
  RUN_EXIT=$(tail -n 1 "$BBS/KORVAL/last-run.txt")
}

copy_sample_bbs cron
run_as_cron cron
check "exit code" "exit code 0" "$RUN_EXIT"
check_no_escape "the transcript" "$E2E_DIR/cron.out"
# grep reads lines: what is left of a line but printable ASCII is a fault.
if LC_ALL=C grep -q '[^ -~]' "$E2E_DIR/cron.out"; then
  fail "the transcript holds a byte that is neither printable ASCII nor a line end"
  LC_ALL=C grep -n '[^ -~]' "$E2E_DIR/cron.out" | cat -v | head -3 >&2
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
check "the transcript: the run's lines in ASCII stand-ins" "$expected" "$(cat "$E2E_DIR/cron.out")"
cron_bulletins=$BBS/SF/BULLETIN

# The bulletins do not depend on the locale or the terminal: a run from a UTF-8 shell with the
# same settings writes the same bytes.
copy_sample_bbs from_shell
run_as_cron from_shell LANG=C.UTF-8 TERM=xterm
check "UTF-8 locale: exit code" "exit code 0" "$RUN_EXIT"
check "UTF-8 locale: the transcript in glyphs" "╒═════════════════════════════════════════════╕" \
  "$(sed -n 1p "$E2E_DIR/from_shell.out")"
check "the same bulletins" "$(ls "$cron_bulletins")" "$(ls "$BBS/SF/BULLETIN")"
for file in "$cron_bulletins"/*; do
  cmp -s "$file" "$BBS/SF/BULLETIN/${file##*/}" || fail "bulletin ${file##*/} depends on the environment"
done
check_contains "the crontab line's site name is in the bulletins" "The Night Owl" "$(cat "$cron_bulletins/MODEM.BBS")"

# A failure under cron: the report once in the transcript (standard error is the same file, so
# the screen's lines carry it alone), the DOS error number as exit code.
copy_sample_bbs failure
rm "$BBS/SF/LOGS/CALLERS.LOG"
run_as_cron failure
check "missing callers log: exit code" "exit code 2" "$RUN_EXIT"
report='I/O error 2 (file not found) opening C:\SF\LOGS\Callers.Log'
check "missing callers log: the report, once" "$report" "$(grep -F 'I/O error' "$E2E_DIR/failure.out")"
check "missing callers log: the report ends the screen's lines" "$report" "$(tail -n 1 "$E2E_DIR/failure.out")"
check_no_escape "missing callers log: the transcript" "$E2E_DIR/failure.out"

# A fatal stop under cron: its message once in the transcript, the DOS error as exit code.
copy_sample_bbs fatal
rm "$BBS/KORVAL/STATCOL.CFG"
run_as_cron fatal
check "missing STATCOL.CFG: exit code" "exit code 2" "$RUN_EXIT"
check "missing STATCOL.CFG: the message, once" " * Sorry... STATCOL.CFG File Was Not Found" "$(cat "$E2E_DIR/fatal.out")"

# The same line with the web page, as the README adds it: the page and figures in the web
# server's directory, here a fresh one under $E2E_DIR that the run makes.
command=${command/ >last-run.txt/ --web $E2E_DIR/html/bbs >last-run.txt}
check_contains "the line with the web page" "--web $E2E_DIR/html/bbs >" "$command"
mkdir "$E2E_DIR/html"
copy_sample_bbs web
run_as_cron web
check "web page: exit code" "exit code 0" "$RUN_EXIT"
check "web page: the files" "history.csv history.json index.html stats.json" "$(cd "$E2E_DIR/html/bbs" && echo *)"
check_contains "web page: the notice" " * Creating Web Page........... (DONE!)" "$(cat "$E2E_DIR/web.out")"
check_contains "web page: the site name" "<title>The Night Owl: BBS statistics" "$(cat "$E2E_DIR/html/bbs/index.html")"

e2e_finish
