#!/bin/bash
# The manual pages: groff (at its strictest, for print and for a terminal) and mandoc's lint find
# nothing to say, and each page carries the version the programs print.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_SOURCE_DIR:?}" "${KORVAL_BIN:?}"

for tool in groff mandoc; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed; this test needs it (apt-get install -y groff-base mandoc)" >&2
    exit 1
  fi
done

# Runs a checker that prints nothing on a clean page (groff -z, mandoc -Tlint); any word from
# it, or a failed exit, is a fault.
quiet() {
  local name=$1 said
  shift
  if ! said=$("$@" 2>&1) || [ -n "$said" ]; then
    fail "$name"
    printf '%s\n' "$said" | head -20 >&2
  fi
}

version=$("$KORVAL_BIN" --version)
version_number=${version#korval }
pages=("$KORVAL_SOURCE_DIR"/docs/*.1)
[ ${#pages[@]} -eq 2 ] || fail "expected the two pages korval.1 and korcolor.1, found: ${pages[*]##*/}"

for page in "${pages[@]}"; do
  name=${page##*/}
  quiet "$name: groff -ww -man" groff -ww -z -man "$page"
  quiet "$name: groff -ww -man -Tutf8" groff -ww -z -man -Tutf8 "$page"
  quiet "$name: mandoc -Tlint" mandoc -Tlint "$page"
  # .TH title section date source: the source is the package and its version.
  source_field=$(sed -n 's/^\.TH [^ ]* 1 "[^"]*" "\([^"]*\)".*/\1/p' "$page")
  [ "$source_field" == "korval $version_number" ] ||
    fail "$name: .TH names \"$source_field\", the programs print version $version_number"
done

if [ -n "${KORCOLOR_BIN-}" ]; then
  korcolor_version=$("$KORCOLOR_BIN" --version)
  [ "$korcolor_version" == "korcolor $version_number" ] ||
    fail "korcolor --version prints \"$korcolor_version\", korval \"$version\""
fi

e2e_finish
