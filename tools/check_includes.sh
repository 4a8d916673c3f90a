#!/usr/bin/env bash
# The include rule of CONTRIBUTING.md, checked on every tracked source file: a folder includes its
# own headers and those of the folders below it in the house, never one above it or beside it. The
# linker's order guards only the calls; this guards the headers (a header that reaches up compiles
# as long as the library above happens to be on the include path).
#
#   platform/                 nothing else
#   platform/posix|windows|memory  platform/
#   common/                   platform/
#   korval/scan/              common/, platform/, and the records korval/node_info.h, korval/run_config.h
#   korval/bulletins/         korval/scan/, common/, platform/, and the records (also korval/run_state.h)
#   korval/web/               korval/bulletins/, and what they may
#   korval/                   korval/web/, and what it may; main.cpp and windows_main.cpp their platform's forms
#   korcolor/                 common/, platform/; main.cpp and windows_main.cpp their platform's forms
#   korval/testing/           anything of korval/, common/ and platform/ (test support)
# A test (`*_test.cpp`, and platform/posix's `test_*` support) may also include the test support:
# korval/testing/, platform/memory/ and the real forms of its platform. fuzz/, bench/ and tests/ stand
# above everything.
# Usage: tools/check_includes.sh   (prints each include that breaks the rule; exit 1 if any)
set -euo pipefail
cd "$(dirname "$0")/.."

records_scan="korval/node_info.h korval/run_config.h"
records="$records_scan korval/run_state.h"

# The folders (and single headers) a production file of folder $1 may include, besides its own.
allowed() {
  case "$1" in
    platform) echo "" ;;
    platform/posix | platform/windows | platform/memory) echo "platform" ;;
    common) echo "platform" ;;
    korval/scan) echo "common platform $records_scan" ;;
    korval/bulletins) echo "korval/scan common platform $records" ;;
    korval/web) echo "korval/bulletins korval/scan common platform $records" ;;
    korval) echo "korval/web korval/bulletins korval/scan common platform" ;;
    korcolor) echo "common platform" ;;
    korval/testing) echo "korval korval/web korval/bulletins korval/scan common platform platform/memory" ;;
    *) echo "*" ;;
  esac
}

bad=0
while IFS= read -r file; do
  folder=${file%/*}
  base=${file##*/}
  rule=$(allowed "$folder")
  [ "$rule" = "*" ] && continue
  test_file=false
  case "$base" in *_test.cpp | test_*.cpp | test_*.h) test_file=true ;; esac
  extra=""
  if $test_file; then
    extra="korval/testing platform/memory platform/posix platform/windows"
  elif [ "$base" = main.cpp ]; then
    extra="platform/posix"
  elif [ "$base" = windows_main.cpp ]; then
    extra="platform/windows"
  fi
  while IFS= read -r included; do
    target_folder=${included%/*}
    [ "$target_folder" = "$included" ] && continue # a system or generated header without a folder
    [ "$target_folder" = "$folder" ] && continue
    ok=false
    for allowed_one in $rule $extra; do
      if [ "$allowed_one" = "$target_folder" ] || [ "$allowed_one" = "$included" ]; then
        ok=true
        break
      fi
    done
    if ! $ok; then
      echo "$file includes $included, which lies above or beside $folder/" >&2
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files '*.cpp' '*.h')
if [ "$bad" -ne 0 ]; then
  echo "tools/check_includes.sh: includes that break the rule of CONTRIBUTING.md (see the list above)" >&2
  exit 1
fi
echo "every include keeps the house's direction"
