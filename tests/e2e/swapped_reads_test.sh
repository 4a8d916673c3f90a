#!/bin/bash
# root's nightly korval in a BBS tree under /tmp that the BBS account (nobody) owns whole, while the
# account attacks every file the run reads (KORVAL.CFG, STATCOL.CFG, SFNODE.DAT, Callers.Log): it
# exchanges each in one step (renameat2 with RENAME_EXCHANGE) with a directory, a link to a file
# only root may read, a hard link to such a file, a device and pipes, and flips between two of them
# as fast as it can. The hard links, the device and root's pipe are made by root in the account's
# directories: the state the account reaches itself where fs.protected_hardlinks is off. Every
# open and read of root's files, the device and the pipes, through any name, is counted: a run may
# read only the file it looked at, and opens no device it refuses.
# READ_ATTACK_RUNS sets the number of runs (300 for a thorough round).
TMPDIR=/tmp
export TMPDIR
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${EXCHANGE_NAMES_BIN:?}" "${WATCH_OPENS_BIN:?}"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: root runs against an unprivileged user, a device made with mknod and hard links to root's files need root"
  exit "$E2E_SKIP"
fi

RUNS=${READ_ATTACK_RUNS:-60}
AS_NOBODY=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
chmod 755 "$E2E_DIR"
copy_sample_bbs account
chown -R nobody:nogroup "$E2E_DIR/account"
# The account's programs lie where it can reach them.
cp "$EXCHANGE_NAMES_BIN" "$E2E_DIR/exchange_names"
chmod 755 "$E2E_DIR/exchange_names"

# Root's files: one secret in the place of each file read, a device and a pipe of root's, all in
# the test's own directory.
SECRET=$E2E_DIR/secret
mkdir -p "$SECRET"
printf '0\r\nLEAK1\r\nLEAK2\r\nLEAK3\r\nLEAK4\r\n' >"$SECRET/KORVAL.CFG"
printf '13\r\n13\r\n13\r\n13\r\n13\r\n13\r\n13\r\n13\r\n' >"$SECRET/STATCOL.CFG"
cp "$BBS/SF/SFNODE.DAT" "$SECRET/SFNODE.DAT"
printf 'root:secret NODE 1\r\n' >"$SECRET/CALLERS.LOG"
chmod 600 "$SECRET"/*
mknod "$SECRET/device" c 1 3
mkfifo "$SECRET/pipe"

READ_FILES="KORVAL/KORVAL.CFG KORVAL/STATCOL.CFG SF/SFNODE.DAT SF/LOGS/CALLERS.LOG"
WATCHED=("$SECRET/device" "$SECRET/pipe")
for file in $READ_FILES; do
  path=$BBS/$file base=${file##*/}
  WATCHED+=("$SECRET/$base")
  # The account's own: a directory, a link to root's file, a pipe no one writes.
  "${AS_NOBODY[@]}" bash -c "mkdir '$path.dir' && ln -s '$SECRET/$base' '$path.link' && mkfifo '$path.pipe'"
  WATCHED+=("$path.pipe")
  # Root's files at names in the account's directory.
  ln "$SECRET/$base" "$path.hard"
  ln "$SECRET/device" "$path.device"
  ln "$SECRET/pipe" "$path.rootpipe"
done

snapshot() {
  local file
  for file in "$SECRET"/*; do
    printf '%s %s\n' "$(stat -c '%n %U %G %a %s %Y' "$file")" "$([ -f "$file" ] && sha256sum <"$file" | cut -c1-16)"
  done
}
before=$(snapshot)

# The watch first, then the attack, then the runs.
"$WATCH_OPENS_BIN" "$E2E_DIR/watch.ready" "$E2E_DIR/watch.stop" "$E2E_DIR/watch.out" "${WATCHED[@]}" &
watcher=$!
wait_for -t 10 test -e "$E2E_DIR/watch.ready" || fail "the watch never started"
attackers=()
for file in $READ_FILES; do
  path=$BBS/$file
  echo 0 >"$E2E_DIR/attack.${file##*/}.count"
  chmod 666 "$E2E_DIR/attack.${file##*/}.count"
  partners=("$path.dir" "$path.link" "$path.hard" "$path.device" "$path.rootpipe" "$path.pipe")
  "${AS_NOBODY[@]}" "$E2E_DIR/exchange_names" "$E2E_DIR/attack.stop" "$E2E_DIR/attack.${file##*/}.count" "$path" \
    "${partners[@]}" &
  attackers+=($!)
done
declare -A outcomes=()
for ((i = 0; i < RUNS; i++)); do
  arguments=()
  [ $((i % 2)) -eq 1 ] && arguments=(/A COMBINED)
  code=0
  (cd "$BBS/KORVAL" && KORVAL_DRIVE_C=$BBS SFPATH='C:\SF' KORVAL_LOCK_WAIT=2 timeout 10 "$KORVAL_BIN" \
    "${arguments[@]}" </dev/null >"$E2E_DIR/run.out" 2>>"$E2E_DIR/run.err") || code=$?
  outcomes[$code]=$((${outcomes[$code]:-0} + 1))
done
touch "$E2E_DIR/attack.stop"
wait "${attackers[@]}"
touch "$E2E_DIR/watch.stop"
wait "$watcher"

summary=""
for key in $(printf '%s\n' "${!outcomes[@]}" | sort -n); do summary+=" exit $key: ${outcomes[$key]}"; done
exchanges=0
for count in "$E2E_DIR"/attack.*.count; do exchanges=$((exchanges + $(cat "$count"))); done
echo "exchanged reads: $RUNS root runs against $exchanges exchanges by nobody;$summary"
[ "${exchanges:-0}" -gt 0 ] || fail "the attacker never got to act"
[ "${outcomes[0]:-0}" -gt 0 ] || fail "no run got through: the attack leaves the files no time"
# Opens and reads of root's files, the device and the pipes, by every run together.
sed 's|^'"$E2E_DIR"'/||' "$E2E_DIR/watch.out"
check "exchanged reads: root's files, the device and the pipes opened or read" "" \
  "$(grep -v ' opened 0 read 0$' "$E2E_DIR/watch.out")"
check "exchanged reads: bulletins named after root's KORVAL.CFG" "" "$(find "$E2E_DIR" -name 'LEAK*' -print)"
check "exchanged reads: root's files" "$before" "$(snapshot)"
# The refusals, counted by what they said.
grep 'I/O error' "$E2E_DIR/run.err" | sort | uniq -c | sort -rn | head -20

e2e_finish
