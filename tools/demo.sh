#!/usr/bin/env bash
# The demo on a copy of the sample BBS in sample/: installs what the build needs when it is
# missing (tools/setup.sh --demo), builds korval and korcolor without the tests (preset demo), and
#   tools/demo.sh [PARAMETER...]  runs korval, then shows every .CLR bulletin it wrote in UTF-8;
#   tools/demo.sh korcolor        runs korcolor on the copy's STATCOL.CFG and shows the old and
#                                 the new colours.
set -euo pipefail
source "$(dirname "$0")/demo_lib.sh"
build_demo --demo
copy_sample

# The host keeps DOS paths (C:\SF\...) in its node file; drive C: is the copied directory.
export KORVAL_DRIVE_C="$work/drive_c"
export SFPATH='C:\SF'
export KORVAL_SITENAME="${KORVAL_SITENAME:-The Sample Board}"
status=0

if [ "${1:-}" = korcolor ]; then
  colours=$work/drive_c/KORVAL/STATCOL.CFG
  before=$(tr -d '\r' <"$colours" | paste -sd ' ')
  (cd "$work/drive_c/KORVAL" && "$root/build-demo/korcolor/korcolor") || status=$?
  echo
  echo "korcolor ended with exit code $status"
  echo "STATCOL.CFG before: $before"
  echo "STATCOL.CFG after:  $(tr -d '\r' <"$colours" | paste -sd ' ')"
  exit "$status"
fi

(cd "$work/drive_c/KORVAL" && "$root/build-demo/korval/korval" "$@") || status=$?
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
echo
echo "Next: as root, cmake --install build-demo installs korval, korcolor, their manual pages and the"
echo "sample in /usr/local; README.md's \"Setting up your own board\" and \"The nightly job\" go on from there."
exit "$status"
