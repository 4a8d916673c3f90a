#!/bin/bash
# korval runs that overlap on one bulletin directory (cron and a run by hand, a slow disk): pairs and
# quadruples started together in the normal, /A and NONE configurations, while a reader compares
# every visible bulletin with the reference in a loop. The directory lock makes each run wait for
# the one before and then do its whole work: every run ends with 0, every read finds a complete
# bulletin, no temporary, work or placeholder file is left. A run killed while another waits leaves
# the survivor complete; a waiting run ends on SIGTERM, SIGHUP and SIGINT touching nothing. Two
# korcolor sessions in one directory: the second refuses at once, the first saves its choices.
# Triples with --web on one web directory that none of them finds: made once, every run complete.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${SLOW_RENAME_LIB:?}" "${KORCOLOR_BIN:?}"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

PAIRS=${OVERLAP_PAIRS:-200}
QUADRUPLES=${OVERLAP_QUADRUPLES:-100}
CONFIGURATIONS="normal append placeholder"

# One copy of the sample BBS per configuration, each with its start directory and visible bulletins.
declare -A BBS_OF VISIBLE_OF ARGUMENTS_OF
for configuration in $CONFIGURATIONS; do
  copy_sample_bbs "$configuration"
  BBS_OF[$configuration]=$BBS
done
printf 'N\r\nMODEM\r\nGENERAL\r\nNONE\r\nDOORS\r\n' >"${BBS_OF[placeholder]}/KORVAL/KORVAL.CFG"
VISIBLE_OF[normal]="DOORS.BBS DOORS.CLR GENERAL.BBS GENERAL.CLR MESSAGES.BBS MESSAGES.CLR MODEM.BBS MODEM.CLR"
VISIBLE_OF[append]="COMBINED.BBS COMBINED.CLR"
VISIBLE_OF[placeholder]="DOORS.BBS DOORS.CLR GENERAL.BBS GENERAL.CLR MODEM.BBS MODEM.CLR"
ARGUMENTS_OF=([normal]="" [append]="/A COMBINED" [placeholder]="")

# run_in CONFIGURATION [ENV=VALUE...]   one run there; prints "exit start end" (microseconds)
run_in() {
  local configuration=$1 start code=0
  shift
  local bbs=${BBS_OF[$configuration]}
  start=${EPOCHREALTIME/./}
  (cd "$bbs/KORVAL" && exec env KORVAL_DRIVE_C="$bbs" SFPATH='C:\SF' "$@" "$KORVAL_BIN" ${ARGUMENTS_OF[$configuration]} \
    </dev/null >/dev/null 2>>"$E2E_DIR/$configuration.err") || code=$?
  echo "$code $start ${EPOCHREALTIME/./}"
}

# The reference bulletins: one run alone in each configuration.
for configuration in $CONFIGURATIONS; do
  read -r code _ <<<"$(run_in "$configuration")"
  check "$configuration: the run alone" 0 "$code"
  mkdir -p "$E2E_DIR/reference.$configuration"
  for name in ${VISIBLE_OF[$configuration]}; do
    cp "${BBS_OF[$configuration]}/SF/BULLETIN/$name" "$E2E_DIR/reference.$configuration/"
  done
done

# Compares every visible bulletin with its reference until $E2E_DIR/stop appears; counts in
# $E2E_DIR/reads and $E2E_DIR/bad_reads.
reader() {
  local reads=0 bad=0 configuration name
  while [ ! -e "$E2E_DIR/stop" ]; do
    for configuration in $CONFIGURATIONS; do
      for name in ${VISIBLE_OF[$configuration]}; do
        if ! cmp -s "${BBS_OF[$configuration]}/SF/BULLETIN/$name" "$E2E_DIR/reference.$configuration/$name"; then
          bad=$((bad + 1))
          echo "$configuration/$name" >>"$E2E_DIR/bad_reads.names"
        fi
        reads=$((reads + 1))
      done
    done
  done
  echo "$reads" >"$E2E_DIR/reads"
  echo "$bad" >"$E2E_DIR/bad_reads"
}

# together COUNT GROUP   starts GROUP runs at once COUNT times, the configurations in turn, with a
# slowed rename (2 ms) so that a run lasts long enough to be overlapped
together() {
  local count=$1 group=$2 i j configuration overlapped=0 waited=0 failed=0
  for ((i = 0; i < count; i++)); do
    local -a configurations=($CONFIGURATIONS)
    configuration=${configurations[i % 3]}
    local -a pids=()
    for ((j = 0; j < group; j++)); do
      run_in "$configuration" LD_PRELOAD="$SLOW_RENAME_LIB" KORVAL_TEST_SLOW_MS=2 >"$E2E_DIR/group.$j" &
      pids+=($!)
    done
    wait "${pids[@]}"
    local -a codes=() starts=() ends=()
    for ((j = 0; j < group; j++)); do
      read -r "codes[j]" "starts[j]" "ends[j]" <"$E2E_DIR/group.$j"
      [ "${codes[j]}" -eq 0 ] || failed=$((failed + 1))
    done
    # Overlapped: all of the group were alive at one moment. Waited: the group took at least as
    # long as its runs one after the other would (each run alone is at least its renames long).
    local latest_start=${starts[0]} earliest_end=${ends[0]} first=${starts[0]} last=${ends[0]}
    for ((j = 1; j < group; j++)); do
      [ "${starts[j]}" -gt "$latest_start" ] && latest_start=${starts[j]}
      [ "${ends[j]}" -lt "$earliest_end" ] && earliest_end=${ends[j]}
      [ "${starts[j]}" -lt "$first" ] && first=${starts[j]}
      [ "${ends[j]}" -gt "$last" ] && last=${ends[j]}
    done
    [ "$latest_start" -lt "$earliest_end" ] && overlapped=$((overlapped + 1))
    [ $((last - first)) -ge $((group * RENAME_TIME)) ] && waited=$((waited + 1))
  done
  echo "$count groups of $group: $overlapped started while all were running, $waited took at least $group runs' renames one after the other, $failed runs failed"
  check "groups of $group: failed runs" 0 "$failed"
  [ "$overlapped" -gt $((count * 9 / 10)) ] || fail "groups of $group: only $overlapped of $count overlapped"
}

# The renames of a normal run alone, slowed to 2 ms each: 8 of them.
RENAME_TIME=$((8 * 2000))
reader &
READER=$!
together "$PAIRS" 2
together "$QUADRUPLES" 4
touch "$E2E_DIR/stop"
wait "$READER"
echo "the reader compared $(cat "$E2E_DIR/reads") bulletins with the reference: $(cat "$E2E_DIR/bad_reads") differed"
check "reads that found no complete bulletin" 0 "$(cat "$E2E_DIR/bad_reads")"
[ "$(cat "$E2E_DIR/reads")" -gt 1000 ] || fail "the reader read only $(cat "$E2E_DIR/reads") bulletins"
for configuration in $CONFIGURATIONS; do
  check "$configuration: files left" "${VISIBLE_OF[$configuration]}" \
    "$(ls "${BBS_OF[$configuration]}/SF/BULLETIN" | sort | tr '\n' ' ' | sed 's/ $//')"
  # A run that waits says so, one line on standard error (its output is no terminal); nothing else.
  waits=$(grep -c "^Waiting up to 600 seconds for C:\\\\SF\\\\BULLETIN\\\\, which another program has locked$" \
    "$E2E_DIR/$configuration.err" || true)
  echo "$configuration: $waits runs said they waited"
  check "$configuration: reports" "" "$(grep -v '^Waiting up to 600 seconds for ' "$E2E_DIR/$configuration.err")"
done

# The lock itself: while another process holds the bulletin directory, a run waits, touching
# nothing, and does its whole work once the holder lets go.
BULLETINS=${BBS_OF[normal]}/SF/BULLETIN
for name in ${VISIBLE_OF[normal]}; do printf 'previous\r\n' >"$BULLETINS/$name"; done
flock "$BULLETINS" sleep 0.5 &
HOLDER=$!
while flock -n "$BULLETINS" true; do sleep 0.01; done
run_in normal >"$E2E_DIR/waited" &
RUN=$!
sleep 0.3
check "while the directory is held: bulletins" "8" "$(grep -l '^previous' "$BULLETINS"/* | wc -l)"
released=${EPOCHREALTIME/./}
wait "$HOLDER"
wait "$RUN"
read -r code start end <"$E2E_DIR/waited"
check "the waiting run: exit code" 0 "$code"
echo "a run started while the directory was held for 0.5 s took $(((end - start) / 1000)) ms"
[ $((end - start)) -ge 400000 ] || fail "the run did not wait for the lock: $(((end - start) / 1000)) ms"
for name in ${VISIBLE_OF[normal]}; do
  cmp -s "$BULLETINS/$name" "$E2E_DIR/reference.normal/$name" || fail "after the wait: $name incomplete"
done

# The process of a run, once it waits for the lock (it says so on standard error, $2).
wait_until_waiting() {
  local pid=$1 errors=$2 i
  for ((i = 0; i < 500; i++)); do
    grep -qs '^Waiting up to ' "$errors" && return 0
    sleep 0.01
  done
  fail "run $pid never waited for the lock"
}

# The pid of the run's korval process, once it holds the lock.
slow_run() {
  (cd "${BBS_OF[normal]}/KORVAL" && exec env KORVAL_DRIVE_C="${BBS_OF[normal]}" SFPATH='C:\SF' \
    LD_PRELOAD="$SLOW_RENAME_LIB" KORVAL_TEST_SLOW_MS=150 "$KORVAL_BIN" </dev/null >/dev/null 2>&1) &
  SLOW=$!
  while flock -n "$BULLETINS" true; do sleep 0.005; done
}

quick_run() {
  # The line of the run before must not be taken for this one's, which is signalled once it shows.
  rm -f "$E2E_DIR/quick.err"
  (cd "${BBS_OF[normal]}/KORVAL" && exec env KORVAL_DRIVE_C="${BBS_OF[normal]}" SFPATH='C:\SF' "$KORVAL_BIN" \
    </dev/null >/dev/null 2>"$E2E_DIR/quick.err") &
  QUICK=$!
  wait_until_waiting "$QUICK" "$E2E_DIR/quick.err"
}

# The run holding the lock killed: the one waiting takes over, removes the killed run's temporary
# file and leaves a complete set.
for name in ${VISIBLE_OF[normal]}; do printf 'previous\r\n' >"$BULLETINS/$name"; done
slow_run
quick_run
sleep 0.2
kill -KILL "$SLOW"
code=0
wait "$QUICK" || code=$?
wait "$SLOW" 2>/dev/null
check "the survivor of a killed run: exit code" 0 "$code"
for name in ${VISIBLE_OF[normal]}; do
  cmp -s "$BULLETINS/$name" "$E2E_DIR/reference.normal/$name" || fail "the survivor's $name incomplete"
done
check "the survivor of a killed run: files" "${VISIBLE_OF[normal]}" "$(ls "$BULLETINS" | sort | tr '\n' ' ' | sed 's/ $//')"

# The waiting run asked to end: it ends with the signal's code at once, touching nothing; the
# run it waited for completes.
for signal in TERM HUP INT; do
  for name in ${VISIBLE_OF[normal]}; do printf 'previous\r\n' >"$BULLETINS/$name"; done
  slow_run
  quick_run
  kill -"$signal" "$QUICK"
  code=0
  wait "$QUICK" || code=$?
  case $signal in TERM) expected=143 ;; HUP) expected=129 ;; INT) expected=255 ;; esac
  check "a waiting run ended by SIG$signal: exit code" "$expected" "$code"
  check "a waiting run ended by SIG$signal: report" \
    'Waiting up to 600 seconds for C:\SF\BULLETIN\, which another program has locked' "$(cat "$E2E_DIR/quick.err")"
  code=0
  wait "$SLOW" || code=$?
  check "the run it waited for: exit code" 0 "$code"
  for name in ${VISIBLE_OF[normal]}; do
    cmp -s "$BULLETINS/$name" "$E2E_DIR/reference.normal/$name" || fail "SIG$signal: $name incomplete"
  done
  check "SIG$signal: files" "${VISIBLE_OF[normal]}" "$(ls "$BULLETINS" | sort | tr '\n' ' ' | sed 's/ $//')"
done

# Two korcolor sessions in one directory.
work="$E2E_DIR/colours"
mkdir -p "$work"
printf '4\r\n9\r\n11\r\n14\r\n10\r\n13\r\n3\r\n12\r\n' >"$work/STATCOL.CFG"
cp "$work/STATCOL.CFG" "$E2E_DIR/colours_before"
start_in_terminal -C "$work" -- "$KORCOLOR_BIN"
wait_for_text "[EXTERIOR BOX]"
FIRST=$E2E_TARGET
run_to_file -C "$work" "$E2E_DIR/second.out" "$E2E_DIR/second.err" -- "$KORCOLOR_BIN"
check "the second session: exit code" 32 "$EXIT_CODE"
check "the second session: report" \
  "I/O error 32 (sharing violation) locking .: another program has locked it" \
  "$(cat "$E2E_DIR/second.err")"
check "the second session: STATCOL.CFG kept" "" "$(cmp "$work/STATCOL.CFG" "$E2E_DIR/colours_before" 2>&1)"
E2E_TARGET=$FIRST
send_keys +
for _ in 1 2 3 4 5 6 7 8; do send_keys Enter; done
wait_for_exit
check "the first session: exit code" 0 "$EXIT_CODE"
check "the first session: its choices saved" "1 8" "$(head -1 "$work/STATCOL.CFG" | tr -d '\r') $(wc -l <"$work/STATCOL.CFG")"
check "the sessions' files" "STATCOL.CFG" "$(ls -A "$work")"

# Three runs at once on three boards, whose bulletin directories hold no run back, with the web
# page in one directory that is not there yet: one makes it, each locks it before writing, every
# run ends with 0 and leaves the four files whole, nothing else, and the history holds each run once.
WEB_TRIPLES=${OVERLAP_WEB_TRIPLES:-20}
for j in 1 2 3; do
  copy_sample_bbs "web$j"
done
web_faults=0
for ((i = 0; i < WEB_TRIPLES; i++)); do
  rm -rf "$E2E_DIR/www"
  for j in 1 2 3; do
    board="$E2E_DIR/web$j/drive_c"
    (cd "$board/KORVAL" && KORVAL_DRIVE_C=$board SFPATH='C:\SF' "$KORVAL_BIN" --web "$E2E_DIR/www" </dev/null \
      >/dev/null 2>"$E2E_DIR/web.$j.err"; echo $? >"$E2E_DIR/web.$j.code") &
  done
  wait
  for j in 1 2 3; do
    [ "$(cat "$E2E_DIR/web.$j.code")" == 0 ] || { web_faults=$((web_faults + 1)); cat "$E2E_DIR/web.$j.err" >&2; }
  done
  [ "$(ls -A "$E2E_DIR/www" | tr '\n' ' ')" == "history.csv history.json index.html stats.json " ] ||
    web_faults=$((web_faults + 1))
  tail -c 8 "$E2E_DIR/www/index.html" | grep -q '</html>' || web_faults=$((web_faults + 1))
  # One after the other under the lock: the history holds each run once.
  [ "$(grep -c '"time": ' "$E2E_DIR/www/history.json")" == 3 ] || web_faults=$((web_faults + 1))
done
echo "web page: $((WEB_TRIPLES * 3)) runs of three boards in $WEB_TRIPLES triples on a new web directory," \
  "$web_faults faults"
check "web page: overlapping runs on a new web directory" 0 "$web_faults"

e2e_finish
