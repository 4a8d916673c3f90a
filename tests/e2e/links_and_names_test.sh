#!/bin/bash
# What a sysop's links and names meet on the real disk. A bulletin or STATCOL.CFG that is a link of
# the running user's (relative, absolute, to another directory, dangling) keeps being that link and
# the file it names is replaced; a loop is error 3; a link in, or leading through, a directory
# another user may write is refused with 5 and kept. A second hard link keeps the old content and
# is noted on standard error. A restrictive umask, a foreign stale temporary file, a start
# directory with a backslash and existing lower-case names do not stop or rename anything.
# The scratch directory is a private one under /tmp, which the user nobody can reach wherever the
# checkout lies; an absolute link may lead through /tmp, a sticky directory of root's.
TMPDIR=/tmp
export TMPDIR
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${KORCOLOR_BIN:?}"

AS_NOBODY=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
chmod 755 "$E2E_DIR"
mkdir -p "$E2E_DIR/bin"
cp "$KORVAL_BIN" "$E2E_DIR/bin/korval"
KORVAL="$E2E_DIR/bin/korval"

# True when no one but root or the running user could change directory $1 or one above it: each is
# theirs and writable by no one else, or sticky and theirs (as /tmp).
trusted_above() {
  local step=$1 owner mode
  while :; do
    owner=$(stat -c %u "$step")
    mode=0$(stat -c %a "$step")
    [ "$owner" -eq 0 ] || [ "$owner" -eq "$(id -u)" ] || return 1
    [ $((mode & 022)) -eq 0 ] || [ $((mode & 01000)) -ne 0 ] || return 1
    [ "$step" != / ] || return 0
    step=$(dirname "$step")
  done
}

# The user nobody, for the cases that need a second user; only root can act as another.
as_root=false
[ "$(id -u)" -eq 0 ] && as_root=true

names_in() { ls -A "$1" | tr '\n' ' ' | sed 's/ $//'; }

copy_sample_bbs reference
run_korval "$E2E_DIR/reference.out" "$E2E_DIR/reference.err" -- "$KORVAL"
check "reference run" 0 "$EXIT_CODE"
REFERENCE=$BULLETINS

# Links of the running user: followed, replaced where they lead, kept as links.
copy_sample_bbs followed
SHOW=$BBS/SF/SHOW
mkdir -p "$SHOW"
for name in MODEM.BBS GENERAL.BBS DOORS.REAL; do printf 'previous\r\n' >"$SHOW/$name"; done
chmod 640 "$SHOW/MODEM.BBS"
ln -s ../SHOW/MODEM.BBS "$BULLETINS/MODEM.BBS"
ln -s ../SHOW/NEWMSG.BBS "$BULLETINS/MESSAGES.BBS"
mv "$SHOW/DOORS.REAL" "$BULLETINS/DOORS.REAL"
ln -s DOORS.REAL "$BULLETINS/DOORS.BBS"
if trusted_above "$E2E_DIR"; then
  ln -s "$SHOW/GENERAL.BBS" "$BULLETINS/GENERAL.BBS"
else
  echo "the absolute link is left out: a directory above $E2E_DIR may be changed by another user"
  ln -s ../SHOW/GENERAL.BBS "$BULLETINS/GENERAL.BBS"
fi
run_korval "$E2E_DIR/followed.out" "$E2E_DIR/followed.err" -- "$KORVAL"
check "links followed: exit code" 0 "$EXIT_CODE"
check "links followed: reports" "" "$(cat "$E2E_DIR/followed.err")"
for pair in MODEM.BBS:SF/SHOW/MODEM.BBS GENERAL.BBS:SF/SHOW/GENERAL.BBS MESSAGES.BBS:SF/SHOW/NEWMSG.BBS \
  DOORS.BBS:SF/BULLETIN/DOORS.REAL; do
  name=${pair%%:*}
  cmp -s "$BBS/${pair#*:}" "$REFERENCE/$name" || fail "links followed: ${pair#*:} is not the new $name"
  [ -L "$BULLETINS/$name" ] || fail "links followed: $name is no longer a link"
done
check "links followed: the replaced file's permissions" 640 "$(stat -c %a "$SHOW/MODEM.BBS")"
check "links followed: files beside the links" "NEWMSG.BBS MODEM.BBS GENERAL.BBS" "$(ls -A "$SHOW" | sort -r | tr '\n' ' ' | sed 's/ $//')"
[ -z "$(find "$BBS" -name '~KV?????.TMP')" ] || fail "links followed: a temporary file is left"

# A loop of links: error 3 at that bulletin, the links kept.
copy_sample_bbs loop
ln -s MODEM.BBS "$BULLETINS/MODEM.BBS"
run_korval "$E2E_DIR/loop.out" "$E2E_DIR/loop.err" -- "$KORVAL"
check "a loop: exit code" 3 "$EXIT_CODE"
check "a loop: report" 'I/O error 3 (path not found) creating C:\SF\BULLETIN\MODEM.BBS' "$(cat "$E2E_DIR/loop.err")"
check "a loop: the link kept" MODEM.BBS "$(readlink "$BULLETINS/MODEM.BBS")"

# A link another user could change, or one leading through a directory another user may write:
# refused with 5, the report says why, the link and what it names kept.
refused() {
  local what=$1 expected=$2
  run_korval "$E2E_DIR/refused.out" "$E2E_DIR/refused.err" -- "$KORVAL"
  check "$what: exit code" 5 "$EXIT_CODE"
  check "$what: report" "$expected" "$(cat "$E2E_DIR/refused.err")"
  check "$what: the link kept" ../SHOW/MODEM.BBS "$(readlink "$BULLETINS/MODEM.BBS")"
  check "$what: what it names kept" "previous" "$(tr -d '\r' <"$BBS/SF/SHOW/MODEM.BBS")"
}
copy_sample_bbs open_directory
mkdir -p "$BBS/SF/SHOW"
printf 'previous\r\n' >"$BBS/SF/SHOW/MODEM.BBS"
ln -s ../SHOW/MODEM.BBS "$BULLETINS/MODEM.BBS"
chmod 777 "$BULLETINS"
refused "a link in a directory anyone may write" \
  'I/O error 5 (access denied) creating C:\SF\BULLETIN\MODEM.BBS: the link MODEM.BBS could be changed by another user, so it is not followed'
chmod 755 "$BULLETINS"
chmod 777 "$BBS/SF/SHOW"
refused "a link through a directory anyone may write" \
  'I/O error 5 (access denied) creating C:\SF\BULLETIN\MODEM.BBS: the link leads through SHOW, a directory another user may change, so it is not followed'
chmod 755 "$BBS/SF/SHOW"
if $as_root; then
  chown -h nobody:nogroup "$BULLETINS/MODEM.BBS"
  refused "another user's link" \
    'I/O error 5 (access denied) creating C:\SF\BULLETIN\MODEM.BBS: the link MODEM.BBS could be changed by another user, so it is not followed'
else
  echo "skipped without root: another user's link, and the runs as the user nobody"
fi

# The BBS user's own links, in its own tree, on its own run: followed (as the user nobody).
if $as_root; then
  copy_sample_bbs own
  mkdir -p "$BBS/SF/SHOW"
  printf 'previous\r\n' >"$BBS/SF/SHOW/MODEM.BBS"
  chmod -R a+rX "$E2E_DIR/own"
  chown -R nobody:nogroup "$BBS"
  "${AS_NOBODY[@]}" ln -s ../SHOW/MODEM.BBS "$BULLETINS/MODEM.BBS"
  run_korval "$E2E_DIR/own.out" "$E2E_DIR/own.err" -- "${AS_NOBODY[@]}" "$KORVAL"
  check "the user's own link: exit code" 0 "$EXIT_CODE"
  cmp -s "$BBS/SF/SHOW/MODEM.BBS" "$REFERENCE/MODEM.BBS" || fail "the user's own link: not followed"
  check "the user's own link: still a link" ../SHOW/MODEM.BBS "$(readlink "$BULLETINS/MODEM.BBS")"

  # A stale temporary file of root's in the BBS user's directory: noted, left, the run goes on.
  printf 'half' >"$BULLETINS/~KVDEAD1.TMP"
  chmod 600 "$BULLETINS/~KVDEAD1.TMP"
  mark_unfinished "$BULLETINS"
  run_korval "$E2E_DIR/stale.out" "$E2E_DIR/stale.err" -- "${AS_NOBODY[@]}" "$KORVAL"
  check "a foreign stale temporary file: exit code" 0 "$EXIT_CODE"
  check "a foreign stale temporary file: note" \
    'I/O error 5 (access denied) erasing the leftover C:\SF\BULLETIN\~KVDEAD1.TMP: it is read-only, so it is kept; left as it is' \
    "$(cat "$E2E_DIR/stale.err")"
  check "a foreign stale temporary file: kept" half "$(cat "$BULLETINS/~KVDEAD1.TMP")"
  # The mark stays, so that every later run tries again and tells.
  check "a foreign stale temporary file: mark kept" marked "$(unfinished_mark "$BULLETINS")"
fi

# A second hard link: the bulletin is replaced, the other name keeps the old content, and the
# run says so on standard error.
copy_sample_bbs hard
printf 'previous\r\n' >"$BULLETINS/MODEM.BBS"
ln "$BULLETINS/MODEM.BBS" "$BBS/SF/MODEM.OLD"
run_korval "$E2E_DIR/hard.out" "$E2E_DIR/hard.err" -- "$KORVAL"
check "a hard link: exit code" 0 "$EXIT_CODE"
check "a hard link: note" \
  'C:\SF\BULLETIN\MODEM.BBS: it has 1 other name(s) (hard links), which keep the previous content' \
  "$(cat "$E2E_DIR/hard.err")"
cmp -s "$BULLETINS/MODEM.BBS" "$REFERENCE/MODEM.BBS" || fail "a hard link: not replaced"
check "a hard link: the other name" previous "$(tr -d '\r' <"$BBS/SF/MODEM.OLD")"

# umask 0222 twice in a row: the first run's files keep their owner's write permission, so the
# second does not find them read-only.
copy_sample_bbs umask
for run in 1 2; do
  code=0
  # Made under umask 0222, the last run's report file is read-only: a new one each time.
  rm -f "$E2E_DIR/umask.err"
  (umask 0222 && cd "$BBS/KORVAL" && KORVAL_DRIVE_C=$BBS SFPATH='C:\SF' "$KORVAL" </dev/null >/dev/null \
    2>"$E2E_DIR/umask.err") || code=$?
  check "umask 0222, run $run: exit code" 0 "$code"
  check "umask 0222, run $run: permissions" 644 "$(stat -c %a "$BULLETINS/MODEM.BBS")"
done

# umask 000: the bulletins get what it leaves, but the web page's new directory and files, under a
# web server's document root, never write permission for others.
copy_sample_bbs umask_open
code=0
(umask 000 && cd "$BBS/KORVAL" && KORVAL_DRIVE_C=$BBS SFPATH='C:\SF' "$KORVAL" --web "$E2E_DIR/umask_open/www" \
  </dev/null >/dev/null 2>"$E2E_DIR/umask_open.err") || code=$?
check "umask 000: exit code" 0 "$code"
check "umask 000: a bulletin" 666 "$(stat -c %a "$BULLETINS/MODEM.BBS")"
check "umask 000: the web directory made" 775 "$(stat -c %a "$E2E_DIR/umask_open/www")"
check "umask 000: the web files" "664 history.csv 664 history.json 664 index.html 664 stats.json" \
  "$(cd "$E2E_DIR/umask_open/www" && stat -c '%a %n' * | tr '\n' ' ' | sed 's/ $//')"

# A start directory whose name holds a backslash: the way back does not depend on it.
copy_sample_bbs backslash
mv "$BBS/KORVAL" "$BBS/KOR\\VAL"
run_to_file -C "$BBS/KOR\\VAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\SF' "$E2E_DIR/backslash.out" \
  "$E2E_DIR/backslash.err" -- "$KORVAL"
check "a backslash in the start directory: exit code" 0 "$EXIT_CODE"
cmp -s "$BULLETINS/MODEM.BBS" "$REFERENCE/MODEM.BBS" || fail "a backslash in the start directory: no bulletins"

# Existing names in lower case keep their spelling, for a Linux-side reader that opens them so.
copy_sample_bbs lower
for name in modem.bbs general.clr; do printf 'previous\r\n' >"$BULLETINS/$name"; done
run_korval "$E2E_DIR/lower.out" "$E2E_DIR/lower.err" -- "$KORVAL"
check "lower-case names: exit code" 0 "$EXIT_CODE"
check "lower-case names: files" "DOORS.BBS DOORS.CLR GENERAL.BBS MESSAGES.BBS MESSAGES.CLR MODEM.CLR general.clr modem.bbs" \
  "$(ls -A "$BULLETINS" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
cmp -s "$BULLETINS/modem.bbs" "$REFERENCE/MODEM.BBS" || fail "lower-case names: modem.bbs is not the new bulletin"
printf 'previous\r\n' >"$BULLETINS/combined.bbs"
run_korval "$E2E_DIR/lower_append.out" "$E2E_DIR/lower_append.err" -- "$KORVAL" /A COMBINED
check "a lower-case combined bulletin: exit code" 0 "$EXIT_CODE"
[ -e "$BULLETINS/COMBINED.BBS" ] && fail "a lower-case combined bulletin: renamed"
grep -q previous "$BULLETINS/combined.bbs" && fail "a lower-case combined bulletin: not replaced"

# STATCOL.CFG: a shared colour file behind a link stays shared; a lower-case name is kept; a link
# in a directory anyone may write is refused before the preview.
colour_session() {
  start_in_terminal -C "$1" -- "$KORCOLOR_BIN"
  wait_for_text "[EXTERIOR BOX]"
  send_keys +
  for _ in 1 2 3 4 5 6 7 8; do send_keys Enter; done
  wait_for_exit
}
mkdir -p "$E2E_DIR/colours/shared" "$E2E_DIR/colours/node1" "$E2E_DIR/colours/node2"
printf '4\r\n9\r\n11\r\n14\r\n10\r\n13\r\n3\r\n12\r\n' >"$E2E_DIR/colours/shared/STATCOL.CFG"
ln -s ../shared/STATCOL.CFG "$E2E_DIR/colours/node1/STATCOL.CFG"
colour_session "$E2E_DIR/colours/node1"
check "a linked STATCOL.CFG: exit code" 0 "$EXIT_CODE"
check "a linked STATCOL.CFG: still a link" ../shared/STATCOL.CFG "$(readlink "$E2E_DIR/colours/node1/STATCOL.CFG")"
check "a linked STATCOL.CFG: the shared file saved" 1 "$(head -1 "$E2E_DIR/colours/shared/STATCOL.CFG" | tr -d '\r')"
printf '4\r\n' >"$E2E_DIR/colours/node2/statcol.cfg"
colour_session "$E2E_DIR/colours/node2"
check "a lower-case statcol.cfg: exit code" 0 "$EXIT_CODE"
check "a lower-case statcol.cfg: its name kept" statcol.cfg "$(names_in "$E2E_DIR/colours/node2")"
chmod 777 "$E2E_DIR/colours/node1"
start_in_terminal -C "$E2E_DIR/colours/node1" -- "$KORCOLOR_BIN"
wait_for_exit
check "a STATCOL.CFG link in a directory anyone may write: exit code" 5 "$EXIT_CODE"
check_contains "a STATCOL.CFG link in a directory anyone may write: report" \
  "I/O error 5 (access denied) creating STATCOL.CFG: the link" "$(screen_text)"

e2e_finish
