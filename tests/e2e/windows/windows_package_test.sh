#!/usr/bin/env bash
# The Windows ZIP package: cpack makes it from the build; it has no top folder, so unpacked into
# C:\KORVAL (in wine's drive C:) it puts the two programs, the README, the changelog, the copyright
# notice, the schemas, the sample BBS and its batch file there. korval.exe (no DLL beside it)
# makes the sample's bulletins byte for byte as the native program does, run by
# sample\run-sample.cmd as it stands, and the README's nightly.cmd works as written: its UTF-8
# transcript and then the exit code in last-run.txt, a failure's report there once and its DOS
# error number as the task's result.
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

: "${KORVAL_BUILD_DIR:?}" "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${WINEPREFIX:?}"
WINE=${WINE:-wine}
export WINEDEBUG=-all

version=$(sed -n 's/^project(korval VERSION \([0-9.]*\).*/\1/p' "$KORVAL_SOURCE_DIR/CMakeLists.txt")
name="korval-$version-windows-x64"
(cd "$E2E_DIR" && cpack -G ZIP -B "$E2E_DIR/package" --config "$KORVAL_BUILD_DIR/CPackConfig.cmake" >cpack.log 2>&1) ||
  { fail "cpack failed"; cat "$E2E_DIR/cpack.log" >&2; e2e_finish; }
zip="$E2E_DIR/package/$name.zip"
[ -f "$zip" ] || { fail "no $name.zip"; ls "$E2E_DIR/package" >&2; e2e_finish; }

# C:\KORVAL and C:\SF, as the README names them, in wine's drive C:; gone again at the end.
drive_c="$WINEPREFIX/drive_c"
korval_folder="$drive_c/KORVAL"
rm -rf "$korval_folder" "$drive_c/SF"
mkdir -p "$korval_folder"
(cd "$korval_folder" && cmake -E tar xf "$zip")
expected="COPYRIGHT.txt
NEWS.md
README.md
korcolor.exe
korval.exe
sample/drive_c/KORVAL/KORVAL.CFG
sample/drive_c/KORVAL/STATCOL.CFG
sample/drive_c/SF/BULLETIN/README.TXT
sample/drive_c/SF/LOGS/CALLERS.LOG
sample/drive_c/SF/SFNODE.DAT
sample/run-sample.cmd
$(cd "$KORVAL_SOURCE_DIR/docs" && ls -- *.schema.json)"
# In the order of the listing below, whatever the schemas are named (history.schema.json comes
# before korcolor.exe).
expected=$(LC_ALL=C sort <<<"$expected")
check "package contents, with no top folder" "$expected" \
  "$(cd "$korval_folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
for document in README.md NEWS.md; do
  cmp -s "$KORVAL_SOURCE_DIR/$document" "$korval_folder/$document" || fail "the packed $document differs"
done
cmp -s "$KORVAL_SOURCE_DIR/COPYRIGHT" "$korval_folder/COPYRIGHT.txt" || fail "the packed COPYRIGHT.txt is not COPYRIGHT"
for schema in "$KORVAL_SOURCE_DIR"/docs/*.schema.json; do
  cmp -s "$schema" "$korval_folder/${schema##*/}" || fail "the packed ${schema##*/} differs"
done
check "nothing but the programs beside them" "korcolor.exe korval.exe" \
  "$(cd "$korval_folder" && ls *.exe *.dll 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"

# The native program on a copy of the sample, for the bulletins and the screen's lines.
copy_sample_bbs native
run_to_file -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\SF' -e 'KORVAL_SITENAME=The Sample Board' \
  "$E2E_DIR/native.out" "$E2E_DIR/native.err" -- "$KORVAL_BIN"
check "native run: exit code" 0 "$EXIT_CODE"

# The sample's batch file as it stands, from another directory.
board="$korval_folder/sample/drive_c"
run_to_file -C "$E2E_DIR" "$E2E_DIR/sample.out" "$E2E_DIR/sample.err" -- \
  "$WINE" cmd /c 'C:\KORVAL\sample\run-sample.cmd'
check "run-sample.cmd: exit code" 0 "$EXIT_CODE"
check_contains "run-sample.cmd: its last words" "korval.exe ended with exit code 0" "$(cat "$E2E_DIR/sample.out")"
check "run-sample.cmd: bulletins" "$(ls "$BBS/SF/BULLETIN" | paste -sd ' ') README.TXT" \
  "$(ls "$board/SF/BULLETIN" | paste -sd ' ')"
for bulletin in $(ls "$BBS/SF/BULLETIN"); do
  cmp "$BBS/SF/BULLETIN/$bulletin" "$board/SF/BULLETIN/$bulletin" >&2 || fail "$bulletin differs from the native program's"
done

# The README's nightly.cmd, as written, on the sample's settings and host: KORVAL.CFG and
# STATCOL.CFG in C:\KORVAL, the host in C:\SF.
sed -n '/for example `C:\\KORVAL\\nightly.cmd`:/,/^```$/p' "$KORVAL_SOURCE_DIR/README.md" | sed '1,/^```bat$/d;$d' |
  sed 's/$/\r/' >"$korval_folder/nightly.cmd"
check_contains "README's nightly.cmd" 'korval.exe > last-run.txt 2>&1' "$(cat "$korval_folder/nightly.cmd")"
cp "$KORVAL_SOURCE_DIR"/sample/drive_c/KORVAL/*.CFG "$korval_folder/"
cp -r "$KORVAL_SOURCE_DIR/sample/drive_c/SF" "$drive_c/SF"
run_to_file -C "$E2E_DIR" "$E2E_DIR/nightly.out" "$E2E_DIR/nightly.err" -- "$WINE" cmd /c 'C:\KORVAL\nightly.cmd'
check "nightly.cmd: exit code" 0 "$EXIT_CODE"
check "nightly.cmd: nothing on the console" "" "$(cat "$E2E_DIR/nightly.out")"
check "nightly.cmd: the transcript in UTF-8, as the native run writes it, and the exit code" \
  "$(sed 's/The Sample Board/The Night Owl/' "$E2E_DIR/native.out")
exit code 0" "$(tr -d '\r' <"$korval_folder/last-run.txt")"
check "nightly.cmd: bulletins" "$(ls "$BBS/SF/BULLETIN" | paste -sd ' ') README.TXT" \
  "$(ls "$drive_c/SF/BULLETIN" | paste -sd ' ')"

# A failure: the task's result is the DOS error number, and the transcript holds the report once
# (standard error is the same file) and ends with the exit code.
rm "$drive_c/SF/LOGS/CALLERS.LOG"
run_to_file -C "$E2E_DIR" "$E2E_DIR/failed.out" "$E2E_DIR/failed.err" -- "$WINE" cmd /c 'C:\KORVAL\nightly.cmd'
check "nightly.cmd without a callers log: exit code" 2 "$EXIT_CODE"
tr -d '\r' <"$korval_folder/last-run.txt" >"$E2E_DIR/failed.transcript"
check "nightly.cmd without a callers log: the report, once" \
  'I/O error 2 (file not found) opening C:\SF\LOGS\Callers.Log' "$(grep -F 'I/O error' "$E2E_DIR/failed.transcript")"
check "nightly.cmd without a callers log: the last line" "exit code 2" "$(tail -n 1 "$E2E_DIR/failed.transcript")"

rm -rf "$korval_folder" "$drive_c/SF"
e2e_finish
