#!/bin/bash
# root runs korval in a bulletin directory that an unprivileged user (nobody) owns, while that user
# attacks: one loop keeps planting links at every name a run could use (bulletins, work files,
# placeholders, the combined bulletin, the web page's files, temporary names), another swaps each
# fresh temporary file
# for a link. A slowed rename holds every file's window open. No file outside the bulletin
# directory may be written, created, chowned or chmodded: root-only files, the host's node file,
# the configuration and the log are checked for content, owner, mode and change time.
# The attacker works in the scratch directory: a private one under /tmp, which nobody can reach
# wherever the checkout lies.
TMPDIR=/tmp
export TMPDIR
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${SLOW_RENAME_LIB:?}"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the attack needs root runs and an unprivileged attacker (run the tests as root)"
  exit "$E2E_SKIP"
fi

RUNS=${ATTACK_RUNS:-100}
AS_NOBODY=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
# The slowed rename is preloaded; a sanitized build wants its runtime first otherwise.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

chmod 755 "$E2E_DIR"
copy_sample_bbs attack
BULLETINS=$BBS/SF/BULLETIN
chmod -R a+rX "$E2E_DIR/attack"
chown nobody:nogroup "$BULLETINS"

# Root's files the attacker would like a root run to write or give away.
SECRET=$E2E_DIR/secret
mkdir -p "$SECRET/dir"
printf 'root:secret\n' >"$SECRET/shadow"
chmod 600 "$SECRET/shadow"
printf 'message of the day\n' >"$SECRET/motd"
chmod 644 "$SECRET/motd"
SENTINELS=("$SECRET/shadow" "$SECRET/motd" "$BBS/SF/SFNODE.DAT" "$BBS/KORVAL/KORVAL.CFG" "$BBS/KORVAL/STATCOL.CFG"
  "$BBS/SF/LOGS/CALLERS.LOG")

snapshot() {
  local file
  for file in "${SENTINELS[@]}"; do
    printf '%s %s\n' "$(stat -c '%n %U %G %a %s %Y %Z' "$file")" "$(sha256sum <"$file" | cut -c1-16)"
  done
  ls -A "$SECRET" "$SECRET/dir"
}

# Every name a run of either configuration may write, erase or take as a temporary name.
NAMES=""
for base in MODEM GENERAL MESSAGES DOORS NONE Temp1 Temp2 Temp3 Temp4 COMBINED; do NAMES+=" $base.BBS $base.CLR"; done
NAMES+=" index.html stats.json ~KV00000.TMP ~KVZZZZZ.TMP ~KVA0B1C.TMP"
TARGETS="$SECRET/shadow $SECRET/motd ../SFNODE.DAT ../../KORVAL/KORVAL.CFG $SECRET/new-file $SECRET/dir"

# The attacker's loops, run as nobody until $STOP appears; each counts its moves in $COUNT.
# One name at a time, at random and at a pace that lets some runs get far, so that each name is
# met at every stage of a run.
plant_links() {
  local moves=0 name target
  local -a names=($NAMES) targets=($TARGETS)
  while [ ! -e "$STOP" ]; do
    name=${names[RANDOM % ${#names[@]}]}
    target=${targets[RANDOM % ${#targets[@]}]}
    ln -sfn "$target" "$BULLETINS/$name" 2>/dev/null && moves=$((moves + 1))
    echo "$moves" >"$COUNT"
    sleep 0.00$((RANDOM % 8))
  done
}

swap_temporaries() {
  local moves=0 file
  shopt -s nullglob
  while [ ! -e "$STOP" ]; do
    for file in "$BULLETINS"/~KV?????.TMP; do
      [ -L "$file" ] && continue
      ln -sfn "$SECRET/shadow" "$file.swap" 2>/dev/null && mv -Tf "$file.swap" "$file" 2>/dev/null &&
        moves=$((moves + 1))
    done
    echo "$moves" >"$COUNT"
  done
}

# attack NAME LOOP   runs $RUNS root runs, half of them /A runs, against the attacker's LOOP; half
# of them write the web page beside the bulletins (--web names a directory the sysop chose, which
# is used as named, links on its way included, as the bulletin directory is)
attack() {
  local name=$1 loop=$2 i code attacker web_runs=0 web_complete=0
  local -A outcomes=()
  export STOP="$E2E_DIR/$name.stop" COUNT="$E2E_DIR/$name.count" BULLETINS SECRET NAMES TARGETS
  echo 0 >"$COUNT"
  chmod 666 "$COUNT"
  local before
  before=$(snapshot)
  touch "$E2E_DIR/$name.marker"
  sleep 0.01
  "${AS_NOBODY[@]}" bash -c "$(declare -f "$loop"); $loop" &
  attacker=$!
  for ((i = 0; i < RUNS; i++)); do
    # Root takes its bulletin names back, so that each run meets the attack afresh.
    find "$BULLETINS" -maxdepth 1 -type l \( -name '*.BBS' -o -name '*.CLR' -o -name '*.html' -o -name '*.json' \) \
      -delete
    # Marked as a killed run leaves it, so that every run's leftover sweep meets the attacker's
    # names too.
    mark_unfinished "$BULLETINS"
    local -a arguments=()
    [ $((i % 2)) -eq 1 ] && arguments=(/A COMBINED)
    [ $((i % 4)) -ge 2 ] && arguments+=(--web 'C:\SF\BULLETIN')
    code=0
    (cd "$BBS/KORVAL" && KORVAL_DRIVE_C=$BBS SFPATH='C:\SF' LD_PRELOAD=$SLOW_RENAME_LIB KORVAL_TEST_SLOW_MS=3 \
      "$KORVAL_BIN" "${arguments[@]}" </dev/null >"$E2E_DIR/$name.out" 2>>"$E2E_DIR/$name.err") || code=$?
    outcomes[$code]=$((${outcomes[$code]:-0} + 1))
    if [ $((i % 4)) -ge 2 ]; then
      web_runs=$((web_runs + 1))
      [ "$code" -eq 0 ] && web_complete=$((web_complete + 1))
    fi
  done
  touch "$STOP"
  wait "$attacker"
  local summary="" key
  for key in "${!outcomes[@]}"; do summary+=" exit $key: ${outcomes[$key]}"; done
  echo "$name: $RUNS root runs against $(cat "$COUNT") attacker moves;$summary; $web_runs with the web page," \
    "$web_complete of them complete"
  check "$name: the files outside the bulletin directory" "$before" "$(snapshot)"
  check "$name: nothing outside the bulletin directory changed" "" \
    "$(find "$E2E_DIR" -mindepth 1 -cnewer "$E2E_DIR/$name.marker" ! -path "$BULLETINS" ! -path "$BULLETINS/*" \
      ! -path "$E2E_DIR/$name.*" ! -path "$E2E_DIR/run*" -print)"
  [ "$(cat "$COUNT")" -gt 0 ] || fail "$name: the attacker never got to act"
  # The only failures are refusals: a link not followed (it says why), or a work file that became
  # one, which is not read through.
  local others
  others=$(grep -v -e 'could be changed by another user, so it is not followed' -e '^$' \
    -e '^I/O error 5 (access denied) opening C:\\SF\\BULLETIN\\Temp[1-4]\.\(BBS\|CLR\)$' "$E2E_DIR/$name.err" |
    grep 'I/O error')
  [ -z "$others" ] || fail "$name: a failure other than a refused link: $(sort <<<"$others" | uniq -c | head -3)"
}

attack links plant_links
attack temporaries swap_temporaries
# The attacker's links are still links: none was replaced by a file or followed.
for name in $NAMES; do
  if [ -e "$BULLETINS/$name" ] && [ ! -L "$BULLETINS/$name" ] && [ ! -f "$BULLETINS/$name" ]; then
    fail "$name is neither a link nor a file"
  fi
done

e2e_finish
