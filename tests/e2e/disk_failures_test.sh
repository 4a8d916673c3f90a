#!/bin/bash
# korval and korcolor on the real disk when the failures a sysop meets happen: a missing or
# unwritable bulletin directory, read-only bulletins and colour file, a full disk, SFPATH naming a
# file. Each run must name the failure in its exit code and report, leave every bulletin as it was
# or complete, and leave no temporary file.
TMPDIR=/tmp
export TMPDIR
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${KORCOLOR_BIN:?}"

# Other users must reach the scratch directory (a private one under /tmp, wherever the checkout
# lies) and the program for the runs as nobody; only root can run as another user.
chmod 755 "$E2E_DIR"
as_root=false
[ "$(id -u)" -eq 0 ] && as_root=true
mkdir -p "$E2E_DIR/bin"
cp "$KORVAL_BIN" "$E2E_DIR/bin/korval"
KORVAL="$E2E_DIR/bin/korval"
AS_NOBODY=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

# The complete bulletins of the sample, from a run that succeeds.
copy_sample_bbs reference
run_korval "$E2E_DIR/reference.out" "$E2E_DIR/reference.err" -- "$KORVAL"
check "reference run" 0 "$EXIT_CODE"
REFERENCE=$BULLETINS

# Every bulletin of the set is its previous line, complete, or (where none was before) absent;
# $2 lists the names that must be complete, every other name must be as before.
check_bulletins() {
  local what=$1 complete=" $2 " name state expected=""
  local actual=""
  for name in $SAMPLE_BULLETINS; do
    if [ ! -e "$BULLETINS/$name" ]; then
      state=absent
    elif cmp -s "$BULLETINS/$name" "$REFERENCE/$name"; then
      state=complete
    elif [ "$(cat "$BULLETINS/$name")" == "previous $name"$'\r' ]; then
      state=previous
    else
      state=damaged
    fi
    actual+="$name $state"$'\n'
    if [[ "$complete" == *" $name "* ]]; then expected+="$name complete"$'\n'; else expected+="$name ${3:-previous}"$'\n'; fi
  done
  check "$what: bulletins" "$expected" "$actual"
}

check_no_temporary_files() {
  check "$1: temporary files" "" "$(find "$BBS" -name '~KV?????.TMP')"
}

# The bulletin directory is missing: 3, before any file is made.
copy_sample_bbs missing
rmdir "$BULLETINS"
run_korval "$E2E_DIR/missing.out" "$E2E_DIR/missing.err" -- "$KORVAL"
check "missing bulletin directory: exit code" 3 "$EXIT_CODE"
check "missing bulletin directory: report" 'I/O error 3 (path not found) creating C:\SF\BULLETIN\MODEM.BBS' \
  "$(cat "$E2E_DIR/missing.err")"
check "missing bulletin directory: nothing made" "LOGS SFNODE.DAT" "$(ls "$BBS/SF" | tr '\n' ' ' | sed 's/ $//')"

# SFPATH names a file: 3, no banner.
copy_sample_bbs sfpath_file
run_to_file -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\SF\SFNODE.DAT' \
  "$E2E_DIR/sfpath.out" "$E2E_DIR/sfpath.err" -- "$KORVAL"
check "SFPATH names a file: exit code" 3 "$EXIT_CODE"
check "SFPATH names a file: report" 'I/O error 3 (path not found) changing to directory C:\SF\SFNODE.DAT' \
  "$(cat "$E2E_DIR/sfpath.err")"
check "SFPATH names a file: no banner" 0 "$(grep -c "KORVAL v2.6" "$E2E_DIR/sfpath.out")"

if $as_root; then
  # A bulletin directory the user may not write: 5, the previous bulletins untouched.
  copy_sample_bbs closed
  put_previous_bulletins
  chmod -R a+rX "$E2E_DIR/closed"
  run_korval "$E2E_DIR/closed.out" "$E2E_DIR/closed.err" -- "${AS_NOBODY[@]}" "$KORVAL"
  check "unwritable bulletin directory: exit code" 5 "$EXIT_CODE"
  check "unwritable bulletin directory: report" \
    'I/O error 5 (access denied) creating C:\SF\BULLETIN\MODEM.BBS: it is read-only, so it is kept' \
    "$(cat "$E2E_DIR/closed.err")"
  check_bulletins "unwritable bulletin directory" ""
  check_no_temporary_files "unwritable bulletin directory"

  # The same directory made the user's own: the run completes, so the set-up itself is sound.
  chown -R nobody:nogroup "$BULLETINS"
  run_korval "$E2E_DIR/own.out" "$E2E_DIR/own.err" -- "${AS_NOBODY[@]}" "$KORVAL"
  check "own bulletin directory: exit code" 0 "$EXIT_CODE"
  check_bulletins "own bulletin directory" "$SAMPLE_BULLETINS"

  # A run as root over that user's bulletins leaves them the user's, with their permissions, so the
  # user's next run may replace them again.
  chmod 640 "$BULLETINS"/*
  run_korval "$E2E_DIR/root_over.out" "$E2E_DIR/root_over.err" -- "$KORVAL"
  check "root over the user's bulletins: exit code" 0 "$EXIT_CODE"
  check "root over the user's bulletins: owner and permissions" "$(for _ in $SAMPLE_BULLETINS; do echo "nobody 640"; done)" \
    "$(for name in $SAMPLE_BULLETINS; do stat -c '%U %a' "$BULLETINS/$name"; done)"
  run_korval "$E2E_DIR/own_again.out" "$E2E_DIR/own_again.err" -- "${AS_NOBODY[@]}" "$KORVAL"
  check "the user's run after root's: exit code" 0 "$EXIT_CODE"
else
  echo "skipped without root: the runs as the user nobody over a directory closed to it, its own, and root's run over its bulletins"
fi

# New bulletins a root run makes there are the user's as well (owner and group of the directory).
if $as_root; then
  rm "$BULLETINS"/*
  run_korval "$E2E_DIR/root_new.out" "$E2E_DIR/root_new.err" -- "$KORVAL"
  check "root's new bulletins in the user's directory: exit code" 0 "$EXIT_CODE"
  check "root's new bulletins in the user's directory: owner and group" \
    "$(for _ in $SAMPLE_BULLETINS; do echo "nobody nogroup"; done)" \
    "$(for name in $SAMPLE_BULLETINS; do stat -c '%U %G' "$BULLETINS/$name"; done)"
  run_korval "$E2E_DIR/own_new.out" "$E2E_DIR/own_new.err" -- "${AS_NOBODY[@]}" "$KORVAL"
  check "the user's run after root's new bulletins: exit code" 0 "$EXIT_CODE"
else
  echo "skipped without root: root's new bulletins in the user's directory"
fi

# A read-only bulletin is protected as on DOS, even from root: the run stops with 5 when it comes
# to it, before its temporary file is made; the bulletins before it are complete, it and those
# after it are as they were.
copy_sample_bbs read_only
put_previous_bulletins
chmod 444 "$BULLETINS/GENERAL.BBS"
run_korval "$E2E_DIR/read_only.out" "$E2E_DIR/read_only.err" -- "$KORVAL"
check "read-only bulletin: exit code" 5 "$EXIT_CODE"
check "read-only bulletin: report" 'I/O error 5 (access denied) creating C:\SF\BULLETIN\GENERAL.BBS: it is read-only, so it is kept' \
  "$(cat "$E2E_DIR/read_only.err")"
check_bulletins "read-only bulletin" "MODEM.BBS MODEM.CLR"
check_no_temporary_files "read-only bulletin"
check "read-only bulletin: still read-only" "444" "$(stat -c %a "$BULLETINS/GENERAL.BBS")"

if $as_root; then
  # A bulletin of another user that this user may not write, in a directory that lets anyone rename:
  # POSIX would let the rename replace it; korval leaves it alone and stops with 5.
  copy_sample_bbs foreign
  put_previous_bulletins
  chmod -R a+rX "$E2E_DIR/foreign"
  chmod 777 "$BULLETINS"
  run_korval "$E2E_DIR/foreign.out" "$E2E_DIR/foreign.err" -- "${AS_NOBODY[@]}" "$KORVAL"
  check "bulletin of another user: exit code" 5 "$EXIT_CODE"
  check "bulletin of another user: report" \
    'I/O error 5 (access denied) creating C:\SF\BULLETIN\MODEM.BBS: it is read-only, so it is kept' \
    "$(cat "$E2E_DIR/foreign.err")"
  check_bulletins "bulletin of another user" ""
  check_no_temporary_files "bulletin of another user"
  check "bulletin of another user: owner" "root" "$(stat -c %U "$BULLETINS/MODEM.BBS")"
else
  echo "skipped without root: the run as the user nobody over another user's bulletin"
fi

# A full disk: the bulletin directory on a small tmpfs of its own, in a mount namespace of its own so
# that nothing stays mounted. Every bulletin takes one 4 KiB page.
#   full_disk NAME SIZE PREVIOUS [ro]   runs korval; the results land in $E2E_DIR/NAME.*
# With "ro" the tmpfs is remounted read-only once the previous bulletins are on it.
full_disk() {
  local name=$1 size=$2 previous=$3 readonly=${4:-}
  copy_sample_bbs "$name"
  [ "$previous" == yes ] && put_previous_bulletins
  mkdir -p "$E2E_DIR/$name.saved"
  E2E_NAME=$name E2E_SIZE=$size E2E_RO=$readonly BBS=$BBS KORVAL=$KORVAL E2E_DIR=$E2E_DIR unshare -m bash -c '
    set -e
    cp -a "$BBS/SF/BULLETIN/." "$E2E_DIR/$E2E_NAME.saved/"
    mount -t tmpfs -o "size=$E2E_SIZE" tmpfs "$BBS/SF/BULLETIN"
    cp -a "$E2E_DIR/$E2E_NAME.saved/." "$BBS/SF/BULLETIN/"
    [ -z "$E2E_RO" ] || mount -o remount,ro "$BBS/SF/BULLETIN"
    code=0
    (cd "$BBS/KORVAL" && KORVAL_DRIVE_C=$BBS SFPATH="C:\\SF" "$KORVAL" </dev/null >"$E2E_DIR/$E2E_NAME.out" \
      2>"$E2E_DIR/$E2E_NAME.err") || code=$?
    echo "$code" >"$E2E_DIR/$E2E_NAME.code"
    rm -rf "$E2E_DIR/$E2E_NAME.saved"
    cp -a "$BBS/SF/BULLETIN/." "$E2E_DIR/$E2E_NAME.saved/" 2>/dev/null || mkdir -p "$E2E_DIR/$E2E_NAME.saved"
  ' 2>"$E2E_DIR/$name.mount" || return 1
  # What the tmpfs held at the end stands in for the bulletin directory.
  rm -rf "$BULLETINS"
  mv "$E2E_DIR/$name.saved" "$BULLETINS"
  EXIT_CODE=$(cat "$E2E_DIR/$name.code")
}

if full_disk full 32k yes; then
  check "disk full of the previous set: exit code" 101 "$EXIT_CODE"
  check "disk full of the previous set: report" 'I/O error 101 (disk write error) closing C:\SF\BULLETIN\MODEM.BBS' \
    "$(cat "$E2E_DIR/full.err")"
  check_bulletins "disk full of the previous set" ""
  check_no_temporary_files "disk full of the previous set"
  full_disk three_pages 12k no
  check "disk with room for three: exit code" 101 "$EXIT_CODE"
  check "disk with room for three: report" 'I/O error 101 (disk write error) closing C:\SF\BULLETIN\GENERAL.CLR' \
    "$(cat "$E2E_DIR/three_pages.err")"
  check_bulletins "disk with room for three" "MODEM.BBS MODEM.CLR GENERAL.BBS" absent
  check_no_temporary_files "disk with room for three"
  # A read-only file system is a write-protected disk: 19, not "access denied".
  full_disk read_only 32k yes ro
  check "read-only file system: exit code" 19 "$EXIT_CODE"
  check "read-only file system: report" \
    'I/O error 19 (disk is write-protected) creating C:\SF\BULLETIN\MODEM.BBS' "$(cat "$E2E_DIR/read_only.err")"
  check_bulletins "read-only file system" ""
else
  echo "skipped the full-disk runs: no tmpfs can be mounted here ($(cat "$E2E_DIR/full.mount"))"
fi

# The web page (--web) fails after the bulletins: they are complete, the run ends with the error.
# A web directory the user nobody may not write: 5, nothing left in it (root runs it as nobody).
if $as_root; then
  copy_sample_bbs web_closed
  put_previous_bulletins
  chmod -R a+rX "$E2E_DIR/web_closed"
  chown -R nobody:nogroup "$BULLETINS"
  mkdir "$E2E_DIR/web_closed/www"
  run_korval "$E2E_DIR/web_closed.out" "$E2E_DIR/web_closed.err" -- "${AS_NOBODY[@]}" "$KORVAL" --web "$E2E_DIR/web_closed/www"
  check "unwritable web directory: exit code" 5 "$EXIT_CODE"
  check "unwritable web directory: report" "I/O error 5 (access denied) creating $E2E_DIR/web_closed/www/index.html" \
    "$(cat "$E2E_DIR/web_closed.err")"
  check_bulletins "unwritable web directory" "$SAMPLE_BULLETINS"
  check "unwritable web directory: left empty" "" "$(ls -A "$E2E_DIR/web_closed/www")"
else
  echo "skipped without root: the run as the user nobody over a web directory closed to it"
fi
# A file where the web directory should be made: 5.
copy_sample_bbs web_file
put_previous_bulletins
printf 'a file\n' >"$E2E_DIR/web_file/www"
run_korval "$E2E_DIR/web_file.out" "$E2E_DIR/web_file.err" -- "$KORVAL" --web "$E2E_DIR/web_file/www"
check "a file in the web directory's place: exit code" 5 "$EXIT_CODE"
check "a file in the web directory's place: report" "I/O error 5 (access denied) making $E2E_DIR/web_file/www" \
  "$(cat "$E2E_DIR/web_file.err")"
check_bulletins "a file in the web directory's place" "$SAMPLE_BULLETINS"
check "a file in the web directory's place: kept" "a file" "$(cat "$E2E_DIR/web_file/www")"
# A web directory on a full disk (a tmpfs of 8 KiB: the page takes more): 101, the old page kept.
copy_sample_bbs web_full
put_previous_bulletins
mkdir "$E2E_DIR/web_full/www"
if BBS=$BBS KORVAL=$KORVAL E2E_DIR=$E2E_DIR unshare -m bash -c '
    set -e
    mount -t tmpfs -o size=8k tmpfs "$E2E_DIR/web_full/www"
    printf "old page\n" >"$E2E_DIR/web_full/www/index.html"
    code=0
    (cd "$BBS/KORVAL" && KORVAL_DRIVE_C=$BBS SFPATH="C:\\SF" "$KORVAL" --web "$E2E_DIR/web_full/www" </dev/null \
      >"$E2E_DIR/web_full.out" 2>"$E2E_DIR/web_full.err") || code=$?
    echo "$code" >"$E2E_DIR/web_full.code"
    ls -A "$E2E_DIR/web_full/www" >"$E2E_DIR/web_full.left"
    cat "$E2E_DIR/web_full/www/index.html" >"$E2E_DIR/web_full.page"
  ' 2>"$E2E_DIR/web_full.mount"; then
  check "web directory on a full disk: exit code" 101 "$(cat "$E2E_DIR/web_full.code")"
  check_contains "web directory on a full disk: report" "I/O error 101 (disk write error) " "$(cat "$E2E_DIR/web_full.err")"
  check_contains "web directory on a full disk: report names the page" "$E2E_DIR/web_full/www/index.html" \
    "$(cat "$E2E_DIR/web_full.err")"
  check_bulletins "web directory on a full disk" "$SAMPLE_BULLETINS"
  check "web directory on a full disk: what is left" "index.html" "$(cat "$E2E_DIR/web_full.left")"
  check "web directory on a full disk: the old page" "old page" "$(cat "$E2E_DIR/web_full.page")"
else
  echo "skipped the web page's full-disk run: no tmpfs can be mounted here ($(cat "$E2E_DIR/web_full.mount"))"
fi

# A read-only STATCOL.CFG: the session ends with 5 at once, before the preview, and the file keeps
# its colours.
work="$E2E_DIR/colours_read_only"
mkdir -p "$work"
printf '4\r\n9\r\n11\r\n14\r\n10\r\n13\r\n3\r\n12\r\n' >"$work/STATCOL.CFG"
chmod 444 "$work/STATCOL.CFG"
cp "$work/STATCOL.CFG" "$E2E_DIR/colours_before"
start_in_terminal -C "$work" -- "$KORCOLOR_BIN"
wait_for_exit
check "read-only STATCOL.CFG: exit code" 5 "$EXIT_CODE"
check_contains "read-only STATCOL.CFG: report" "I/O error 5 (access denied) creating STATCOL.CFG" "$(screen_text)"
check "read-only STATCOL.CFG: kept" "" "$(cmp "$work/STATCOL.CFG" "$E2E_DIR/colours_before" 2>&1)"
check "read-only STATCOL.CFG: files" "STATCOL.CFG" "$(ls -A "$work")"
check "read-only STATCOL.CFG: cursor visible" 1 "$(cursor_state | cut -d' ' -f3)"

e2e_finish
