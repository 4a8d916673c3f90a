#!/usr/bin/env bash
# The one list of the Debian packages the project's commands need, and their installation.
# Usage: tools/setup.sh SET...   with the sets
#   --demo      what tools/demo.sh needs: build korval and korcolor, run them
#   --test      what tools/check.sh needs: the demo's set, the tests, the fuzzers, the benchmarks
#   --pictures  what tools/render_pictures.sh needs on top of the demo's set
#   --windows   what tools/check_windows.sh needs on top of the test set: mingw-w64, wine
#   --arm64     what tools/check_arm64.sh needs on top of the test set: the aarch64 cross compiler,
#               qemu-user, and arm64 libraries (Debian's multiarch: adds the arm64 architecture)
#   --list      prints the packages of the sets named with it, one a line, and installs nothing
# Whatever is missing is installed with apt-get when run as root (apt-get update first);
# otherwise the exact apt-get line is printed and the script fails.
set -euo pipefail

demo_packages=(
  cmake ninja-build g++   # the build: CMake 3.25, Ninja, g++ 12
  libncurses-dev          # the terminal's capabilities (libtinfo), read by the console
)
test_packages=(
  "${demo_packages[@]}"
  libgtest-dev libgmock-dev        # the unit tests
  tmux                             # the end-to-end tests drive the programs in a real terminal
  clang libclang-rt-14-dev         # the fuzzers (libFuzzer)
  libbenchmark-dev hyperfine time  # the benchmarks and their smoke test
  groff-base mandoc                # the manual pages' checks
  dpkg-dev file                    # the Debian package's shared-library dependencies (cpack)
  clang-format-14                  # the formatting check (tools/check_format.sh)
  attr                             # the end-to-end tests set and read a directory's unfinished mark
  chromium ansilove python3-jsonschema  # the web page drawn by a browser, checked against ansilove; its schema
)
pictures_packages=(
  "${demo_packages[@]}"
  ansilove tmux  # the bulletins and korcolor's screen drawn as pictures
  chromium       # the web page as a browser draws it
)
windows_packages=(
  g++-mingw-w64-x86-64-posix  # the Windows cross build (mingw-w64, POSIX threads)
  wine wine64                 # runs its tests and the Windows programs (64-bit wine alone)
  googletest                  # GoogleTest's sources, built for mingw (no mingw package exists)
)
arm64_packages=(
  g++-aarch64-linux-gnu   # the arm64 cross build (the Raspberry Pi's 64-bit Debian)
  qemu-user               # runs its tests and the arm64 programs (qemu-aarch64)
  googletest              # GoogleTest's sources, built for arm64
  libncurses-dev:arm64    # libtinfo and term.h for arm64 (the cross toolchain has none)
  libstdc++6:arm64        # lets cpack name the arm64 package's dependencies
)
# Further sets go here, with an option of their own below.

packages=()
list_only=false
[ $# -gt 0 ] || { sed -n '2,12s/^# \{0,1\}//p' "$0" >&2; exit 2; }
for option in "$@"; do
  case "$option" in
    --demo) packages+=("${demo_packages[@]}") ;;
    --test) packages+=("${test_packages[@]}") ;;
    --pictures) packages+=("${pictures_packages[@]}") ;;
    --windows) packages+=("${windows_packages[@]}") ;;
    --arm64) packages+=("${arm64_packages[@]}") ;;
    --list) list_only=true ;;
    *) echo "tools/setup.sh: unknown option $option" >&2; exit 2 ;;
  esac
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)
if $list_only; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

if ! command -v dpkg-query >/dev/null; then
  echo "tools/setup.sh: not a Debian system; make sure these (Debian names) are installed: ${packages[*]}" >&2
  exit 0
fi
missing=()
for package in "${packages[@]}"; do
  # One line per installed architecture (a cross compiler brings arm64 copies): one will do.
  status=$(dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null || true)
  grep -qx 'install ok installed' <<<"$status" || missing+=("$package")
done
[ ${#missing[@]} -gt 0 ] || exit 0

# A package named NAME:ARCH comes from another architecture's packages, which dpkg must be told of.
architectures=()
for package in "${missing[@]}"; do
  [[ "$package" == *:* ]] || continue
  architecture=${package#*:}
  dpkg --print-foreign-architectures | grep -qx "$architecture" || architectures+=("$architecture")
done
mapfile -t architectures < <(printf '%s\n' "${architectures[@]}" | sed '/^$/d' | sort -u)

install_line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them as root (then run this command again):" >&2
  for architecture in "${architectures[@]}"; do echo "  dpkg --add-architecture $architecture" >&2; done
  [ ${#architectures[@]} -eq 0 ] || echo "  apt-get update" >&2
  echo "  $install_line" >&2
  exit 1
fi
echo "Installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
for architecture in "${architectures[@]}"; do dpkg --add-architecture "$architecture"; done
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
