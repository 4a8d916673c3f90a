#!/bin/bash
# korval in a real terminal and with its output in a file, on a copy of the sample BBS.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}"

rule=$(printf '═%.0s' $(seq 45))

# A complete run on a terminal.
copy_sample_bbs normal
start_in_terminal -C "$BBS/KORVAL" $(bbs_env) -- "$KORVAL_BIN"
wait_for_exit
check "exit code of a complete run" 0 "$EXIT_CODE"
check "banner row 1" "╒${rule}╕" "$(screen_row 1)"
check "banner row 2" "│ KORVAL v2.6                                 │" "$(screen_row 2)"
check "banner row 4" "│ Callers Log Statistics Bulletin Generator   │" "$(screen_row 4)"
check "banner row 6" "╘${rule}╛" "$(screen_row 6)"
lines=$(tr -cd '\r' <"$BBS/SF/LOGS/CALLERS.LOG" | wc -c)
check "row 7" " ■ Please Hold... Scanning Line Number: $lines" "$(screen_row 7)"
check "row 8" " ■ There Were $((lines * 84)) Calculations Made!" "$(screen_row 8)"
check "row 9" " ■ Creating ASCII Bulletin..... (DONE!)" "$(screen_row 9)"
check "row 10" " ■ Creating ANSI Bulletin...... (DONE!)" "$(screen_row 10)"
check "row 11 empty" "" "$(screen_row 11)"
check "bulletins written" "DOORS.BBS DOORS.CLR GENERAL.BBS GENERAL.CLR MESSAGES.BBS MESSAGES.CLR MODEM.BBS MODEM.CLR" \
  "$(ls "$BBS/SF/BULLETIN" | tr '\n' ' ' | sed 's/ $//')"
check "cursor at column 1 of row 12, visible" "1 12 1" "$(cursor_state)"
colours=$(screen_colours)
check_contains "banner frame in yellow" $'\e[93m╒' "$(sed -n 1p <<<"$colours")"
check_contains "program name in light blue" $'\e[94mKORVAL v2.6' "$(sed -n 2p <<<"$colours")"
check_contains "scan label in light cyan" $'\e[96m■ Please Hold' "$(sed -n 7p <<<"$colours")"
check_contains "calculations in light magenta" $'\e[95m■ There Were' "$(sed -n 8p <<<"$colours")"

# The same run with its output in a file: plain lines, no escape byte.
copy_sample_bbs to_file
run_to_file -C "$BBS/KORVAL" $(bbs_env) "$E2E_DIR/out.txt" "$E2E_DIR/err.txt" -- "$KORVAL_BIN"
check "exit code with output in a file" 0 "$EXIT_CODE"
check_no_escape "output in a file" "$E2E_DIR/out.txt"
check "first line in the file" "╒${rule}╕" "$(sed -n 1p "$E2E_DIR/out.txt")"
check "scan line in the file" " ■ Please Hold... Scanning Line Number: $lines" "$(sed -n 7p "$E2E_DIR/out.txt")"
check "nothing on standard error" "" "$(cat "$E2E_DIR/err.txt")"

# A missing STATCOL.CFG: the message on row 1 in light magenta, exit code 2 (file not found), cursor
# visible.
copy_sample_bbs no_colours
rm "$BBS/KORVAL/STATCOL.CFG"
start_in_terminal -C "$BBS/KORVAL" $(bbs_env) -- "$KORVAL_BIN"
wait_for_exit
check "exit code of a fatal stop" 2 "$EXIT_CODE"
check "fatal stop message" " ■ Sorry... STATCOL.CFG File Was Not Found" "$(screen_row 1)"
check_contains "fatal stop in light magenta" $'\e[95m ■ Sorry' "$(screen_colours | sed -n 1p)"
check "cursor visible after a fatal stop" "1 2 1" "$(cursor_state)"

# A settings file that cannot be opened: the same message whatever the cause, and the DOS error of
# the failed open as exit code, so that cron or a timer sees the failure.
# The output in a file: the message, and the cause other than a missing file, go to standard
# error too, as every failure report.
copy_sample_bbs settings
for case in "KORVAL/KORVAL.CFG missing:2:KORVAL.CFG Was Not Found:" \
  "KORVAL/KORVAL.CFG a directory:5:KORVAL.CFG Was Not Found:I/O error 5 (access denied) opening KORVAL.CFG: it is a directory, not a file" \
  "KORVAL/KORVAL.CFG a loop of links:3:KORVAL.CFG Was Not Found:" \
  "KORVAL/STATCOL.CFG a directory:5:STATCOL.CFG File Was Not Found:I/O error 5 (access denied) opening STATCOL.CFG: it is a directory, not a file" \
  "SF/SFNODE.DAT missing:2:SFNODE.DAT Was Not Found:"; do
  IFS=: read -r what code message cause <<<"$case"
  file=${what%% *}
  mv "$BBS/$file" "$E2E_DIR/kept"
  case $what in
    *directory) mkdir "$BBS/$file" ;;
    *loop*) ln -s "$(basename "$file")" "$BBS/$file" ;;
  esac
  run_to_file -C "$BBS/KORVAL" $(bbs_env) "$E2E_DIR/settings.txt" "$E2E_DIR/settings.err" -- "$KORVAL_BIN"
  check "$what: exit code" "$code" "$EXIT_CODE"
  check "$what: message" " ■ Sorry... $message" "$(sed -n 1p "$E2E_DIR/settings.txt")"
  check "$what: standard error" "$(printf ' ■ Sorry... %s\n%s' "$message" "$cause")" "$(cat "$E2E_DIR/settings.err")"
  rm -rf "${BBS:?}/$file"
  mv "$E2E_DIR/kept" "$BBS/$file"
done

# An empty KORVAL.CFG names no file DOS can make: exit code 3, the line named, no hidden file.
copy_sample_bbs empty_names
: >"$BBS/KORVAL/KORVAL.CFG"
run_to_file -C "$BBS/KORVAL" $(bbs_env) "$E2E_DIR/empty.txt" "$E2E_DIR/empty.err" -- "$KORVAL_BIN"
check "an empty KORVAL.CFG: exit code" 3 "$EXIT_CODE"
check "an empty KORVAL.CFG: report" \
  'I/O error 3 (path not found) creating C:\SF\BULLETIN\.BBS: line 2 of KORVAL.CFG is empty' "$(cat "$E2E_DIR/empty.err")"
check "an empty KORVAL.CFG: no file" "" "$(ls -A "$BBS/SF/BULLETIN")"

# SFPATH naming no directory: exit code 3, the report, no banner.
copy_sample_bbs bad_sfpath
start_in_terminal -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\NOWHERE' -- "$KORVAL_BIN"
wait_for_exit
check "exit code for a missing host directory" 3 "$EXIT_CODE"
check "report of the missing directory" 'I/O error 3 (path not found) changing to directory C:\NOWHERE' "$(screen_row 1)"
check "cursor visible after an I/O failure" "1 2 1" "$(cursor_state)"

# An unmapped drive letter: exit code 15.
copy_sample_bbs unmapped
run_to_file -C "$BBS/KORVAL" -e 'SFPATH=Q:\SF' "$E2E_DIR/q.txt" "$E2E_DIR/q.err" -- "$KORVAL_BIN"
check "exit code for an unmapped drive" 15 "$EXIT_CODE"
check "report on standard error" 'I/O error 15 (invalid drive) changing to directory Q:\SF: set KORVAL_DRIVE_Q' "$(cat "$E2E_DIR/q.err")"

# The help screen.
copy_sample_bbs help
start_in_terminal -C "$BBS/KORVAL" -- "$KORVAL_BIN" /h
wait_for_exit
check "exit code of the help screen" 0 "$EXIT_CODE"
check "help row 1" " KORVAL v2.6 - Command Line Help" "$(screen_row 1)"
check "help row 16" "                                   Preset Config File!" "$(screen_row 16)"

# A bad parameter: the two-line error.
start_in_terminal -C "$BBS/KORVAL" -- "$KORVAL_BIN" /A
wait_for_exit
check "exit code of a parameter error" 1 "$EXIT_CODE"
check "parameter error row 1" "  ■ Paramater Error, Halting The Program!" "$(screen_row 1)"
check "parameter error row 2" "  ■ You Forgot To Include Your Bulletin Name!" "$(screen_row 2)"
# Into a file, both lines go to standard error as well.
run_to_file -C "$BBS/KORVAL" "$E2E_DIR/parameter.txt" "$E2E_DIR/parameter.err" -- "$KORVAL_BIN" /A
check "parameter error into a file: exit code" 1 "$EXIT_CODE"
check "parameter error into a file: standard error" \
  "$(printf '  ■ Paramater Error, Halting The Program!\n  ■ You Forgot To Include Your Bulletin Name!')" \
  "$(cat "$E2E_DIR/parameter.err")"

# A KORVAL_LOCK_WAIT that is not taken is said on standard error; the run goes on with 600.
copy_sample_bbs lock_wait
run_to_file -C "$BBS/KORVAL" $(bbs_env) -e 'KORVAL_LOCK_WAIT= 30' "$E2E_DIR/lock_wait.txt" "$E2E_DIR/lock_wait.err" -- "$KORVAL_BIN"
check "KORVAL_LOCK_WAIT with a blank: exit code" 0 "$EXIT_CODE"
check "KORVAL_LOCK_WAIT with a blank: standard error" \
  'KORVAL_LOCK_WAIT=" 30" is no whole number of seconds from 0 to 604800 (a week): the wait is 600 seconds' \
  "$(cat "$E2E_DIR/lock_wait.err")"

e2e_finish
