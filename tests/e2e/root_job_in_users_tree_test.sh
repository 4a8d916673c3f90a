#!/bin/bash
# root's nightly korval in a tree the BBS user (nobody) owns in part. The sysop's C:\SF\BULLETIN is a
# link into that user's home; the user swaps the directory it names for a link to a root directory,
# over and over, while root runs korval: no file outside the user's bulletin directory may be
# written, created, chowned or chmodded, and every refusal says why. Then: links through the sticky
# /tmp and /var/tmp to root's own files are followed; the settings files, the node file and the log
# behind the user's links, or hard links to root's files in the user's directories, are refused
# with the reason and exit code 5.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: root runs against an unprivileged user need root"
  exit "$E2E_SKIP"
fi

RUNS=${ATTACK_RUNS:-200}
AS_NOBODY=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
chmod 755 "$E2E_DIR"

# The user's home with the bulletin directory in it; the sysop's link to it; a root directory the
# user would have the run write into.
copy_sample_bbs redirect
chmod -R a+rX "$E2E_DIR/redirect"
USER_HOME=$E2E_DIR/home
mkdir -p "$USER_HOME/bull"
chown -R nobody:nogroup "$USER_HOME"
rmdir "$BULLETINS"
ln -s "$USER_HOME/bull" "$BULLETINS"
VICTIM=$E2E_DIR/victim
mkdir -p "$VICTIM/dir"
printf 'root:secret\n' >"$VICTIM/shadow"
chmod 600 "$VICTIM/shadow"
printf 'root own\r\n' >"$VICTIM/MODEM.BBS"

snapshot() {
  local file
  for file in "$VICTIM"/* "$BBS/SF/SFNODE.DAT" "$BBS/KORVAL/KORVAL.CFG" "$BBS/KORVAL/STATCOL.CFG" \
    "$BBS/SF/LOGS/CALLERS.LOG"; do
    printf '%s %s\n' "$(stat -c '%n %U %G %a %s %Y %Z' "$file")" "$( [ -f "$file" ] && sha256sum <"$file" | cut -c1-16)"
  done
  ls -A "$VICTIM" "$VICTIM/dir"
}

# Without a race first: the user's link in place of the directory is refused, and says why.
before=$(snapshot)
su_link() { "${AS_NOBODY[@]}" bash -c "$1"; }
su_link "mv -T '$USER_HOME/bull' '$USER_HOME/real' && ln -s '$VICTIM' '$USER_HOME/bull'"
run_korval "$E2E_DIR/swapped.out" "$E2E_DIR/swapped.err" -- "$KORVAL_BIN"
check "the user's link at the bulletin directory: exit code" 5 "$EXIT_CODE"
check "the user's link at the bulletin directory: report" \
  'I/O error 5 (access denied) creating C:\SF\BULLETIN\MODEM.BBS: the link bull could be changed by another user, so it is not followed' \
  "$(cat "$E2E_DIR/swapped.err")"
check "the user's link at the bulletin directory: root's directory untouched" "$before" "$(snapshot)"
su_link "rm '$USER_HOME/bull' && mv -T '$USER_HOME/real' '$USER_HOME/bull'"
run_korval "$E2E_DIR/own.out" "$E2E_DIR/own.err" -- "$KORVAL_BIN"
check "the sysop's link to the user's directory: exit code" 0 "$EXIT_CODE"
check "the sysop's link to the user's directory: the bulletins are the user's" \
  "$(for _ in $SAMPLE_BULLETINS; do echo "nobody nogroup"; done)" \
  "$(for name in $SAMPLE_BULLETINS; do stat -c '%U %G' "$USER_HOME/bull/$name"; done)"

# Root's nightly run makes the web page's directory in the user's home: it is the user's, as the
# bulletins are, so that the user's own runs (by hand, or the job moved to the user) end 0 after.
run_korval "$E2E_DIR/web_root.out" "$E2E_DIR/web_root.err" -- "$KORVAL_BIN" --web "$USER_HOME/www"
check "root's new web directory: exit code" 0 "$EXIT_CODE"
check "root's new web directory: its owner and group" "nobody nogroup 755" "$(stat -c '%U %G %a' "$USER_HOME/www")"
check "root's new web directory: its files" "$(for _ in 1 2 3 4; do echo "nobody nogroup"; done)" \
  "$(stat -c '%U %G' "$USER_HOME/www"/*)"
run_korval "$E2E_DIR/web_user.out" "$E2E_DIR/web_user.err" -- "${AS_NOBODY[@]}" "$KORVAL_BIN" --web "$USER_HOME/www"
check "the user's run after root's: exit code" 0 "$EXIT_CODE"
check "the user's run after root's: standard error" "" "$(cat "$E2E_DIR/web_user.err")"
check "the user's run after root's: both runs in the history" 2 "$(grep -c '"time"' "$USER_HOME/www/history.json")"
rm -rf "${USER_HOME:?}/www"

# The race: the directory swapped for a link to root's directory and back, at random moments.
redirect() {
  local moves=0
  while [ ! -e "$STOP" ]; do
    if mv -T "$USER_HOME/bull" "$USER_HOME/real" 2>/dev/null; then
      ln -s "$VICTIM" "$USER_HOME/bull" && moves=$((moves + 1))
      sleep 0.00$((RANDOM % 6))
      rm -f "$USER_HOME/bull" && mv -T "$USER_HOME/real" "$USER_HOME/bull" && moves=$((moves + 1))
    fi
    echo "$moves" >"$COUNT"
    # The directory stays long enough for some runs to finish in it.
    sleep 0.0$((RANDOM % 4 + 1))
  done
}
export STOP=$E2E_DIR/race.stop COUNT=$E2E_DIR/race.count USER_HOME VICTIM
echo 0 >"$COUNT"
chmod 666 "$COUNT"
before=$(snapshot)
touch "$E2E_DIR/race.marker"
sleep 0.01
"${AS_NOBODY[@]}" bash -c "$(declare -f redirect); redirect" &
attacker=$!
declare -A outcomes=()
for ((i = 0; i < RUNS; i++)); do
  arguments=()
  [ $((i % 2)) -eq 1 ] && arguments=(/A COMBINED)
  code=0
  (cd "$BBS/KORVAL" && KORVAL_DRIVE_C=$BBS SFPATH='C:\SF' "$KORVAL_BIN" "${arguments[@]}" </dev/null \
    >"$E2E_DIR/race.out" 2>>"$E2E_DIR/race.err") || code=$?
  outcomes[$code]=$((${outcomes[$code]:-0} + 1))
done
touch "$STOP"
wait "$attacker"
summary=""
for key in $(printf '%s\n' "${!outcomes[@]}" | sort -n); do summary+=" exit $key: ${outcomes[$key]}"; done
echo "redirected bulletin directory: $RUNS root runs against $(cat "$COUNT") attacker moves;$summary"
[ "$(cat "$COUNT")" -gt 0 ] || fail "the attacker never got to act"
check "redirected bulletin directory: root's directory and the settings" "$before" "$(snapshot)"
touched=$(find "$E2E_DIR" -mindepth 1 -cnewer "$E2E_DIR/race.marker" ! -path "$USER_HOME" ! -path "$USER_HOME/bull" \
  ! -path "$USER_HOME/bull/*" ! -path "$USER_HOME/real" ! -path "$USER_HOME/real/*" ! -path "$E2E_DIR/race.*" -print)
echo "redirected bulletin directory: $(printf '%s' "$touched" | grep -c .) files touched outside the bulletin directory"
check "redirected bulletin directory: nothing outside the bulletin directory changed" "" "$touched"
# Every failure is the refused link, or the moment the directory was missing (3): a file read
# back is opened in the directory the walk found, whatever the path leads to a moment later. An
# erasure (a work file merged into the combined bulletin, say) walks the path again and is refused
# at the swapped link too, with the same reason.
others=$(grep 'I/O error' "$E2E_DIR/race.err" | grep -v -e 'the link bull could be changed by another user, so it is not followed$' \
  -e '^I/O error 3 (path not found) ' | sort | uniq -c | head -3)
check "redirected bulletin directory: failures other than the refused link or the missing directory" "" "$others"
[ -d "$USER_HOME/bull" ] || mv -T "$USER_HOME/real" "$USER_HOME/bull"
check "redirected bulletin directory: the user's bulletins stay the user's" "" \
  "$(find "$USER_HOME" ! -user nobody -print)"

# Links through the sticky /tmp and /var/tmp to root's own files: followed, for reading and writing.
copy_sample_bbs sticky
log_file=$(mktemp /tmp/korval-sticky-log.XXXXXX)
config_file=$(mktemp /var/tmp/korval-sticky-cfg.XXXXXX)
shown=$(mktemp -d /tmp/korval-sticky-shown.XXXXXX)
cp "$BBS/SF/LOGS/CALLERS.LOG" "$log_file"
ln -sf "$log_file" "$BBS/SF/LOGS/CALLERS.LOG"
cp "$BBS/KORVAL/KORVAL.CFG" "$config_file"
ln -sf "$config_file" "$BBS/KORVAL/KORVAL.CFG"
ln -s "$shown/MODEM.BBS" "$BULLETINS/MODEM.BBS"
run_korval "$E2E_DIR/sticky.out" "$E2E_DIR/sticky.err" -- "$KORVAL_BIN"
check "links through /tmp and /var/tmp to root's files: exit code" 0 "$EXIT_CODE"
check "links through /tmp and /var/tmp to root's files: standard error" "" "$(cat "$E2E_DIR/sticky.err")"
check "links through /tmp and /var/tmp to root's files: the bulletin through the link" "yes" \
  "$([ -L "$BULLETINS/MODEM.BBS" ] && [ -s "$shown/MODEM.BBS" ] && echo yes)"
# Another user's file there is not: that user could replace it.
chown nobody:nogroup "$log_file"
run_korval "$E2E_DIR/sticky_other.out" "$E2E_DIR/sticky_other.err" -- "$KORVAL_BIN"
check "a link to another user's file in /tmp: exit code" 5 "$EXIT_CODE"
check "a link to another user's file in /tmp: report" \
  "I/O error 5 (access denied) opening C:\\SF\\LOGS\\Callers.Log: the link leads to ${log_file##*/}, a file another user may replace, so it is not followed" \
  "$(cat "$E2E_DIR/sticky_other.err")"
rm -rf "$log_file" "$config_file" "$shown"

# Runs korval on $BBS, which must stop at once reading a file: exit code 5, the report with the
# reason, the settings file's message (when there is one), no bulletin. A run that waits is killed.
#   check_refused_read WHAT STEM REPORTED REMARK MESSAGE
check_refused_read() {
  local what=$1 stem=$2 reported=$3 remark=$4 message=$5
  run_korval "$stem.out" "$stem.err" -- timeout -s KILL 30 "$KORVAL_BIN"
  check "$what: exit code" 5 "$EXIT_CODE"
  # A settings file's message comes first, on standard error too.
  check "$what: report" "${message:+ ■ $message$'\n'}I/O error 5 (access denied) opening $reported: $remark" \
    "$(cat "$stem.err")"
  [ -z "$message" ] || check_contains "$what: message" "$message" "$(cat "$stem.out")"
  check "$what: no bulletin" "" "$(ls -A "$BULLETINS")"
}

# The settings files, the node file and the log behind the user's links, in directories the user
# owns: refused with the reason, exit code 5, no bulletin.
#   refused_read NAME DIRECTORY FILE MESSAGE REPORTED
refused_read() {
  local name=$1 directory=$2 file=$3 message=$4 reported=$5
  copy_sample_bbs "refused_$name"
  chmod -R a+rX "$E2E_DIR/refused_$name"
  mkdir -p "$USER_HOME/$name"
  mv "$BBS/$directory/$file" "$USER_HOME/$name/$file"
  chown -R nobody:nogroup "$USER_HOME/$name" "$BBS/$directory"
  su_link "ln -s '$USER_HOME/$name/$file' '$BBS/$directory/$file'"
  check_refused_read "$name behind the user's link" "$E2E_DIR/refused_$name" "$reported" \
    "the link $file could be changed by another user, so it is not followed" "$message"
}
refused_read node SF SFNODE.DAT "Sorry... SFNODE.DAT Was Not Found" 'C:\SF\SFNODE.DAT'
refused_read config KORVAL KORVAL.CFG "Sorry... KORVAL.CFG Was Not Found" 'KORVAL.CFG'
refused_read colours KORVAL STATCOL.CFG "Sorry... STATCOL.CFG File Was Not Found" 'STATCOL.CFG'
refused_read log SF/LOGS CALLERS.LOG "" 'C:\SF\LOGS\Callers.Log'

# A file only root may read, hard-linked at a name in a directory the user owns (the user's own
# move where fs.protected_hardlinks is off; made by root here, the machine's setting left as it
# is): refused with the reason, exit code 5, nothing of it read. The sysop's copy given to the user
# with cp and chown is read.
#   refused_hard_link NAME DIRECTORY FILE MESSAGE REPORTED
refused_hard_link() {
  local name=$1 directory=$2 file=$3 message=$4 reported=$5
  copy_sample_bbs "hard_$name"
  chmod -R a+rX "$E2E_DIR/hard_$name"
  chown nobody:nogroup "$BBS/$directory"
  mkdir -p "$E2E_DIR/root_only"
  cp "$BBS/$directory/$file" "$E2E_DIR/root_only/$name"
  chmod 600 "$E2E_DIR/root_only/$name"
  rm "$BBS/$directory/$file"
  ln "$E2E_DIR/root_only/$name" "$BBS/$directory/$file"
  check_refused_read "$name hard-linked to root's file in the user's directory" "$E2E_DIR/hard_$name" "$reported" \
    "it has 1 other name(s) (hard links) and lies in another user's directory, so it is not read" "$message"
  rm "$BBS/$directory/$file"
  cp "$E2E_DIR/root_only/$name" "$BBS/$directory/$file"
  chown nobody:nogroup "$BBS/$directory/$file"
  run_korval "$E2E_DIR/copy_$name.out" "$E2E_DIR/copy_$name.err" -- "$KORVAL_BIN"
  check "$name as the sysop's copy given to the user: exit code" 0 "$EXIT_CODE"
  check "$name as the sysop's copy given to the user: standard error" "" "$(cat "$E2E_DIR/copy_$name.err")"
}
refused_hard_link config KORVAL KORVAL.CFG "Sorry... KORVAL.CFG Was Not Found" 'KORVAL.CFG'
refused_hard_link log SF/LOGS CALLERS.LOG "" 'C:\SF\LOGS\Callers.Log'

# The log as a pipe of the user's, which the user may keep silent for good (holding the run and its
# locks), or as a file of holes far longer than its blocks: refused at once with the reason.
#   refused_log NAME WHAT REMARK MAKE...   MAKE runs as the user in the log directory
refused_log() {
  local name=$1 what=$2 remark=$3
  shift 3
  copy_sample_bbs "log_$name"
  chmod -R a+rX "$E2E_DIR/log_$name"
  chown -R nobody:nogroup "$BBS/SF/LOGS"
  rm "$BBS/SF/LOGS/CALLERS.LOG"
  (cd "$BBS/SF/LOGS" && "${AS_NOBODY[@]}" "$@")
  check_refused_read "the log as $what" "$E2E_DIR/log_$name" 'C:\SF\LOGS\Callers.Log' "$remark" ""
}
refused_log pipe "the user's pipe" "it is another user's pipe, so it is not read" mkfifo CALLERS.LOG
refused_log holes "a file of holes" \
  "it is 17179869184 bytes long but holds 0 bytes on the disk (a file with holes), so it is not read" \
  truncate -s 16G CALLERS.LOG

# On a terminal the message keeps its row and the reason stands on the row below.
start_in_terminal -C "$E2E_DIR/refused_node/drive_c/KORVAL" -e "KORVAL_DRIVE_C=$E2E_DIR/refused_node/drive_c" \
  -e 'SFPATH=C:\SF' -- "$KORVAL_BIN"
wait_for_exit
check "the node file refused, on a terminal: exit code" 5 "$EXIT_CODE"
check "the node file refused, on a terminal: row 1" " ■ Sorry... SFNODE.DAT Was Not Found" "$(screen_row 1 | sed 's/ *$//')"
row=$(screen_row 2)
check_contains "the node file refused, on a terminal: row 2" "I/O error 5 (access denied) opening C:\\SF\\SFNODE.DAT" "$row"
check_contains "the node file refused, on a terminal: row 2's end" "so it is not followed" "$row"

e2e_finish
