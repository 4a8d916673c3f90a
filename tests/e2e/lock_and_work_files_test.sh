#!/bin/bash
# The bulletin directory's lock and the /A run's work files against other users and signals:
# one directory reached by two spellings (".\GENERAL", "/A .\ALL") is locked once and the run
# ends; a lock held by a user who may only read the directory holds a run back for
# KORVAL_LOCK_WAIT seconds at most (exit 32, the directory named on standard error); SIGTERM at
# random moments of /A runs leaves no work or temporary file; a user who swaps the work files for
# hard links to a root-only file (where fs.protected_hardlinks=0 lets them) never gets it copied into a bulletin.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${SLOW_RENAME_LIB:?}" "${SIGNAL_AFTER_BIN:?}"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
SIGTERM_RUNS=${SIGTERM_RUNS:-100}
HARDLINK_RUNS=${HARDLINK_RUNS:-60}
SIGKILL_RUNS=${SIGKILL_RUNS:-100}
AS_NOBODY=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

# The names a run leaves in the bulletin directory besides the bulletins: none may stay.
leftovers() { (cd "$1" && ls -A | grep -E '^(Temp[1-4]\.(BBS|CLR)|~KV.....\.TMP)$' | tr '\n' ' '); }

# One directory by two spellings: the run must end (it used to wait for itself for ever).
copy_sample_bbs spellings
printf 'N\r\nMODEM\r\n.\\GENERAL\r\nMESSAGES\r\nDOORS\r\n' >"$BBS/KORVAL/KORVAL.CFG"
run_korval "$E2E_DIR/spellings.out" "$E2E_DIR/spellings.err" -- timeout 30 "$KORVAL_BIN"
check ".\\GENERAL in KORVAL.CFG: exit code" 0 "$EXIT_CODE"
check ".\\GENERAL in KORVAL.CFG: bulletins" "$SAMPLE_BULLETINS" "$(ls "$BULLETINS" | sort | tr '\n' ' ' | sed 's/ $//')"
check ".\\GENERAL in KORVAL.CFG: reports" "" "$(cat "$E2E_DIR/spellings.err")"
printf 'N\r\nMODEM\r\nGENERAL\r\nMESSAGES\r\nDOORS\r\n' >"$BBS/KORVAL/KORVAL.CFG"
run_korval "$E2E_DIR/spellings.out" "$E2E_DIR/spellings.err" -- timeout 30 "$KORVAL_BIN" /A '.\ALL'
check "/A .\\ALL: exit code" 0 "$EXIT_CODE"
check "/A .\\ALL: the combined bulletin" "ALL.BBS ALL.CLR" \
  "$(ls "$BULLETINS" | grep -v -E '^(DOORS|GENERAL|MESSAGES|MODEM)\.' | sort | tr '\n' ' ' | sed 's/ $//')"
check "/A .\\ALL: reports" "" "$(cat "$E2E_DIR/spellings.err")"
check "/A .\\ALL: the directory's mark" unmarked "$(unfinished_mark "$BULLETINS")"

# SIGTERM at random moments (0 to 100 ms) of /A runs, slowed to last about 80 ms: every way out
# erases the work files and the temporary file, and the mark goes with them.
copy_sample_bbs sigterm
declare -A outcomes=()
left=0
for ((i = 0; i < SIGTERM_RUNS; i++)); do
  # signal_after sends the signal to korval itself, once korval catches it: a shell between would
  # take it first.
  code=0
  (cd "$BBS/KORVAL" && exec env KORVAL_DRIVE_C="$BBS" SFPATH='C:\SF' LD_PRELOAD="$SLOW_RENAME_LIB" \
    KORVAL_TEST_SLOW_MS=4 "$SIGNAL_AFTER_BIN" TERM $((RANDOM % 100000)) "$KORVAL_BIN" /A COMBINED \
    </dev/null >/dev/null 2>>"$E2E_DIR/sigterm.err") || code=$?
  outcomes[$code]=$((${outcomes[$code]:-0} + 1))
  names=$(leftovers "$BULLETINS")
  if [ -n "$names" ] || [ "$(unfinished_mark "$BULLETINS")" != unmarked ]; then
    left=$((left + 1))
    echo "run $i (exit $code) left: $names$(unfinished_mark "$BULLETINS")" >&2
    rm -f "$BULLETINS"/Temp[1-4].* "$BULLETINS"/~KV?????.TMP
    setfattr -x user.korval.unfinished "$BULLETINS" 2>/dev/null || true
  fi
done
summary=""
for code in "${!outcomes[@]}"; do summary+=" exit $code: ${outcomes[$code]}"; done
echo "SIGTERM at random moments of $SIGTERM_RUNS /A runs:$summary; $left left a work or temporary file or the mark"
check "SIGTERM'd /A runs that left a file or the mark" 0 "$left"
[ "${outcomes[143]:-0}" -gt $((SIGTERM_RUNS / 4)) ] || fail "only ${outcomes[143]:-0} runs were ended by SIGTERM"
[ $((${outcomes[143]:-0} + ${outcomes[0]:-0})) -eq "$SIGTERM_RUNS" ] || fail "SIGTERM'd /A runs ended otherwise:$summary"
check "SIGTERM'd /A runs: reports" "" "$(cat "$E2E_DIR/sigterm.err")"

# A killed run's mark (this one as an older version, which records no work file, sets it) in a
# bulletin directory and a web directory holding files of the work files' names: the sysop's, or
# the combined bulletin of "/A Temp1". The next run erases the killed run's temporary file and
# no file of those names.
copy_sample_bbs marked
WEB=$E2E_DIR/marked/www
mkdir -p "$WEB"
for name in Temp1.BBS TEMP2.CLR temp4.bbs; do
  printf "the sysop's %s\r\n" "$name" >"$BULLETINS/$name"
  printf "the sysop's %s\r\n" "$name" >"$WEB/$name"
done
printf 'half a bulletin' >"$BULLETINS/~KVDEAD0.TMP"
printf 'half a page' >"$WEB/~KVDEAD1.TMP"
mark_unfinished "$BULLETINS"
mark_unfinished "$WEB"
run_korval "$E2E_DIR/marked.out" "$E2E_DIR/marked.err" -- "$KORVAL_BIN" --web "$WEB"
check "a killed run's mark: exit code" 0 "$EXIT_CODE"
check "a killed run's mark: the temporary files erased" "" "$(leftovers "$BULLETINS" | grep -o '~KV.....\.TMP')$(
  cd "$WEB" && ls -A | grep -E '^~KV')"
for name in Temp1.BBS TEMP2.CLR temp4.bbs; do
  check "a killed run's mark: the sysop's $name kept" "the sysop's $name" "$(tr -d '\r' <"$BULLETINS/$name")"
  check "a killed run's mark: the sysop's $name in the web directory kept" "the sysop's $name" "$(tr -d '\r' <"$WEB/$name")"
done
check "a killed run's mark: the marks" "unmarked unmarked" "$(unfinished_mark "$BULLETINS") $(unfinished_mark "$WEB")"
# The combined bulletin of "/A Temp1" in a marked directory, the run's own sweep: kept until this
# run's work file takes its name, then made anew.
copy_sample_bbs combined_temp1
printf 'last night\r\n' >"$BULLETINS/Temp1.BBS"
mark_unfinished "$BULLETINS"
run_korval "$E2E_DIR/temp1.out" "$E2E_DIR/temp1.err" -- "$KORVAL_BIN" /A Temp1
check "/A Temp1 in a marked directory: exit code" 0 "$EXIT_CODE"
check "/A Temp1 in a marked directory: files" "Temp1.BBS Temp1.CLR" "$(ls "$BULLETINS" | tr '\n' ' ' | sed 's/ $//')"
check "/A Temp1 in a marked directory: the combined bulletin" 4 "$(grep -c $'\x10' "$BULLETINS/Temp1.BBS")"

# SIGKILL at random moments of /A Temp1 runs, slowed to last about 80 ms, then a normal run: that
# run erases the temporary files and the work files the killed run left as they are, never the
# combined bulletin the killed run's plain merge had made, nor a file the sysop put at a work
# file's name after the kill.
copy_sample_bbs sigkill
KILLED_NAMES=(Temp1.BBS Temp1.CLR Temp2.BBS Temp2.CLR Temp3.BBS Temp3.CLR Temp4.BBS Temp4.CLR)
combined_kept=0 combined_lost=0 work_left=0 torn=0 temporary_left=0 sysop_lost=0 failed=0
slowed_temp1() {
  (cd "$BBS/KORVAL" && exec env KORVAL_DRIVE_C="$BBS" SFPATH='C:\SF' LD_PRELOAD="$SLOW_RENAME_LIB" \
    KORVAL_TEST_SLOW_MS=4 "$@" /A Temp1 </dev/null >/dev/null 2>/dev/null) || true
}
# The kills fall in the second half of a whole run as long as this machine takes for one now,
# where the merges are.
start=${EPOCHREALTIME/./}
slowed_temp1 "$KORVAL_BIN"
whole=$((${EPOCHREALTIME/./} - start))
for ((i = 0; i < SIGKILL_RUNS; i++)); do
  rm -f "$BULLETINS"/Temp[1-4].* "$BULLETINS"/~KV?????.TMP
  setfattr -x user.korval.unfinished "$BULLETINS" 2>/dev/null || true
  slowed_temp1 "$SIGNAL_AFTER_BIN" KILL $((whole / 2 + RANDOM % (whole / 2 + 1))) "$KORVAL_BIN"
  # What the kill left: a combined file holds the four bulletins' trailers.
  declare -A combined=()
  for name in Temp1.BBS Temp1.CLR; do
    [ -f "$BULLETINS/$name" ] && [ "$(grep -c $'\x10' "$BULLETINS/$name")" -eq 4 ] &&
      combined[$name]=$(sha256sum <"$BULLETINS/$name")
  done
  # The sysop's own file at a work file's name the killed run did not get to.
  sysop=""
  if [ ! -e "$BULLETINS/Temp4.CLR" ]; then
    printf "the sysop's\r\n" >"$BULLETINS/Temp4.CLR"
    sysop=yes
  fi
  code=0
  (cd "$BBS/KORVAL" && exec env KORVAL_DRIVE_C="$BBS" SFPATH='C:\SF' "$KORVAL_BIN" </dev/null >/dev/null \
    2>>"$E2E_DIR/sigkill.err") || code=$?
  [ "$code" -eq 0 ] || failed=$((failed + 1))
  for name in "${!combined[@]}"; do
    if [ -f "$BULLETINS/$name" ] && [ "$(sha256sum <"$BULLETINS/$name")" = "${combined[$name]}" ]; then
      [ "$name" = Temp1.BBS ] && combined_kept=$((combined_kept + 1))
    else
      combined_lost=$((combined_lost + 1))
      echo "run $i: the combined bulletin $name was taken" >&2
    fi
  done
  if [ -n "$sysop" ] && [ "$(cat "$BULLETINS/Temp4.CLR" 2>/dev/null)" != "the sysop's"$'\r' ]; then
    sysop_lost=$((sysop_lost + 1))
    echo "run $i: the sysop's Temp4.CLR was taken" >&2
  fi
  for name in "${KILLED_NAMES[@]}"; do
    [ -e "$BULLETINS/$name" ] || continue
    [ -n "${combined[$name]:-}" ] && continue
    [ "$name" = Temp4.CLR ] && [ -n "$sysop" ] && continue
    # A kill between a work file's rename and its record in the mark leaves it unrecorded: kept,
    # whole, for the next append run to write again.
    work_left=$((work_left + 1))
    [ "$(grep -c $'\x10' "$BULLETINS/$name")" -eq 1 ] && [ "$(tail -c 3 "$BULLETINS/$name" | od -An -tx1 | tr -d ' ')" = 100d0a ] ||
      torn=$((torn + 1))
  done
  unset combined
  temporary_left=$((temporary_left + $(cd "$BULLETINS" && ls -A | grep -c -E '^~KV.....\.TMP$' || true)))
done
echo "SIGKILL at random moments of $SIGKILL_RUNS /A Temp1 runs of $((whole / 1000)) ms, each followed by a normal run:" \
  "$combined_kept combined plain bulletins kept, $combined_lost combined files taken; $sysop_lost of the sysop's files taken;" \
  "$work_left work files (unrecorded, whole) and $temporary_left temporary files left; $failed normal runs failed"
check "SIGKILL'd /A Temp1 runs: combined bulletins taken by the next run" 0 "$combined_lost"
check "SIGKILL'd /A Temp1 runs: the sysop's files taken by the next run" 0 "$sysop_lost"
check "SIGKILL'd /A Temp1 runs: temporary files left by the next run" 0 "$temporary_left"
check "SIGKILL'd /A Temp1 runs: work files left that are not whole" 0 "$torn"
check "SIGKILL'd /A Temp1 runs: next runs failed" 0 "$failed"
check "SIGKILL'd /A Temp1 runs: the next runs' reports" "" "$(cat "$E2E_DIR/sigkill.err")"
[ "$combined_kept" -gt 0 ] || fail "no kill came after the plain merge"

# Ctrl-Z while a run waits for the lock, at a terminal: the shell gets the terminal back at once;
# fg resumes the wait, which goes on to take the lock once its holder ends, and the run completes.
copy_sample_bbs suspend
bash -c 'exec 9<"$1" && flock 9 && exec sleep 8' holder "$BULLETINS" &
holder=$!
for ((i = 0; i < 500; i++)); do flock -n "$BULLETINS" true || break; sleep 0.01; done
start_shell -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\SF' -e "KORVAL=$KORVAL_BIN"
send_keys -l '"$KORVAL"'; send_keys Enter
wait_for_text "which another program has locked" || fail "Ctrl-Z in the wait: the run never said it waits"
send_keys C-z
wait_for_text "$E2E_PROMPT" || fail "Ctrl-Z in the wait: the shell never got the terminal back"
check "Ctrl-Z in the wait: the bulletins untouched" "" "$(ls "$BULLETINS")"
send_keys -l 'fg'; send_keys Enter
kill "$holder"
wait "$holder" 2>/dev/null
wait_for_text "$E2E_PROMPT" || fail "Ctrl-Z in the wait: the run never ended after fg"
send_keys -l 'echo "korval ended: $?"'; send_keys Enter
wait_for_text "korval ended: 0" || fail "Ctrl-Z in the wait: the run did not end with 0"
check "Ctrl-Z in the wait: bulletins" "$SAMPLE_BULLETINS" "$(ls "$BULLETINS" | sort | tr '\n' ' ' | sed 's/ $//')"

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the lock held by a reader and the hard-link swap need root runs and the user nobody"
  e2e_finish
fi

# The BBS user's tree in the private test directory, for the user nobody.
chmod 755 "$E2E_DIR"
copy_sample_bbs others
chmod -R a+rX "$E2E_DIR/others"
put_previous_bulletins

# A user who may only read the bulletin directory holds its lock: the run waits KORVAL_LOCK_WAIT
# seconds, says for what, and ends with 32, touching nothing.
# One process, so that ending it lets the lock go: the shell takes the lock and becomes the sleep.
"${AS_NOBODY[@]}" bash -c 'exec 9<"$1" && flock 9 && exec sleep 30' holder "$BULLETINS" &
holder=$!
for ((i = 0; i < 500; i++)); do flock -n "$BULLETINS" true || break; sleep 0.01; done
flock -n "$BULLETINS" true && fail "nobody never took the lock"
before=$(cd "$BULLETINS" && sha256sum * | sha256sum)
start=${EPOCHREALTIME/./}
run_korval -e KORVAL_LOCK_WAIT=2 "$E2E_DIR/held.out" "$E2E_DIR/held.err" -- timeout 60 "$KORVAL_BIN"
took=$(((${EPOCHREALTIME/./} - start) / 1000))
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
echo "a run against a lock nobody holds, KORVAL_LOCK_WAIT=2: exit $EXIT_CODE after $took ms"
check "a lock held by a reader: exit code" 32 "$EXIT_CODE"
[ "$took" -ge 2000 ] && [ "$took" -lt 8000 ] || fail "a lock held by a reader: the run ended after $took ms"
check "a lock held by a reader: standard error" \
  "Waiting up to 2 seconds for C:\\SF\\BULLETIN\\, which another program has locked
I/O error 32 (sharing violation) locking C:\\SF\\BULLETIN\\: another program held its lock for 2 seconds (KORVAL_LOCK_WAIT)" \
  "$(cat "$E2E_DIR/held.err")"
check "a lock held by a reader: the bulletins" "$before" "$(cd "$BULLETINS" && sha256sum * | sha256sum)"
check "a lock held by a reader: files" "$SAMPLE_BULLETINS" "$(ls "$BULLETINS" | sort | tr '\n' ' ' | sed 's/ $//')"

# The work files swapped for hard links to a root-only file, where the kernel lets anyone link to
# another user's file (fs.protected_hardlinks=0, its own default): root's /A runs must refuse to
# read them and copy nothing of it. The machine's setting is left as it is: root makes the links
# in a directory of the user's beforehand, the state the user reaches alone where the protection is
# off, and the user moves them over the work files as the runs go.
chown nobody:nogroup "$BULLETINS"
SECRET=$E2E_DIR/secret
POOL=$E2E_DIR/links
mkdir -p "$SECRET" "$POOL"
printf 'root:secret-hash:19000:0:99999:7:::\r\n' >"$SECRET/shadow"
chmod 600 "$SECRET/shadow"
chmod 755 "$SECRET"
for ((i = 0; i < 20 * HARDLINK_RUNS; i++)); do ln "$SECRET/shadow" "$POOL/$i"; done
chown nobody:nogroup "$POOL"
secret_before="$(stat -c '%U %G %a %s %Y' "$SECRET/shadow") $(sha256sum <"$SECRET/shadow")"
export STOP="$E2E_DIR/hardlink.stop" COUNT="$E2E_DIR/hardlink.count" BULLETINS SECRET POOL
echo 0 >"$COUNT"
chmod 666 "$COUNT"
swap_work_files() {
  local moves=0 file
  shopt -s nullglob
  while [ ! -e "$STOP" ]; do
    for file in "$BULLETINS"/Temp[1-4].BBS "$BULLETINS"/Temp[1-4].CLR; do
      [ "$(stat -c %i "$file" 2>/dev/null)" = "$(stat -c %i "$SECRET/shadow")" ] && continue
      mv -f "$POOL/$moves" "$file" 2>/dev/null && moves=$((moves + 1))
    done
    echo "$moves" >"$COUNT"
    [ -e "$POOL/$moves" ] || break
  done
}
touch "$E2E_DIR/hardlink.marker"
sleep 0.01
"${AS_NOBODY[@]}" bash -c "$(declare -f swap_work_files); swap_work_files" &
attacker=$!
declare -A outcomes=()
copied=0
for ((i = 0; i < HARDLINK_RUNS; i++)); do
  code=0
  (cd "$BBS/KORVAL" && exec env KORVAL_DRIVE_C="$BBS" SFPATH='C:\SF' LD_PRELOAD="$SLOW_RENAME_LIB" \
    KORVAL_TEST_SLOW_MS=3 "$KORVAL_BIN" /A COMBINED </dev/null >/dev/null 2>>"$E2E_DIR/hardlink.err") || code=$?
  outcomes[$code]=$((${outcomes[$code]:-0} + 1))
  for file in "$BULLETINS"/COMBINED.BBS "$BULLETINS"/COMBINED.CLR; do
    if [ -e "$file" ] && grep -q 'secret-hash' "$file"; then
      copied=$((copied + 1))
      echo "run $i (exit $code): $(basename "$file") holds the secret" >&2
    fi
  done
done
touch "$STOP"
wait "$attacker"
summary=""
for code in "${!outcomes[@]}"; do summary+=" exit $code: ${outcomes[$code]}"; done
echo "hard links at the work files: $HARDLINK_RUNS root /A runs against $(cat "$COUNT") attacker moves;$summary;" \
  "$copied combined bulletins held the root-only file"
check "hard links at the work files: bulletins holding the root-only file" 0 "$copied"
[ "$(cat "$COUNT")" -gt 0 ] || fail "hard links at the work files: the attacker never got to act"
# The attacker's links change its link count and change time, nothing else.
check "hard links at the work files: the root-only file" "$secret_before" "$(stat -c '%U %G %a %s %Y' "$SECRET/shadow") $(sha256sum <"$SECRET/shadow")"
check "hard links at the work files: nothing outside the bulletin directory changed" "" \
  "$(find "$E2E_DIR" -mindepth 1 -cnewer "$E2E_DIR/hardlink.marker" ! -path "$BULLETINS" ! -path "$BULLETINS/*" \
    ! -path "$E2E_DIR/hardlink.*" ! -path "$SECRET/shadow" ! -path "$POOL" ! -path "$POOL/*" ! -path "$E2E_DIR/run*" -print)"
# The only failures are refusals to read a work file that is not the run's; a work file written
# over the attacker's link says that the link keeps the old content.
if grep -v -e '^$' -e '^I/O error 5 (access denied) opening C:\\SF\\BULLETIN\\Temp[1-4]\.\(BBS\|CLR\): it \(is not the file this run put there\|was swapped for another file while it was opened\|has [0-9]* other name(s) (hard links) and lies in another user'"'"'s directory\), so it is not read$' \
  -e '^C:\\SF\\BULLETIN\\Temp[1-4]\.\(BBS\|CLR\): it has [0-9]* other name(s) (hard links), which keep the previous content$' \
  "$E2E_DIR/hardlink.err" >"$E2E_DIR/hardlink.other"; then
  fail "hard links at the work files: another failure: $(sort "$E2E_DIR/hardlink.other" | uniq -c | head -3)"
fi
e2e_finish
