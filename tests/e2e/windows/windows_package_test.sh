#!/usr/bin/env bash
# The Windows ZIP package: cpack makes it from the build, it holds the two programs, the README and
# the sample BBS in one folder, and korval.exe from the unpacked folder (no DLL beside it) makes the
# sample's bulletins byte for byte as the native program does.
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

: "${KORVAL_BUILD_DIR:?}" "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${WINEPREFIX:?}"
WINE=${WINE:-wine}
export WINEDEBUG=-all

version=$(sed -n 's/^project(korval VERSION \([0-9.]*\).*/\1/p' "$KORVAL_SOURCE_DIR/CMakeLists.txt")
folder="korval-$version-windows-x64"
(cd "$E2E_DIR" && cpack -G ZIP -B "$E2E_DIR/package" --config "$KORVAL_BUILD_DIR/CPackConfig.cmake" >cpack.log 2>&1) ||
  { fail "cpack failed"; cat "$E2E_DIR/cpack.log" >&2; e2e_finish; }
zip="$E2E_DIR/package/$folder.zip"
[ -f "$zip" ] || { fail "no $folder.zip"; ls "$E2E_DIR/package" >&2; e2e_finish; }

mkdir -p "$E2E_DIR/unpacked"
(cd "$E2E_DIR/unpacked" && cmake -E tar xf "$zip")
expected="$folder/README.md
$folder/korcolor.exe
$folder/korval.exe
$folder/sample/drive_c/KORVAL/KORVAL.CFG
$folder/sample/drive_c/KORVAL/STATCOL.CFG
$folder/sample/drive_c/SF/LOGS/CALLERS.LOG
$folder/sample/drive_c/SF/SFNODE.DAT"
check "package contents" "$expected" "$(cd "$E2E_DIR/unpacked" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
check "the sample's empty bulletin folder" "" "$(ls -A "$E2E_DIR/unpacked/$folder/sample/drive_c/SF/BULLETIN" 2>&1)"
cmp -s "$KORVAL_SOURCE_DIR/README.md" "$E2E_DIR/unpacked/$folder/README.md" || fail "the packed README differs"
check "nothing but the programs beside them" "korcolor.exe korval.exe" \
  "$(cd "$E2E_DIR/unpacked/$folder" && ls *.exe *.dll 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"

# The sample as unpacked, run in place, against the native program on a copy of the sample.
board="$E2E_DIR/unpacked/$folder/sample/drive_c"
windows_board="Z:${board//\//\\}"
run_to_file -C "$board/KORVAL" -e "KORVAL_DRIVE_C=$windows_board" -e 'SFPATH=C:\SF' \
  "$E2E_DIR/windows.out" "$E2E_DIR/windows.err" -- "$WINE" "$E2E_DIR/unpacked/$folder/korval.exe"
check "the unpacked korval.exe: exit code" 0 "$EXIT_CODE"
copy_sample_bbs native
run_to_file -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\SF' "$E2E_DIR/native.out" "$E2E_DIR/native.err" \
  -- "$KORVAL_BIN"
check "bulletins of the unpacked sample" "$(ls "$BBS/SF/BULLETIN")" "$(ls "$board/SF/BULLETIN")"
for name in $(ls "$BBS/SF/BULLETIN"); do
  cmp "$BBS/SF/BULLETIN/$name" "$board/SF/BULLETIN/$name" >&2 || fail "$name differs from the native program's"
done
check "the screen's lines" "$(cat "$E2E_DIR/native.out")" "$(cat "$E2E_DIR/windows.out")"

e2e_finish
