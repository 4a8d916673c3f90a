#!/bin/bash
# Installation: `cmake --install` of the build into a staging prefix puts the programs, the
# manual pages, the README, the schemas, the copyright notice, the changelog (NEWS.md as a
# Debian changelog), the sample BBS and the cron and systemd examples where they belong, and the
# installed programs run (the sample as installed included); the example service names the
# installed korval and passes `systemd-analyze verify` where systemd is present, and the cron file
# runs the same board with the installed korval; `cpack -G DEB` makes a Debian package holding
# the same files under /usr, with the right name, version, dependencies and description.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}"

# The build directory is the nearest one above the program that holds a CMake cache; it names
# the cmake and cpack that made it.
build=$(dirname "$(realpath "$KORVAL_BIN")")
until [ -e "$build/CMakeCache.txt" ] || [ "$build" == / ]; do build=$(dirname "$build"); done
[ -e "$build/CMakeCache.txt" ] || { echo "no CMakeCache.txt above $KORVAL_BIN" >&2; exit 1; }
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
cmake_command=$(cache_value CMAKE_COMMAND)
cpack_command=$(cache_value CMAKE_CPACK_COMMAND)
version=2.6.0

# The files an installation holds, relative to its prefix, sorted.
expected_files() {
  {
    echo bin/korval
    [ -n "${KORCOLOR_BIN-}" ] && echo bin/korcolor
    echo share/doc/korval/README.md
    echo share/doc/korval/changelog.gz
    echo share/doc/korval/copyright
    (cd "$KORVAL_SOURCE_DIR/docs" && ls -- *.schema.json | sed 's|^|share/doc/korval/|')
    echo share/doc/korval/examples/korval.cron
    echo share/doc/korval/examples/korval.service
    echo share/doc/korval/examples/korval.timer
    (cd "$KORVAL_SOURCE_DIR" && find sample -type f | sed 's|^|share/doc/korval/|')
    echo share/man/man1/korcolor.1.gz
    echo share/man/man1/korval.1.gz
  } | LC_ALL=C sort
}

# --- cmake --install ----------------------------------------------------------------------------
stage="$E2E_DIR/stage"
if ! "$cmake_command" --install "$build" --prefix "$stage" >"$E2E_DIR/install.log" 2>&1; then
  fail "cmake --install failed"
  cat "$E2E_DIR/install.log" >&2
  e2e_finish
fi
check "installed files" "$(expected_files)" "$(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
[ -d "$stage/share/doc/korval/sample/drive_c/SF/BULLETIN" ] ||
  fail "the sample's bulletin directory is not installed"
for program in korval korcolor; do
  [ "$program" == korcolor ] && [ -z "${KORCOLOR_BIN-}" ] && continue
  [ -x "$stage/bin/$program" ] || fail "bin/$program is not executable"
  run_to_file -C "$E2E_DIR" "$E2E_DIR/$program.version" "$E2E_DIR/$program.version.err" -- \
    "$stage/bin/$program" --version
  check "installed $program --version: exit code" 0 "$EXIT_CODE"
  check "installed $program --version" "$program $version" "$(cat "$E2E_DIR/$program.version")"
done
for page in korval.1 korcolor.1; do
  gzip -dc "$stage/share/man/man1/$page.gz" | cmp -s - "$KORVAL_SOURCE_DIR/docs/$page" ||
    fail "share/man/man1/$page.gz is not docs/$page"
done
cmp -s "$stage/share/doc/korval/README.md" "$KORVAL_SOURCE_DIR/README.md" || fail "the installed README differs"
for schema in "$KORVAL_SOURCE_DIR"/docs/*.schema.json; do
  cmp -s "$schema" "$stage/share/doc/korval/${schema##*/}" || fail "the installed ${schema##*/} differs"
done
cmp -s "$KORVAL_SOURCE_DIR/COPYRIGHT" "$stage/share/doc/korval/copyright" || fail "the installed copyright is not COPYRIGHT"
# The changelog is NEWS.md as a Debian changelog, its newest entry this version's.
changelog="$stage/share/doc/korval/changelog.gz"
check "the changelog's newest version" "$version" "$(gzip -dc "$changelog" | dpkg-parsechangelog -l- -S Version 2>&1)"
check "the changelog's releases" "$(grep -c '^## ' "$KORVAL_SOURCE_DIR/NEWS.md")" "$(gzip -dc "$changelog" | grep -c '^korval (')"
check_contains "the changelog's first item" "$(sed -n '/^## /,$p' "$KORVAL_SOURCE_DIR/NEWS.md" | sed -n 3p)" \
  "$(gzip -dc "$changelog")"
diff -r "$KORVAL_SOURCE_DIR/sample" "$stage/share/doc/korval/sample" >"$E2E_DIR/sample.diff" 2>&1
check "the installed sample against sample/" "" "$(cat "$E2E_DIR/sample.diff")"

# The systemd examples: the service runs the installed korval, and systemd reads both units
# without a word (the manual page is not looked up: it is not where man looks).
examples="$stage/share/doc/korval/examples"
check "the example service's program" "ExecStart=$stage/bin/korval" "$(grep '^ExecStart=' "$examples/korval.service")"
check "the example service's settings" "User=bbs
WorkingDirectory=/srv/bbs/drive_c/KORVAL
Environment=KORVAL_DRIVE_C=/srv/bbs/drive_c
Environment=SFPATH=C:/SF" "$(grep -E '^(User|WorkingDirectory|Environment)=' "$examples/korval.service" | grep -v SITENAME)"
if command -v systemd-analyze >/dev/null 2>&1; then
  if ! said=$(cd "$examples" && systemd-analyze verify --man=no ./korval.service ./korval.timer 2>&1) ||
    [ -n "$said" ]; then
    fail "systemd-analyze verify of the examples: $said"
  fi
else
  echo "systemd-analyze is not installed: the examples' check is left out"
fi
# What the service runs, as systemd would: its program in its directory with only its variables,
# the board's drive C: a copy of the installed sample.
service_board="$E2E_DIR/service/drive_c"
mkdir -p "$E2E_DIR/service"
cp -r "$stage/share/doc/korval/sample/drive_c" "$service_board"
service_env=()
while IFS= read -r setting; do
  setting=${setting#Environment=}
  setting=${setting#\"}
  setting=${setting%\"}
  service_env+=("${setting//\/srv\/bbs\/drive_c/$service_board}")
done < <(grep '^Environment=' "$examples/korval.service")
check "the example service's variables" 3 "${#service_env[@]}"
service_dir=$(sed -n 's/^WorkingDirectory=//p' "$examples/korval.service")
run_to_file -C "${service_dir//\/srv\/bbs\/drive_c/$service_board}" "$E2E_DIR/service.out" "$E2E_DIR/service.err" -- \
  env -i "${service_env[@]}" "$(sed -n 's/^ExecStart=//p' "$examples/korval.service")"
check "the example service's run: exit code" 0 "$EXIT_CODE"
check_contains "the example service's run: the site name" "The Night Owl" "$(cat "$service_board/SF/BULLETIN/MODEM.BBS" 2>&1)"

# The cron file: the same board and user as the service, the installed korval by its full path.
check "the example cron line" "15 4 * * * bbs cd /srv/bbs/drive_c/KORVAL && KORVAL_DRIVE_C=/srv/bbs/drive_c SFPATH='C:\SF' KORVAL_SITENAME='The Night Owl' $stage/bin/korval >last-run.txt 2>&1; echo \"exit code \$?\" >>last-run.txt" \
  "$(grep -v '^#' "$examples/korval.cron")"

# A real run of the installed korval on a copy of the installed sample, as it is.
cp -r "$stage/share/doc/korval/sample" "$E2E_DIR/run"
drive_c="$E2E_DIR/run/drive_c"
run_to_file -C "$drive_c/KORVAL" -e "KORVAL_DRIVE_C=$drive_c" -e 'SFPATH=C:\SF' \
  "$E2E_DIR/run.out" "$E2E_DIR/run.err" -- "$stage/bin/korval"
check "installed korval on the installed sample: exit code" 0 "$EXIT_CODE"
check "installed korval: nothing on standard error" "" "$(cat "$E2E_DIR/run.err")"
check "installed korval: last line" " ■ Creating ANSI Bulletin...... (DONE!)" "$(tail -n 1 "$E2E_DIR/run.out")"
check "installed korval: bulletins" "DOORS.BBS DOORS.CLR GENERAL.BBS GENERAL.CLR MESSAGES.BBS MESSAGES.CLR MODEM.BBS MODEM.CLR README.TXT" \
  "$(ls "$drive_c/SF/BULLETIN" | tr '\n' ' ' | sed 's/ $//')"
for file in "$drive_c"/SF/BULLETIN/*; do
  [ -e "$file" ] || continue
  [ -s "$file" ] || fail "bulletin ${file##*/} is empty"
done

# --- cpack -G DEB -------------------------------------------------------------------------------
packages="$E2E_DIR/packages"
if ! "$cpack_command" -G DEB -B "$packages" --config "$build/CPackConfig.cmake" >"$E2E_DIR/cpack.log" 2>&1; then
  fail "cpack -G DEB failed"
  cat "$E2E_DIR/cpack.log" >&2
  e2e_finish
fi
architecture=$(dpkg --print-architecture)
deb="$packages/korval_${version}_${architecture}.deb"
check "package file" "korval_${version}_${architecture}.deb" "$(cd "$packages" && ls -- *.deb)"
field() { dpkg-deb -f "$deb" "$1"; }
check "Package" korval "$(field Package)"
check "Version" "$version" "$(field Version)"
check "Architecture" "$architecture" "$(field Architecture)"
check "Section" utils "$(field Section)"
check "Maintainer" "$(cache_value KORVAL_PACKAGE_MAINTAINER)" "$(field Maintainer)"
depends=$(field Depends)
check_contains "Depends on the C library" "libc6 (>= " "$depends"
check_contains "Depends on the C++ library" "libstdc++6 (>= " "$depends"
description=$(field Description)
check "Description: summary" "statistics bulletins from a DOS BBS callers log" "$(head -n 1 <<<"$description")"
extended=$(tail -n +2 <<<"$description")
check_contains "Description: korval" "korval reads the callers log" "$extended"
check_contains "Description: korcolor" "korcolor lets the sysop choose the bulletin colours." "$extended"
# Each extended line is one blank and text (two blanks would make it a verbatim line), at most
# 80 characters wide.
dpkg-deb -I "$deb" control >"$E2E_DIR/control"
sed -n '/^Description:/,/^[^ ]/p' "$E2E_DIR/control" | sed '1d;/^[^ ]/d' >"$E2E_DIR/extended"
check "Description: extended lines" "4" "$(wc -l <"$E2E_DIR/extended")"
if grep -qvE '^ [^ ].{0,78}$' "$E2E_DIR/extended"; then
  fail "Description: a line is indented twice or too long"
  cat -A "$E2E_DIR/extended" >&2
fi

# The package holds the staged files under /usr, owned by root.
dpkg-deb -c "$deb" >"$E2E_DIR/contents"
check "package files" "$(expected_files | sed 's|^|./usr/|')" \
  "$(awk '$1 !~ /^d/ {print $6}' "$E2E_DIR/contents" | LC_ALL=C sort)"
check "package owner" "root/root" "$(awk '{print $2}' "$E2E_DIR/contents" | sort -u)"
grep -q ' \./usr/share/doc/korval/sample/drive_c/SF/BULLETIN/$' "$E2E_DIR/contents" ||
  fail "the package lacks the sample's bulletin directory"
dpkg-deb -x "$deb" "$E2E_DIR/unpacked"
run_to_file -C "$E2E_DIR" "$E2E_DIR/packaged.version" "$E2E_DIR/packaged.err" -- \
  "$E2E_DIR/unpacked/usr/bin/korval" --version
check "packaged korval --version" "korval $version" "$(cat "$E2E_DIR/packaged.version")"
check "the packaged example service's program" "ExecStart=/usr/bin/korval" \
  "$(grep '^ExecStart=' "$E2E_DIR/unpacked/usr/share/doc/korval/examples/korval.service")"
check_contains "the packaged example cron line's program" " /usr/bin/korval >last-run.txt" \
  "$(cat "$E2E_DIR/unpacked/usr/share/doc/korval/examples/korval.cron")"

e2e_finish
