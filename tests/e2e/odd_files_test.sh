#!/bin/bash
# The four files korval reads, each replaced in turn by a pipe no one writes, a link to /dev/zero
# and a link to /dev/full. The three settings files count as missing, at once, with exit code 5.
# The callers log is read until a signal ends the run: within a second, with the signal's exit
# code, the previous bulletins intact, no temporary file, and in a terminal the settings as they
# were and the cursor visible. A log pipe whose writer pauses shows what was read while it waits;
# one no one writes ends the run once KORVAL_LOCK_WAIT has passed.
# Each time from a signal to the end of the run is printed.
# The user nobody swaps files in the scratch directory: a private one under /tmp, which it can
# reach wherever the checkout lies.
TMPDIR=/tmp
export TMPDIR
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${SIGNAL_AFTER_BIN:?}"

TIMES="$E2E_DIR/times"

new_bbs() {
  copy_sample_bbs "$1"
  put_previous_bulletins
}

check_previous_bulletins() {
  local what=$1 name damaged=""
  for name in $SAMPLE_BULLETINS; do
    [ "$(cat "$BULLETINS/$name")" == "previous $name"$'\r' ] || damaged+=" $name"
  done
  check "$what: previous bulletins intact" "" "$damaged"
  check "$what: temporary files" "" "$(find "$BBS" -name '~KV?????.TMP')"
}

# The file at $1 (relative to the BBS) becomes a pipe ("fifo"), or a link to /dev/zero or /dev/full.
make_odd() {
  local path="$BBS/$1" kind=$2
  rm -f "$path"
  case $kind in
    fifo) mkfifo "$path" ;;
    zero) ln -s /dev/zero "$path" ;;
    full) ln -s /dev/full "$path" ;;
  esac
}

korval_plain() {
  (cd "$BBS/KORVAL" && KORVAL_DRIVE_C=$BBS SFPATH='C:\SF' "$@" </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err")
}

code_of() {
  case $1 in INT) echo 255 ;; TERM) echo 143 ;; HUP) echo 129 ;; QUIT) echo 131 ;; esac
}

# Settings files: no wait, no signal needed.
declare -A MESSAGE=(
  [KORVAL/KORVAL.CFG]="KORVAL.CFG Was Not Found"
  [KORVAL/STATCOL.CFG]="STATCOL.CFG File Was Not Found"
  [SF/SFNODE.DAT]="SFNODE.DAT Was Not Found"
)
for file in KORVAL/KORVAL.CFG KORVAL/STATCOL.CFG SF/SFNODE.DAT; do
  for kind in fifo zero full; do
    what="$file as $kind"
    new_bbs "settings_$kind"
    make_odd "$file" "$kind"
    start=$(date +%s%N)
    code=0
    korval_plain timeout --preserve-status -s TERM 2 "$KORVAL_BIN" || code=$?
    took=$((($(date +%s%N) - start) / 1000000))
    echo "$what: ended by itself after ${took} ms"
    # Not a file: access denied, as DOS answers the open of a device it cannot read as one.
    check "$what: exit code" 5 "$code"
    check_contains "$what: message" "${MESSAGE[$file]}" "$(cat "$E2E_DIR/out")"
    [ "$took" -lt 1500 ] || fail "$what: the run waited ${took} ms"
    check_previous_bulletins "$what"
    rm -rf "$E2E_DIR/settings_$kind"
  done
done

# The callers log, without a terminal: under timeout 2 as cron's sysop would run it, then each
# signal.
for kind in fifo zero full; do
  what="log as $kind under timeout 2"
  new_bbs "log_timeout_$kind"
  make_odd SF/LOGS/CALLERS.LOG "$kind"
  start=$(date +%s%N)
  code=0
  korval_plain timeout --preserve-status 2 "$KORVAL_BIN" || code=$?
  took=$((($(date +%s%N) - start) / 1000000))
  check "$what: exit code" 143 "$code"
  check_time "$what" $((took - 2000))
  check_previous_bulletins "$what"
  for signal in INT TERM HUP QUIT; do
    what="log as $kind, SIG$signal, no terminal"
    rm -f "$TIMES"
    code=0
    SIGNAL_AFTER_TIMES=$TIMES korval_plain "$SIGNAL_AFTER_BIN" "$signal" 300000 "$KORVAL_BIN" || code=$?
    check "$what: exit code" "$(code_of "$signal")" "$code"
    check_time "$what" "$(cat "$TIMES")"
    check_previous_bulletins "$what"
    # A pipe waits for its writer, and says how long it will: a device gives its bytes at once.
    said=""
    [ "$kind" == fifo ] && said='Waiting up to 600 seconds for C:\SF\LOGS\Callers.Log, which sends nothing'
    check "$what: standard error" "$said" "$(cat "$E2E_DIR/err")"
  done
done

# A log pipe no one writes holds the run no longer than KORVAL_LOCK_WAIT: it says the wait on
# standard error, then ends with I/O error 161 naming the log, the previous bulletins intact and the
# bulletin directory free for the next run.
new_bbs silent_pipe
make_odd SF/LOGS/CALLERS.LOG fifo
start=$(date +%s%N)
code=0
(cd "$BBS/KORVAL" && KORVAL_DRIVE_C=$BBS SFPATH='C:\SF' KORVAL_LOCK_WAIT=2 timeout -s KILL 30 "$KORVAL_BIN" \
  </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err") || code=$?
took=$((($(date +%s%N) - start) / 1000000))
echo "log pipe no one writes, KORVAL_LOCK_WAIT=2: ended after ${took} ms"
check "log pipe no one writes: exit code" 161 "$code"
check "log pipe no one writes: standard error" \
  'Waiting up to 2 seconds for C:\SF\LOGS\Callers.Log, which sends nothing
I/O error 161 (device read fault) reading C:\SF\LOGS\Callers.Log: it sent nothing for 2 seconds (KORVAL_LOCK_WAIT)' \
  "$(cat "$E2E_DIR/err")"
[ "$took" -ge 2000 ] || fail "log pipe no one writes: the run gave up after ${took} ms, before its wait"
check_previous_bulletins "log pipe no one writes"

# A pipe, a directory or a read-only file at a bulletin's or the web page's name: the run stops
# with 5 when it comes to it and says what stands there; the name stays as it was.
#   odd_output WHAT NAME EXPECTED_REMARK MAKE [korval argument]...
odd_output() {
  local what=$1 name=$2 remark=$3 make=$4
  shift 4
  new_bbs "output_$what"
  mkdir -p "$E2E_DIR/output_$what/www"
  local path=$BULLETINS/$name reported="C:\\SF\\BULLETIN\\$name"
  if [[ $name == www/* ]]; then
    path=$E2E_DIR/output_$what/$name
    reported=$E2E_DIR/output_$what/$name
  fi
  rm -f "$path"
  case $make in
    fifo) mkfifo "$path" ;;
    directory) mkdir "$path" ;;
    read-only) printf 'kept\r\n' >"$path" && chmod 444 "$path" ;;
  esac
  code=0
  korval_plain timeout -s KILL 30 "$KORVAL_BIN" "$@" || code=$?
  check "$what at $name: exit code" 5 "$code"
  check "$what at $name: report" "I/O error 5 (access denied) creating $reported: $remark" \
    "$(grep 'I/O error' "$E2E_DIR/err")"
  case $make in
    fifo) [ -p "$path" ] || fail "$what at $name: the pipe is gone" ;;
    directory) [ -d "$path" ] || fail "$what at $name: the directory is gone" ;;
    read-only) check "$what at $name: kept" "kept"$'\r' "$(cat "$path")" ;;
  esac
  check "$what at $name: temporary files" "" "$(find "$E2E_DIR/output_$what" -name '~KV?????.TMP')"
}
odd_output pipe MODEM.BBS "it is a pipe, not a file" fifo
odd_output directory GENERAL.CLR "it is a directory, not a file" directory
odd_output read-only DOORS.BBS "it is read-only, so it is kept" read-only
odd_output web_pipe www/index.html "it is a pipe, not a file" fifo --web "$E2E_DIR/output_web_pipe/www"
odd_output web_directory www/stats.json "it is a directory, not a file" directory --web \
  "$E2E_DIR/output_web_directory/www"
odd_output web_read-only www/index.html "it is read-only, so it is kept" read-only --web \
  "$E2E_DIR/output_web_read-only/www"

# Starts korval in the terminal through the keeper.
korval_in_terminal() {
  start_kept -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\SF' -- "$E2E_DIR/$1" "$KORVAL_BIN"
  wait_for -t 10 test -s "$KEPT.pid" || fail "$1: korval never started"
}

# Sends the signal to the command of the last korval_in_terminal and checks how the run ended.
signal_and_check() {
  local what=$1 signal=$2
  signal_kept "$what" "$signal" "$(code_of "$signal")" || return 1
  [ "$signal" == INT ] && check_contains "$what: ^C on the screen" "^C" "$(screen_text)"
  check_previous_bulletins "$what"
}

for kind in fifo zero full; do
  for signal in INT TERM HUP QUIT; do
    what="log as $kind, SIG$signal, in a terminal"
    new_bbs "term_${kind}_$signal"
    make_odd SF/LOGS/CALLERS.LOG "$kind"
    korval_in_terminal "term_${kind}_$signal"
    wait_for_text "Scanning Line Number:" || continue
    signal_and_check "$what" "$signal"
  done
done

# A log that never ends is lines that never end: the mark after the figure turns, so the sysop
# sees the run is alive.
new_bbs alive
make_odd SF/LOGS/CALLERS.LOG zero
korval_in_terminal alive
wait_for_text "Scanning Line Number: 1"
row_changed() { [ "$(screen_row 7)" != "$1" ]; }
first=$(screen_row 7)
wait_for -t 10 row_changed "$first" || fail "log as zero: row 7 never changed from $first"
second=$(screen_row 7)
wait_for -t 10 row_changed "$second" || fail "log as zero: row 7 never changed from $second"
echo "log as zero: row 7 went from '$first' to '$second' and on"
signal_and_check "log as zero, the mark turning" TERM

# A pipe whose writer pauses after three lines: while the log waits, the screen shows them read.
for signal in INT TERM HUP; do
  what="log pipe whose writer pauses, SIG$signal"
  new_bbs "pause_$signal"
  make_odd SF/LOGS/CALLERS.LOG fifo
  # Opened for reading and writing, the pipe never blocks this script.
  exec 3<>"$BBS/SF/LOGS/CALLERS.LOG"
  printf 'Caller one, 14400 BPS, node 1\r\nCaller two, 2400 BPS, node 2\r\nCaller three, node 3\r\n' >&3
  korval_in_terminal "pause_$signal"
  wait_for_text "Scanning Line Number: 3" 10
  signal_and_check "$what" "$signal"
  exec 3>&-
done

# A hostile local user swaps the four files, as fast as it can, between plain files, pipes without
# writer and links to /dev/zero: no run may hang. Each run is asked to end after half a second and
# killed, as a fault, only if it is still there ten seconds later.
SWAP_RUNS=${SWAP_RUNS:-30}
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  new_bbs swapped
  chmod -R a+rwX "$BBS"
  for file in KORVAL/KORVAL.CFG KORVAL/STATCOL.CFG SF/SFNODE.DAT SF/LOGS/CALLERS.LOG; do
    cp "$BBS/$file" "$BBS/$file.plain"
  done
  chmod -R a+rwX "$BBS"
  chmod a+x "$E2E_DIR" "$E2E_DIR/swapped"
  setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c '
    cd "$1" || exit 1
    swaps=0
    while [ ! -e "$2" ]; do
      for file in KORVAL/KORVAL.CFG KORVAL/STATCOL.CFG SF/SFNODE.DAT SF/LOGS/CALLERS.LOG; do
        # The settings files are mostly plain, so that many runs come as far as the log.
        kind=$((RANDOM % 6))
        [ "$file" == SF/LOGS/CALLERS.LOG ] && kind=$((kind % 3))
        case $kind in
          0) mkfifo "$file.new" ;;
          1) ln -s /dev/zero "$file.new" ;;
          *) cp "$file.plain" "$file.new" ;;
        esac
        mv -fT "$file.new" "$file" 2>/dev/null || rm -f "$file.new"
        swaps=$((swaps + 1))
      done
    done
    echo "$swaps" >swaps.count' swapper "$BBS" "$E2E_DIR/stop_swapping" &
  swapper=$!
  declare -A outcomes=()
  for ((run = 0; run < SWAP_RUNS; run++)); do
    code=0
    korval_plain timeout -s KILL 10 "$SIGNAL_AFTER_BIN" TERM 500000 "$KORVAL_BIN" || code=$?
    outcomes[$code]=$((${outcomes[$code]:-0} + 1))
    case $code in
      0 | 2 | 5 | 143) ;;
      *) fail "swapped files, run $run: exit code $code"; cat "$E2E_DIR/err" >&2 ;;
    esac
  done
  touch "$E2E_DIR/stop_swapping"
  wait "$swapper"
  summary=""
  for code in "${!outcomes[@]}"; do summary+=" exit $code: ${outcomes[$code]};"; done
  swaps=$(cat "$BBS/swaps.count" 2>/dev/null)
  echo "swapped files: $SWAP_RUNS runs against ${swaps:-no} swaps by nobody:$summary"
  [ "${swaps:-0}" -gt 0 ] || fail "swapped files: the swapper never ran"
  check "swapped files: temporary files" "" "$(find "$BBS" -name '~KV?????.TMP')"
else
  echo "skipped without root (or setpriv): the swapping user nobody is left out"
fi

e2e_finish
