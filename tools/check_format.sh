#!/usr/bin/env bash
# Checks that C++ files follow .clang-format (clang-format 14), and names each file that does not.
# Usage: tools/check_format.sh [--all | --base REV]
#   --all       every tracked C++ file (what CI runs)
#   --base REV  the C++ files changed since REV
#   (neither)   the files changed since the merge-base with origin/main when there is one, else all
# Files listed in tools/format_exceptions.txt are skipped. Fix a file with: clang-format -i FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "clang-format is not installed (apt-get install -y clang-format)" >&2
  exit 1
fi

mode=${1:-}
case $mode in
  --all) files=$(git ls-files '*.cpp' '*.h' | sort -u) ;;
  --base) files=$(git diff --name-only --diff-filter=ACMR "${2:?--base needs a revision}" -- '*.cpp' '*.h') ;;
  "")
    if base=$(git merge-base HEAD origin/main 2>/dev/null); then
      files=$(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h')
    else
      files=$(git ls-files '*.cpp' '*.h' | sort -u)
    fi
    ;;
  *) echo "usage: tools/check_format.sh [--all | --base REV]" >&2; exit 2 ;;
esac

exceptions=$(grep -v '^#' tools/format_exceptions.txt | sed '/^$/d' || true)
checked=0
unformatted=()
for file in $files; do
  [ -f "$file" ] || continue
  grep -qxF -- "$file" <<<"$exceptions" && continue
  checked=$((checked + 1))
  "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done

if [ ${#unformatted[@]} -gt 0 ]; then
  echo "not formatted by .clang-format (fix with: $format -i FILE):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "$checked C++ files follow .clang-format"
