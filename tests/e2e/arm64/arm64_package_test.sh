#!/usr/bin/env bash
# The arm64 Debian package: cpack makes korval_<version>_arm64.deb from the build, its control file
# names the arm64 architecture and the arm64 packages of the libraries the programs need (not the
# cross toolchain's), it holds arm64 programs, and the packaged korval, under qemu-user, writes
# the sample's bulletins byte for byte as the native program does.
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

: "${KORVAL_BUILD_DIR:?}" "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${QEMU:?}"

version=$(sed -n 's/^project(korval VERSION \([0-9.]*\).*/\1/p' "$KORVAL_SOURCE_DIR/CMakeLists.txt")
cpack_command=$(sed -n 's/^CMAKE_CPACK_COMMAND:[A-Z]*=//p' "$KORVAL_BUILD_DIR/CMakeCache.txt")
packages="$E2E_DIR/packages"
if ! "$cpack_command" -G DEB -B "$packages" --config "$KORVAL_BUILD_DIR/CPackConfig.cmake" \
  >"$E2E_DIR/cpack.log" 2>&1; then
  fail "cpack -G DEB failed"
  cat "$E2E_DIR/cpack.log" >&2
  e2e_finish
fi
deb="$packages/korval_${version}_arm64.deb"
check "package file" "korval_${version}_arm64.deb" "$(cd "$packages" && ls -- *.deb)"
[ -f "$deb" ] || e2e_finish
field() { dpkg-deb -f "$deb" "$1"; }
check "Package" korval "$(field Package)"
check "Version" "$version" "$(field Version)"
check "Architecture" arm64 "$(field Architecture)"
depends=$(field Depends)
check_contains "Depends on the C library" "libc6 (>= " "$depends"
check_contains "Depends on the C++ library" "libstdc++6 (>= " "$depends"
check_contains "Depends on libtinfo" "libtinfo6 (>= " "$depends"
[[ "$depends" == *-cross* ]] && fail "Depends names a cross toolchain's package: $depends"

dpkg-deb -x "$deb" "$E2E_DIR/unpacked"
for program in korval korcolor; do
  check_contains "packaged $program is an arm64 program" "ARM aarch64" "$(file "$E2E_DIR/unpacked/usr/bin/$program")"
done
run_to_file -C "$E2E_DIR" "$E2E_DIR/version.out" "$E2E_DIR/version.err" -- "$QEMU" "$E2E_DIR/unpacked/usr/bin/korval" --version
check "packaged korval --version" "korval $version" "$(cat "$E2E_DIR/version.out")"

# The packaged sample, run in place by the packaged korval, against the native program.
board="$E2E_DIR/unpacked/usr/share/doc/korval/sample/drive_c"
run_to_file -C "$board/KORVAL" -e "KORVAL_DRIVE_C=$board" -e 'SFPATH=C:\SF' "$E2E_DIR/arm64.out" "$E2E_DIR/arm64.err" \
  -- "$QEMU" "$E2E_DIR/unpacked/usr/bin/korval"
check "packaged korval: exit code" 0 "$EXIT_CODE"
copy_sample_bbs native
run_to_file -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\SF' "$E2E_DIR/native.out" "$E2E_DIR/native.err" \
  -- "$KORVAL_BIN"
# The packaged sample's bulletin directory also holds the file that keeps it in every copy.
check "bulletins of the packaged sample" "$SAMPLE_BULLETINS README.TXT" "$(ls "$board/SF/BULLETIN" | paste -sd ' ')"
for name in $(ls "$BBS/SF/BULLETIN"); do
  cmp "$BBS/SF/BULLETIN/$name" "$board/SF/BULLETIN/$name" >&2 || fail "$name differs from the native program's"
done
check "the screen's lines" "$(cat "$E2E_DIR/native.out")" "$(cat "$E2E_DIR/arm64.out")"

e2e_finish
