#!/usr/bin/env bash
# Two builds of the same sources give the same packages and programs byte for byte: for each build
# tree of the checkout that is there (build/: the .deb; build-windows/: the ZIP and the .exe files;
# build-arm64/: the arm64 .deb), brought up to date, the same sources are copied to another
# directory (fresh file times, another path, no .git), built there a second time with the same
# preset without the tests, and both builds are packaged by cpack; the packages and the programs
# are compared with cmp, and a difference names the files inside that differ. Both builds take
# their packages' times from the checkout's commit (SOURCE_DATE_EPOCH). tools/check.sh runs it
# after the builds it makes.
# Usage: tools/check_reproducible.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# preset, build tree, cpack generator, programs; only the trees that exist are compared.
targets=(
  "default build DEB korval/korval korcolor/korcolor"
  "windows build-windows ZIP korval/korval.exe korcolor/korcolor.exe"
  "arm64 build-arm64 DEB korval/korval korcolor/korcolor"
)
present=()
for target in "${targets[@]}"; do
  read -r _ tree _ <<<"$target"
  [ -f "$tree/CMakeCache.txt" ] && present+=("$target")
done
if [ ${#present[@]} -eq 0 ]; then
  echo "tools/check_reproducible.sh: no build tree (build/, build-windows/, build-arm64/) to compare: build one first" >&2
  exit 1
fi

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The checkout's files as they stand (changes not yet committed included, build trees left out).
copy="$work/second-checkout"
mkdir "$copy"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xf - -C "$copy"

# Names what differs inside two packages of the same kind.
differing_members() {
  local kind=$1 first=$2 second=$3
  mkdir -p "$work/diff/a" "$work/diff/b"
  if [ "$kind" = DEB ]; then
    dpkg-deb -R "$first" "$work/diff/a" && dpkg-deb -R "$second" "$work/diff/b"
  else
    (cd "$work/diff/a" && cmake -E tar xf "$first") && (cd "$work/diff/b" && cmake -E tar xf "$second")
  fi
  diff -rq "$work/diff/a" "$work/diff/b" | sed "s|$work/diff/[ab]/||g" >&2 || true
  rm -rf "$work/diff"
}

failures=0
for target in "${present[@]}"; do
  read -r preset tree generator programs <<<"$target"
  cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$tree/CMakeCache.txt"; }
  maintainer=$(cache_value KORVAL_PACKAGE_MAINTAINER)
  started=$(date +%s)
  # The tree brought up to date first (nothing to do after the stage that built it).
  cmake --build --preset "$preset" >"$work/$preset-first-build.log" 2>&1 ||
    { cat "$work/$preset-first-build.log" >&2; echo "the build in $tree failed" >&2; exit 1; }
  cpack -G "$generator" -B "$work/$preset-first" --config "$tree/CPackConfig.cmake" >"$work/$preset-first.log" 2>&1 ||
    { cat "$work/$preset-first.log" >&2; echo "cpack failed in $tree" >&2; exit 1; }
  (cd "$copy" &&
    cmake --preset "$preset" -DKORVAL_BUILD_TESTS=OFF ${maintainer:+"-DKORVAL_PACKAGE_MAINTAINER=$maintainer"} &&
    cmake --build --preset "$preset" &&
    cpack -G "$generator" -B "$work/$preset-second" --config "$tree/CPackConfig.cmake") >"$work/$preset-second.log" 2>&1 ||
    { cat "$work/$preset-second.log" >&2; echo "the second build of the $preset preset failed" >&2; exit 1; }
  for first in "$work/$preset-first"/*.deb "$work/$preset-first"/*.zip; do
    [ -e "$first" ] || continue
    name=${first##*/}
    second="$work/$preset-second/$name"
    if [ ! -e "$second" ]; then
      echo "$preset: the second build made no $name" >&2
      failures=$((failures + 1))
    elif cmp -s "$first" "$second"; then
      echo "$preset: $name identical in both builds ($(stat -c %s "$first") bytes, $(sha256sum <"$first" | cut -c1-16))"
    else
      echo "$preset: $name differs between the builds; the files inside that differ:" >&2
      differing_members "$generator" "$first" "$second"
      failures=$((failures + 1))
    fi
  done
  for program in $programs; do
    if cmp -s "$tree/$program" "$copy/$tree/$program"; then
      echo "$preset: $tree/$program identical in both builds ($(stat -c %s "$tree/$program") bytes, unstripped)"
    else
      echo "$preset: $tree/$program differs between the builds: $(cmp "$tree/$program" "$copy/$tree/$program" 2>&1 | head -1)" >&2
      failures=$((failures + 1))
    fi
  done
  echo "$preset: second build and comparison took $(($(date +%s) - started)) s"
done
[ "$failures" -eq 0 ] || { echo "tools/check_reproducible.sh: $failures file(s) differ between the builds" >&2; exit 1; }
echo "tools/check_reproducible.sh: both builds gave the same bytes (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
