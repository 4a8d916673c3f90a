#!/bin/bash
# korval killed, interrupted and asked to end at a spread of moments over a run, with a previous set
# of bulletins in place. After each run every bulletin is the previous one or the complete new one.
# A killed run may leave its temporary file, which the next run removes; an interrupted or
# terminated run leaves none, ends with 255 or 143 and gives the terminal back as it found it.
# korcolor likewise, terminated and killed while it waits for a key.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${SIGNAL_AFTER_BIN:?}" "${GENERATOR_BIN:?}"

KILL_RUNS=${KILL_RUNS:-60}
SIGNAL_RUNS=${SIGNAL_RUNS:-12}

# A copy of the sample BBS with the given callers log; sets BBS and BULLETINS.
new_bbs() {
  copy_sample_bbs "$1"
  # korval only reads the log, so the runs share one copy.
  [ -n "${2-}" ] && ln -f "$2" "$BBS/SF/LOGS/CALLERS.LOG"
  return 0
}

# Every run scans in one lane on the portable path: the moments of the signals are spread over a
# run, and a run in four lanes on the vector path is over (160 MiB in about 25 ms) before the first
# moment the terminal's runs take. Signals in lanes are tested by the scan's own tests and by
# odd_files_test.
SLOW_SCAN=(KORVAL_SCAN_LANES=1 KORVAL_MATCH_PATH=portable)

korval_here() {
  (cd "$BBS/KORVAL" && env "${SLOW_SCAN[@]}" KORVAL_DRIVE_C="$BBS" SFPATH='C:\SF' "$@" </dev/null >/dev/null 2>&1)
}

# The state of the bulletin set: "previous", "complete", "mixed" or "damaged <names>" against the
# complete bulletins in $REFERENCE.
bulletin_state() {
  local name previous=0 complete=0 damaged=""
  for name in $SAMPLE_BULLETINS; do
    if cmp -s "$BULLETINS/$name" "$REFERENCE/$name"; then
      complete=$((complete + 1))
    elif [ -f "$BULLETINS/$name" ] && [ "$(cat "$BULLETINS/$name")" == "previous $name"$'\r' ]; then
      previous=$((previous + 1))
    else
      damaged+=" $name"
    fi
  done
  if [ -n "$damaged" ]; then echo "damaged$damaged"
  elif [ "$complete" -eq 0 ]; then echo previous
  elif [ "$previous" -eq 0 ]; then echo complete
  else echo mixed; fi
}

# Temporary files that are not those of a bulletin, anywhere in the BBS.
foreign_temporary_files() {
  find "$BBS" -name '~KV?????.TMP' ! -path "$BULLETINS/*"
}

# Microseconds of the fastest of three complete runs.
fastest_run() {
  local best="" start elapsed
  for _ in 1 2 3; do
    start=$(date +%s%N)
    korval_here "$KORVAL_BIN"
    elapsed=$((($(date +%s%N) - start) / 1000))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  echo "$best"
}

# Runs korval $1 times under signal_after KILL with delays spread evenly over 0 to $2 microseconds,
# restoring the previous set before each run and leaving whatever temporary files a run left.
kill_runs() {
  local runs=$1 span=$2 label=$3 i delay code state leftovers
  local -A outcomes=()
  local with_leftovers=0
  for ((i = 0; i < runs; i++)); do
    delay=$((span * i / (runs - 1)))
    put_previous_bulletins
    code=0
    korval_here "$SIGNAL_AFTER_BIN" KILL "$delay" "$KORVAL_BIN" || code=$?
    state=$(bulletin_state)
    leftovers=$(find "$BULLETINS" -name '~KV?????.TMP' | wc -l)
    [ "$leftovers" -gt 0 ] && with_leftovers=$((with_leftovers + 1))
    # A temporary file left is always under the mark that has the next run look for it.
    if [ "$leftovers" -gt 0 ]; then
      check "$label: kill after ${delay}us: mark" marked "$(unfinished_mark "$BULLETINS")"
    fi
    case "$code/$state" in
      137/previous | 137/mixed | 137/complete | 0/complete) ;;
      *) fail "$label: kill after ${delay}us: exit code $code, bulletins $state" ;;
    esac
    check "$label: kill after ${delay}us: foreign temporary files" "" "$(foreign_temporary_files)"
    outcomes[$state]=$((${outcomes[$state]:-0} + 1))
  done
  echo "$label: $runs kills over ${span}us: ${outcomes[previous]:-0} left the previous set," \
    "${outcomes[mixed]:-0} previous and complete bulletins side by side, ${outcomes[complete]:-0} the complete set;" \
    "$with_leftovers left a temporary file"
}

# A log that takes a while to scan (doubled until a run takes a fifth of a second, up to 8 times),
# and the sample's short log, which leaves the bulletin writing most of the run.
"$GENERATOR_BIN" 20M --seed 7 -o "$E2E_DIR/large.log"
new_bbs timing "$E2E_DIR/large.log"
for _ in 1 2 3; do
  [ "$(fastest_run)" -ge 200000 ] && break
  cat "$E2E_DIR/large.log" "$E2E_DIR/large.log" >"$E2E_DIR/larger.log"
  mv "$E2E_DIR/larger.log" "$E2E_DIR/large.log"
  ln -f "$E2E_DIR/large.log" "$BBS/SF/LOGS/CALLERS.LOG"
done
new_bbs reference "$E2E_DIR/large.log"
korval_here "$KORVAL_BIN" || fail "reference run failed"
REFERENCE="$E2E_DIR/reference.bulletins"
cp -r "$BULLETINS" "$REFERENCE"
new_bbs reference_small
korval_here "$KORVAL_BIN" || fail "small reference run failed"
REFERENCE_SMALL="$E2E_DIR/reference_small.bulletins"
cp -r "$BULLETINS" "$REFERENCE_SMALL"

new_bbs killed "$E2E_DIR/large.log"
LARGE_RUN=$(fastest_run)
echo "a complete run over $(wc -c <"$E2E_DIR/large.log") bytes of log takes ${LARGE_RUN}us"
kill_runs $((KILL_RUNS * 2 / 3)) $((LARGE_RUN * 11 / 10)) "large log"

# The next run removes what the killed ones left, and a planted leftover too.
printf 'half a bulletin' >"$BULLETINS/~KVOLD00.TMP"
mark_unfinished "$BULLETINS"
put_previous_bulletins
korval_here "$KORVAL_BIN"
check "run after the kills: exit code" 0 "$?"
check "run after the kills: bulletins" complete "$(bulletin_state)"
check "run after the kills: temporary files" "" "$(find "$BBS" -name '~KV?????.TMP')"
check "run after the kills: mark" unmarked "$(unfinished_mark "$BULLETINS")"
# A leftover in a directory without the mark is one no run of this kind left: not looked for.
printf 'half a bulletin' >"$BULLETINS/~KVOLD01.TMP"
korval_here "$KORVAL_BIN"
check "unmarked directory: exit code" 0 "$?"
check "unmarked directory: not looked through" "$BULLETINS/~KVOLD01.TMP" "$(find "$BBS" -name '~KV?????.TMP')"
rm "$BULLETINS/~KVOLD01.TMP"

REFERENCE=$REFERENCE_SMALL
new_bbs killed_small
SMALL_RUN=$(fastest_run)
echo "a complete run over the sample log takes ${SMALL_RUN}us"
kill_runs $((KILL_RUNS - KILL_RUNS * 2 / 3)) $((SMALL_RUN * 3 / 2)) "sample log"
korval_here "$KORVAL_BIN"
check "run after the kills of short runs: temporary files" "" "$(find "$BBS" -name '~KV?????.TMP')"
check "run after the kills of short runs: mark" unmarked "$(unfinished_mark "$BULLETINS")"

# Interrupt and termination in a terminal, from 20 ms after the handlers are in place to
# four fifths of a complete run.
REFERENCE="$E2E_DIR/reference.bulletins"
signal_runs() {
  local signal=$1 expected=$2 i delay interrupted=0 completed=0
  local first=20000 last=$((LARGE_RUN * 4 / 5))
  [ "$last" -le "$first" ] && last=$((first + 1000))
  for ((i = 0; i < SIGNAL_RUNS; i++)); do
    delay=$((first + (last - first) * i / (SIGNAL_RUNS - 1)))
    new_bbs "$signal$i" "$E2E_DIR/large.log"
    put_previous_bulletins
    start_in_terminal -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\SF' -e "${SLOW_SCAN[0]}" \
      -e "${SLOW_SCAN[1]}" -- bash -c \
      'stty -g >"$1.before"; "$2" "$3" "$4" "$5"; code=$?; stty -g >"$1.after"; exit $code' \
      keeper "$E2E_DIR/$signal$i.stty" "$SIGNAL_AFTER_BIN" "$signal" "$delay" "$KORVAL_BIN"
    wait_for_exit 60 || continue
    local what="$signal after ${delay}us"
    if [ "$EXIT_CODE" == 0 ]; then
      completed=$((completed + 1))
      check "$what: a run that ended first" complete "$(bulletin_state)"
    else
      interrupted=$((interrupted + 1))
      check "$what: exit code" "$expected" "$EXIT_CODE"
      case "$(bulletin_state)" in previous | mixed | complete) ;; *) fail "$what: bulletins $(bulletin_state)" ;; esac
      [ "$signal" == INT ] && check_contains "$what: ^C on the screen" "^C" "$(screen_text)"
    fi
    check "$what: temporary files" "" "$(find "$BBS" -name '~KV?????.TMP')"
    check "$what: cursor visible" 1 "$(cursor_state | cut -d' ' -f3)"
    check "$what: terminal settings" "$(cat "$E2E_DIR/$signal$i.stty.before")" "$(cat "$E2E_DIR/$signal$i.stty.after")"
  done
  echo "SIG$signal: $SIGNAL_RUNS runs: $interrupted stopped with exit code $expected, $completed ended first"
  [ "$interrupted" -gt 0 ] || fail "SIG$signal: no run was stopped by the signal"
}
signal_runs INT 255
signal_runs TERM 143

# korcolor waiting for a key: terminated, it leaves the previous STATCOL.CFG, no temporary file and
# the terminal as it was; killed, it leaves its temporary file, which its next session removes.
if [ -n "${KORCOLOR_BIN-}" ]; then
  previous_colours=$'4\r\n9\r\n11\r\n14\r\n10\r\n13\r\n3\r\n12\r\n'
  for signal in TERM KILL; do
    work="$E2E_DIR/korcolor_$signal"
    mkdir -p "$work"
    printf '%s' "$previous_colours" >"$work/STATCOL.CFG"
    start_in_terminal -C "$work" -- bash -c \
      'stty -g >"$1.before"; "$2" "$3" 300000 "$4"; code=$?; stty -g >"$1.after"; exit $code' \
      keeper "$work/../korcolor_$signal.stty" "$SIGNAL_AFTER_BIN" "$signal" "$KORCOLOR_BIN"
    wait_for_exit
    check "korcolor $signal: STATCOL.CFG" "${previous_colours}x" "$(cat "$work/STATCOL.CFG"; printf x)"
    if [ "$signal" == TERM ]; then
      check "korcolor TERM: exit code" 143 "$EXIT_CODE"
      check "korcolor TERM: files" "STATCOL.CFG" "$(ls -A "$work")"
      check "korcolor TERM: mark" unmarked "$(unfinished_mark "$work")"
      check "korcolor TERM: cursor visible" 1 "$(cursor_state | cut -d' ' -f3)"
      check "korcolor TERM: terminal settings" "$(cat "$E2E_DIR/korcolor_TERM.stty.before")" \
        "$(cat "$E2E_DIR/korcolor_TERM.stty.after")"
    else
      check "korcolor KILL: exit code" 137 "$EXIT_CODE"
      files=$(ls -A "$work" | tr '\n' ' ' | sed 's/ $//')
      [[ "$files" =~ ^STATCOL\.CFG\ ~KV[0-9A-Z]{5}\.TMP$ ]] || fail "korcolor KILL: files: $files"
      check "korcolor KILL: mark" marked "$(unfinished_mark "$work")"
      start_in_terminal -C "$work" -- "$KORCOLOR_BIN"
      wait_for_text "[EXTERIOR BOX]"
      for _ in 1 2 3 4 5 6 7 8; do send_keys Enter; done
      wait_for_exit
      check "korcolor after a kill: exit code" 0 "$EXIT_CODE"
      check "korcolor after a kill: files" "STATCOL.CFG" "$(ls -A "$work")"
      check "korcolor after a kill: mark" unmarked "$(unfinished_mark "$work")"
    fi
  done
fi

e2e_finish
