#!/bin/bash
# The README as a sysop pastes it: its shell blocks of "Install" (the way's own), "A first run",
# "Setting up your own board" and "The nightly job", in order, then the way's block of
# "Uninstalling", for each way of installing (cmake --install under /usr/local, the .deb under
# /usr), each in a fresh root directory: a private mount namespace in which the machine's root is
# an overlay whose changes go to memory, so that the installation, the user bbs, /srv/bbs,
# /etc/cron.d/korval and the rest never reach the machine. systemctl and journalctl are stand-ins
# that run the installed unit as systemd would (its user, directory and environment). Then the
# cron line as /etc/cron.d/korval holds it runs once more as cron runs it (the user, cron's
# environment, /bin/sh). Checked: the bulletins of every run, STATCOL.CFG after the keys, the
# README's last-run.txt against the one made, the README's cron line against the installed file,
# the web page, and that uninstalling leaves nothing of the installation.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}"

if [ "$(id -u)" != 0 ]; then
  echo "the README's blocks install korval and add a user: they run as root only (in a private namespace)"
  exit "$E2E_SKIP"
fi
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "no private mount namespace can be made here (unshare --mount): the README's blocks are not run"
  exit "$E2E_SKIP"
fi

# The build directory is the nearest one above the program that holds a CMake cache.
build=$(dirname "$(realpath "$KORVAL_BIN")")
until [ -e "$build/CMakeCache.txt" ] || [ "$build" == / ]; do build=$(dirname "$build"); done
[ -e "$build/CMakeCache.txt" ] || { echo "no CMakeCache.txt above $KORVAL_BIN" >&2; exit 1; }
readme="$KORVAL_SOURCE_DIR/README.md"

# The fenced blocks of a section (a "## " or "### " heading) with the given language, each
# followed by a line "# ----" that ends it.
blocks() {
  local section=$1 language=$2
  awk -v section="$section" -v language="$language" '
    /^##+ / { heading = $0; sub(/^##+ /, "", heading); next }
    /^```/ {
      if (fenced) { if (taken) print "# ----"; fenced = 0; taken = 0; next }
      fenced = 1; taken = (heading == section && $0 == "```" language); next
    }
    taken { print }' "$readme"
}
# The block of a section that holds the given text, or nothing when not exactly one does.
block_holding() {
  local section=$1 text=$2
  blocks "$section" sh | awk -v text="$text" '
    /^# ----$/ { if (index(block, text)) { found = found block; count++ } block = ""; next }
    { block = block $0 "\n" }
    END { if (count == 1) printf "%s", found }'
}

out="$E2E_DIR/out"
mkdir -p "$out"
for section in "A first run" "Setting up your own board" "The nightly job"; do
  blocks "$section" sh >>"$out/blocks.sh"
done
check "README: blocks in the three sections" 8 "$(grep -c '^# ----$' "$out/blocks.sh")"
blocks "The nightly job" text | sed '$d' >"$E2E_DIR/last-run.expected"
check "README: what last-run.txt holds is shown" 11 "$(wc -l <"$E2E_DIR/last-run.expected")"
shown_line=$(blocks "The nightly job" "" | grep -E '^15 4 ')
block_holding Install "cmake --install build-demo" >"$out/install-cmake.sh"
block_holding Install "cpack -G DEB" >"$out/install-deb.sh"
block_holding Install "install_manifest.txt" >"$out/uninstall-cmake.sh"
for script in install-cmake install-deb uninstall-cmake; do
  [ -s "$out/$script.sh" ] || fail "README: no one block for $script in Install"
done
# The package goes as packages do: a sentence names it.
grep -q '`apt-get remove korval`' "$readme" || fail "README: uninstalling the package is not said"
echo 'apt-get remove --yes korval' >"$out/uninstall-deb.sh"

# korcolor's keys: the first colour with one "-" (1, blue, as the README says), Enter for the rest.
printf -- '-\r\r\r\r\r\r\r\r' >"$out/keys"

# Run inside the fresh root, as root, from a directory in which build-demo is the test's build.
cat >"$out/inside.sh" <<'EOF'
way=$1 out=$2 build=$3
mkdir -p /tmp/checkout && cd /tmp/checkout && ln -s "$build" build-demo
export DEBIAN_FRONTEND=noninteractive
# The install block, with apt-get answering yes as a person would.
apt-get() { command apt-get --yes "$@"; }
bash -c "$(declare -f apt-get); $(cat "$out/install-$way.sh")" >"$out/install.log" 2>&1
echo $? >"$out/install.code"

# systemctl and journalctl as the blocks use them; a started service runs as systemd runs it.
systemctl() {
  case "$1" in
    daemon-reload) ;;
    enable) [ "$2" == --now ] && [ -f "/etc/systemd/system/$3" ] && echo "$3" >>"$out/enabled" ;;
    start) start_unit "/etc/systemd/system/$2" ;;
    status) echo "status=$(cat "$out/service.code")"; return 3 ;;
    *) echo "systemctl: $* is not stood in for" >&2; return 1 ;;
  esac
}
journalctl() { cat "$out/journal"; }
start_unit() {
  local unit=$1 user group directory program setting
  local -a settings=()
  user=$(sed -n 's/^User=//p' "$unit")
  group=$(sed -n 's/^Group=//p' "$unit")
  directory=$(sed -n 's/^WorkingDirectory=//p' "$unit")
  program=$(sed -n 's/^ExecStart=//p' "$unit")
  while IFS= read -r setting; do
    setting=${setting#Environment=}
    setting=${setting#\"}
    settings+=("${setting%\"}")
  done < <(grep '^Environment=' "$unit")
  (cd "$directory" && exec setpriv --reuid="$user" --regid="$group" --init-groups \
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin HOME=/srv/bbs LOGNAME="$user" USER="$user" \
    "${settings[@]}" $program) >>"$out/journal" 2>&1
  echo $? >"$out/service.code"
}
# Where cron and systemd are installed these are there; a machine that runs the tests may lack them.
mkdir -p /etc/cron.d /etc/systemd/system
cd /root
source "$out/blocks.sh" <"$out/keys" >"$out/blocks.log" 2>"$out/blocks.err"

# What the blocks made.
cp -r "$HOME/sample-board/SF/BULLETIN" "$out/first-run"
cp /srv/bbs/drive_c/KORVAL/STATCOL.CFG "$out/STATCOL.CFG"
cp /srv/bbs/drive_c/KORVAL/last-run.txt "$out/try-now.txt"
cp /etc/cron.d/korval "$out/cron.d"
stat -c '%U %a' /etc/cron.d/korval >"$out/cron.d.owner"
command -v korval >"$out/program"

# The cron line once more, as cron runs it: the command after the five time fields and the user,
# under /bin/sh as bbs, from its home directory, with cron's environment only.
rm -f /srv/bbs/drive_c/SF/BULLETIN/*.BBS /srv/bbs/drive_c/SF/BULLETIN/*.CLR /var/www/html/bbs/*
line=$(grep -v '^#' /etc/cron.d/korval | grep -m 1 .)
read -r -a fields <<<"$line"
[ "${fields[5]}" == bbs ] || echo "the cron line's user is ${fields[5]}" >>"$out/cron.err"
command=$(cut -d ' ' -f 7- <<<"$line")
(cd /srv/bbs && exec setpriv --reuid=bbs --regid=bbs --init-groups \
  env -i PATH=/usr/bin:/bin HOME=/srv/bbs SHELL=/bin/sh LOGNAME=bbs /bin/sh -c "$command") >"$out/cron.mail" 2>&1
cp /srv/bbs/drive_c/KORVAL/last-run.txt "$out/cron-run.txt"
cp -r /srv/bbs/drive_c/SF/BULLETIN "$out/cron-bulletins"
stat -c '%U' /srv/bbs/drive_c/SF/BULLETIN/MODEM.BBS /var/www/html/bbs/index.html >"$out/cron-owners"
ls /var/www/html/bbs >"$out/web-files"
cp /var/www/html/bbs/index.html "$out/index.html"

# Uninstalling: nothing of the installation stays.
prefix=$(dirname "$(dirname "$(command -v korval)")")
cd /tmp/checkout && bash "$out/uninstall-$way.sh" >"$out/uninstall.log" 2>&1
echo $? >"$out/uninstall.code"
for file in "$prefix/bin/korval" "$prefix/bin/korcolor" "$prefix/share/man/man1/korval.1.gz" \
  "$prefix/share/man/man1/korcolor.1.gz" "$prefix/share/doc/korval"; do
  if [ -e "$file" ]; then echo "$file"; fi
done >"$out/left"
EOF

# Mounts the fresh root and runs inside.sh there (under unshare: every mount ends with it).
cat >"$out/namespace.sh" <<'EOF'
set -e
way=$1 out=$2 build=$3 source=$4 layers=$5
mount -t tmpfs tmpfs "$layers"
mkdir "$layers/root" "$layers/upper" "$layers/work"
mount -t overlay overlay -o lowerdir=/,upperdir="$layers/upper",workdir="$layers/work" "$layers/root"
# The checkout and its build may lie on another file system than /: each an overlay of its own.
for tree in "$source" "$build"; do
  name=$(echo "$tree" | tr / _)
  mkdir -p "$layers/$name.upper" "$layers/$name.work" "$layers/root$tree"
  mount -t overlay overlay -o lowerdir="$tree",upperdir="$layers/$name.upper",workdir="$layers/$name.work" "$layers/root$tree"
done
mount -t proc proc "$layers/root/proc"
mount --rbind /dev "$layers/root/dev"
mkdir -p "$layers/root$out"
mount --bind "$out" "$layers/root$out"
chroot "$layers/root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root SHELL=/bin/bash /bin/bash "$out/inside.sh" "$way" "$out" "$build"
EOF

# What a run of the README may not leave on the machine.
machine_state() {
  ls -d /srv/bbs /etc/cron.d/korval /etc/systemd/system/korval.service /var/www/html/bbs \
    /usr/local/bin/korval /usr/share/doc/korval 2>/dev/null
  getent passwd bbs
  dpkg-query -W -f='${Status}\n' korval 2>/dev/null
}
before=$(machine_state)

for way in cmake deb; do
  rm -rf "${out:?}"/{first-run,cron-bulletins,journal,enabled,service.code,cron.err,*.txt,*.log}
  layers="$E2E_DIR/layers-$way"
  mkdir -p "$layers"
  if ! unshare --mount --propagation private -- bash "$out/namespace.sh" "$way" "$out" "$build" \
    "$KORVAL_SOURCE_DIR" "$layers" >"$E2E_DIR/$way.namespace" 2>&1; then
    fail "$way: the fresh root could not be made or run"
    cat "$E2E_DIR/$way.namespace" >&2
    continue
  fi
  rmdir "$layers"
  if ! check "$way: the install block's exit code" 0 "$(cat "$out/install.code")"; then
    tail -20 "$out/install.log" >&2
    continue
  fi
  case $way in
    cmake) program=/usr/local/bin/korval ;;
    deb) program=/usr/bin/korval ;;
  esac
  check "$way: the installed korval" "$program" "$(cat "$out/program")"
  [ "$way" == deb ] && check_contains "deb: apt-get installed the package" "Setting up korval (2.6.0)" "$(cat "$out/install.log")"
  check "$way: the blocks' standard error" "" "$(cat "$out/blocks.err")"

  # A first run, on the installed sample.
  check_contains "$way: the first run's exit code" "exit code 0" "$(cat "$out/blocks.log")"
  check_contains "$way: the help screen" " KORVAL v2.6 - Command Line Help" "$(cat "$out/blocks.log")"
  check "$way: the first run's bulletins" \
    "DOORS.BBS DOORS.CLR GENERAL.BBS GENERAL.CLR MESSAGES.BBS MESSAGES.CLR MODEM.BBS MODEM.CLR README.TXT" \
    "$(ls "$out/first-run" | paste -sd ' ')"
  check_contains "$way: the first run's site name" "The Sample Board" "$(cat "$out/first-run/MODEM.BBS")"

  # The own board: korcolor's keys, the try-now run as the README shows it.
  check "$way: STATCOL.CFG after - and Enter, then Enter seven times" \
    "$(printf '1\r\n'; for _ in 1 2 3 4 5 6 7; do printf '15\r\n'; done)" "$(cat "$out/STATCOL.CFG")"
  check "$way: last-run.txt as the README shows it" "$(cat "$E2E_DIR/last-run.expected")" "$(cat "$out/try-now.txt")"
  check "$way: the README's cron line is the installed one" "${shown_line//\/usr\/local\/bin\/korval/$program}" \
    "$(grep -v '^#' "$out/cron.d" | sed 's| --web /var/www/html/bbs||')"
  check "$way: /etc/cron.d/korval is root's, not writable by others" "root 644" "$(cat "$out/cron.d.owner")"

  # The systemd job through the stand-ins: the timer enabled, the service's run.
  check "$way: the timer enabled" korval.timer "$(cat "$out/enabled" 2>&1)"
  check "$way: the service's exit code" 0 "$(cat "$out/service.code" 2>&1)"
  check_contains "$way: the service's output in the journal" " * Creating ANSI Bulletin...... (DONE!)" \
    "$(cat "$out/journal" 2>&1)"
  check_contains "$way: systemctl status" "status=0" "$(cat "$out/blocks.log")"

  # The cron line, with the web page, as cron runs it.
  check "$way: nothing for cron to mail" "" "$(cat "$out/cron.mail" "$out/cron.err" 2>/dev/null)"
  check "$way: the cron run's last line" "exit code 0" "$(tail -n 1 "$out/cron-run.txt")"
  check_contains "$way: the cron run's web page" " * Creating Web Page........... (DONE!)" "$(cat "$out/cron-run.txt")"
  check "$way: the web files" "history.csv history.json index.html stats.json" "$(paste -sd ' ' "$out/web-files")"
  check_contains "$way: the page's site" "<title>The Night Owl: BBS statistics" "$(cat "$out/index.html")"
  check "$way: the cron run's files belong to bbs" "bbs bbs" "$(paste -sd ' ' "$out/cron-owners")"
  check "$way: the cron run's bulletins" "$(ls "$out/first-run" | paste -sd ' ')" \
    "$(ls "$out/cron-bulletins" | paste -sd ' ')"

  check "$way: the uninstall block's exit code" 0 "$(cat "$out/uninstall.code")"
  check "$way: what uninstalling left" "" "$(cat "$out/left")"
done

check "nothing of the runs on the machine" "$before" "$(machine_state)"
e2e_finish
