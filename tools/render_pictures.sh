#!/usr/bin/env bash
# Renders the sample BBS's ANSI bulletins to PNG pictures with ansilove (Debian package
# `ansilove`), as a caller's terminal would show them: docs/pictures/<NAME>.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/setup.sh --pictures
cmake --preset demo >/dev/null
cmake --build --preset demo >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r sample/drive_c "$work/"
mkdir -p "$work/drive_c/SF/BULLETIN" docs/pictures
(cd "$work/drive_c/KORVAL" &&
  KORVAL_DRIVE_C="$work/drive_c" SFPATH='C:\SF' KORVAL_SITENAME="The Sample Board" \
    "$root/build-demo/korval/korval" >/dev/null)
for file in "$work"/drive_c/SF/BULLETIN/*.CLR; do
  name=$(basename "$file" .CLR)
  # The lead-in (form feed, 2, 3) and the trailer (16) are for the BBS host, not the screen.
  tr -d '\014\002\003\020' <"$file" >"$work/$name.ans"
  ansilove -q -o "docs/pictures/$name.png" "$work/$name.ans" >/dev/null
  echo "docs/pictures/$name.png"
done
