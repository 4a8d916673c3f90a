#!/usr/bin/env bash
# Builds korval, runs it on a copy of the sample BBS in sample/, and shows what callers will see:
# the console of the run, then every .CLR bulletin it wrote, translated to UTF-8.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target korval >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r sample/drive_c "$work/"
mkdir -p "$work/drive_c/SF/BULLETIN"

# The host keeps DOS paths (C:\SF\...) in its node file; drive C: is the copied directory.
export KORVAL_DRIVE_C="$work/drive_c"
export SFPATH='C:\SF'
export KORVAL_SITENAME="${KORVAL_SITENAME:-The Sample Board}"
status=0
(cd "$work/drive_c/KORVAL" && "$root/build/korval/korval" "$@") || status=$?
echo
echo "korval ended with exit code $status; bulletins in C:\\SF\\BULLETIN\\:"
ls -l "$work/drive_c/SF/BULLETIN"
for file in "$work"/drive_c/SF/BULLETIN/*.CLR; do
  [ -e "$file" ] || continue
  echo
  echo "=== $(basename "$file") ==="
  # Drop the lead-in and trailer control bytes (12, 2, 3, 16), show the code page 437 glyphs.
  tr -d '\014\002\003\020' <"$file" | iconv -f CP437 -t UTF-8 | tr -d '\r'
  printf '\033[0m'
done
exit "$status"
