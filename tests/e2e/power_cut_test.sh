#!/bin/bash
# A run that ended 0 survives a power cut. The sample BBS lies on an ext4 file system of its own (an
# image on a loop device); right after korval (a normal run, /A ALL, --web) or a korcolor save ends
# 0, the file system is shut down without flushing its log, as a power cut leaves it, then mounted
# again: every file must be as the run left it, and no temporary file may be left. Each run has
# another site name (korcolor other colours than the last), so every file it writes changes. Runs
# KORVAL_POWER_CUTS cuts of each kind (3 unless set) and prints the figures. Needs root, a free
# loop device and mkfs.ext4; skipped with a word without them.
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: needs root to attach a loop device and mount it"
  exit 77
fi
for tool in losetup mkfs.ext4 mount umount unshare sha256sum; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool here"; exit 77; }
done
# The file system is mounted in a mount namespace of this script's own: a namespace another
# process makes meanwhile (unshare -m) would copy a mount of the machine's and keep its file
# system alive, shut down, after this script unmounts it, so that mounting it again finds it so.
if [ -z "${POWER_CUT_OWN_NAMESPACE:-}" ]; then
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "skipped: no mount namespace can be made here"
    exit 77
  fi
  exec env POWER_CUT_OWN_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$@"
fi

TMPDIR=/tmp
export TMPDIR
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORCOLOR_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${SHUT_DOWN_BIN:?}"
CUTS=${KORVAL_POWER_CUTS:-3}

IMAGE="$E2E_DIR/board.img"
MOUNTED="$E2E_DIR/mnt"
DEVICE=""
# Every way out unmounts and detaches what this script set up, and only that. A program still at
# work on the board (korcolor in its terminal, when a signal ends the script) keeps the file system
# until it ends: it is detached at once and the loop device freed after it.
power_cut_cleanup() {
  if [ -n "$DEVICE" ]; then
    command -v tmux >/dev/null && tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1
    umount "$MOUNTED" 2>/dev/null || umount -l "$MOUNTED"
    losetup -d "$DEVICE" 2>/dev/null
  fi
  e2e_cleanup
}
trap power_cut_cleanup EXIT

truncate -s 64M "$IMAGE"
mkfs.ext4 -q -F "$IMAGE" || { fail "mkfs.ext4 failed"; e2e_finish; }
# Another script may take a loop device at the same time: losetup picks a free one and attaches it.
if ! DEVICE=$(losetup -f --show "$IMAGE" 2>"$E2E_DIR/losetup.err"); then
  DEVICE=""
  echo "skipped: no loop device can be attached here ($(cat "$E2E_DIR/losetup.err"))"
  exit "$E2E_SKIP"
fi
mkdir "$MOUNTED"
if ! mount "$DEVICE" "$MOUNTED" 2>"$E2E_DIR/mount.err"; then
  echo "skipped: the loop device cannot be mounted here ($(cat "$E2E_DIR/mount.err"))"
  exit "$E2E_SKIP"
fi

cp -r "$KORVAL_SOURCE_DIR/sample/drive_c" "$MOUNTED/"
BBS="$MOUNTED/drive_c"
rm "$BBS/SF/BULLETIN/README.TXT"
sync

# Every directory and file of the board, a file with its SHA-256, one line each.
snapshot() {
  (cd "$BBS" && find . -type d -printf 'directory %p\n' -o -type f -exec sha256sum {} + | sort)
}

# The files of a snapshot that the next one no longer holds as they were.
lost_between() { comm -23 <(printf '%s\n' "$1") <(printf '%s\n' "$2") | grep -v '^directory '; }

declare -A TOTAL_CUTS=() TOTAL_EARLIER=() TOTAL_TEMPORARY=()

# The power cut, right after the run "$@" ended 0 (it sets EXIT_CODE); KIND names the run, and
# CHANGED lists the files, below the board, it must have written anew.
cut_power_after() {
  local kind=$1 what=$2 changed=$3
  shift 3
  sync  # the previous night is on the disk
  local before after now name earlier temporary code=0
  before=$(snapshot)
  "$@"
  if [ "$EXIT_CODE" != 0 ]; then
    fail "$what: the run ended $EXIT_CODE"
    return 1
  fi
  after=$(snapshot)
  "$SHUT_DOWN_BIN" "$MOUNTED" 2>"$E2E_DIR/shutdown.err" || code=$?
  if [ "$code" -eq 2 ]; then
    echo "skipped: this file system cannot be shut down ($(cat "$E2E_DIR/shutdown.err"))"
    exit "$E2E_SKIP"
  fi
  [ "$code" -eq 0 ] || { fail "$what: the file system was not shut down: $(cat "$E2E_DIR/shutdown.err")"; return 1; }
  umount "$MOUNTED" && mount "$DEVICE" "$MOUNTED" || { fail "$what: the file system did not come back"; return 1; }
  now=$(snapshot)
  for name in $changed; do
    if ! grep -q " \./$name\$" <<<"$after"; then
      fail "$what: the run wrote no $name"
    elif grep -qFx -f <(grep -F " ./$name" <<<"$before") <<<"$after"; then
      fail "$what: the run left $name as it was"
    fi
  done
  earlier=$(lost_between "$after" "$now")
  temporary=$(grep -c '~KV.....\.TMP$' <<<"$now")
  check "$what: the files of an earlier run after the cut" "" "$earlier"
  check "$what: temporary files after the cut" 0 "$temporary"
  check "$what: the board as the run left it" "$after" "$now"
  TOTAL_CUTS[$kind]=$((${TOTAL_CUTS[$kind]:-0} + 1))
  TOTAL_EARLIER[$kind]=$((${TOTAL_EARLIER[$kind]:-0} + $(grep -c . <<<"$earlier")))
  # Counted where this cut left them: one an earlier cut left is counted there.
  TOTAL_TEMPORARY[$kind]=$((${TOTAL_TEMPORARY[$kind]:-0} + $(comm -13 <(printf '%s\n' "$before") \
    <(printf '%s\n' "$now") | grep -c '~KV.....\.TMP$')))
}

# korval on the board under the site name $1.
run_korval_on_board() {
  local site=$1
  shift
  run_to_file -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\SF' -e "KORVAL_SITENAME=$site" \
    "$E2E_DIR/run.out" "$E2E_DIR/run.err" -- "$KORVAL_BIN" "$@"
}

# korcolor in a terminal: eight Enters (white) on even cuts, "+" and Enter eight times (blue) on odd
# ones. Only korcolor enters the board's directory, so nothing holds the file system once it ends.
save_colours() {
  local cut=$1 role
  start_in_terminal -C "$E2E_DIR" -- \
    bash -c 'cd "$1" && exec "$2"' korcolor "$BBS/KORVAL" "$KORCOLOR_BIN"
  wait_for_text "[EXTERIOR BOX]" || return 1
  for role in 1 2 3 4 5 6 7 8; do
    if [ $((cut % 2)) -eq 1 ]; then send_keys -l '+'; fi
    send_keys Enter
  done
  wait_for_exit
}

BULLETIN_FILES=""
for name in $SAMPLE_BULLETINS; do BULLETIN_FILES+=" SF/BULLETIN/$name"; done

for ((cut = 1; cut <= CUTS; cut++)); do
  cut_power_after normal "normal run, cut $cut" "$BULLETIN_FILES" run_korval_on_board "Cut $cut, normal"
  cut_power_after append "/A ALL, cut $cut" "SF/BULLETIN/ALL.BBS SF/BULLETIN/ALL.CLR" \
    run_korval_on_board "Cut $cut, /A ALL" /A ALL
  cut_power_after web "--web, cut $cut" "$BULLETIN_FILES www/index.html www/stats.json" \
    run_korval_on_board "Cut $cut, --web" --web ../www
  cut_power_after korcolor "korcolor's save, cut $cut" "KORVAL/STATCOL.CFG" save_colours "$cut"
done

for kind in normal append web korcolor; do
  echo "power cuts after exit 0, $kind: ${TOTAL_CUTS[$kind]:-0} cuts, ${TOTAL_EARLIER[$kind]:-0} files of an" \
    "earlier run, ${TOTAL_TEMPORARY[$kind]:-0} temporary files left"
done
e2e_finish
