#!/usr/bin/env bash
# The one list of the Debian packages the project's commands need, and their installation.
# Usage: tools/setup.sh SET...   with the sets
#   --demo      what tools/demo.sh needs: build korval and korcolor, run them
#   --test      what the native suites need (the default and sanitize workflows): the demo's set,
#               the tests, the fuzzers, the benchmarks, the formatting check, the Debian package,
#               and two npm packages for the web page's checks (into npm's global root)
#   --pictures  what tools/render_pictures.sh needs on top of the demo's set
#   --windows   what tools/check_windows.sh needs: the build tools, mingw-w64, wine
#   --arm64     what tools/check_arm64.sh needs: the build tools, the aarch64 cross compiler,
#               qemu-user, and arm64 libraries (Debian's multiarch: adds the arm64 architecture)
#   --check     what tools/check.sh needs: the test, Windows and arm64 sets together
#   --list      prints the packages of the sets named with it, one a line, and installs nothing
# Whatever is missing is installed with apt-get in one go when run as root (apt-get update
# first); otherwise the one line that installs it is printed for root to run, and the script fails.
set -euo pipefail

build_packages=(
  cmake ninja-build   # the build: CMake 3.25, Ninja
  git                 # the commit's time for the packages; the checkout's files for the checks
)
demo_packages=(
  "${build_packages[@]}"
  g++                 # g++ 12
  libncurses-dev      # the terminal's capabilities (libtinfo), read by the console
)
# The Debian package's shared-library dependencies (cpack runs dpkg-shlibdeps, which runs file).
deb_packages=(dpkg-dev file)
test_packages=(
  "${demo_packages[@]}"
  "${deb_packages[@]}"
  libgtest-dev libgmock-dev        # the unit tests
  tmux                             # the end-to-end tests drive the programs in a real terminal
  clang libclang-rt-14-dev         # the fuzzers (libFuzzer)
  libbenchmark-dev hyperfine time  # the benchmarks and their smoke test
  groff-base mandoc                # the manual pages' checks
  clang-format-14                  # the formatting check (tools/check_format.sh)
  attr                             # the end-to-end tests set and read a directory's unfinished mark
  e2fsprogs                        # mkfs.ext4: the power-cut test's file system on a loop device
  chromium chromium-sandbox        # the web page drawn by a browser (its sandbox for a non-root user)
  ansilove python3-jsonschema      # ... checked against ansilove's pictures; stats.json's schema
  faketime                         # the history's runs, each on a night of its own
  default-jre-headless             # Java for the Nu HTML Checker (vnu-jar, below)
)
# From npm, for the web page's checks in the browser tests: axe-core, the accessibility rules run
# inside Chromium, and vnu-jar, the Nu HTML Checker (run with Debian's Java; its script that would
# fetch a Java of its own is not run). npm comes with Debian's nodejs where it is not there.
test_npm_packages=(axe-core@4.14.1 vnu-jar@26.9.27)
pictures_packages=(
  "${demo_packages[@]}"
  ansilove tmux  # the bulletins and korcolor's screen drawn as pictures
  chromium       # the web page as a browser draws it
  faketime       # the nightly runs of its history
)
windows_packages=(
  "${build_packages[@]}"
  g++-mingw-w64-x86-64-posix  # the Windows cross build (mingw-w64, POSIX threads)
  wine wine64                 # runs its tests and the Windows programs (64-bit wine alone)
  googletest                  # GoogleTest's sources, built for mingw (no mingw package exists)
  tmux                        # the comparison with the native programs, in a real terminal
)
arm64_packages=(
  "${build_packages[@]}"
  "${deb_packages[@]}"
  g++-aarch64-linux-gnu   # the arm64 cross build (the Raspberry Pi's 64-bit Debian)
  qemu-user               # runs its tests and the arm64 programs (qemu-aarch64)
  googletest              # GoogleTest's sources, built for arm64
  libncurses-dev:arm64    # libtinfo and term.h for arm64 (the cross toolchain has none)
  libstdc++6:arm64        # lets cpack name the arm64 package's dependencies
  tmux                    # the comparison with the native programs, in a real terminal
)
# Further sets go here, with an option of their own below.

packages=()
npm_packages=()
list_only=false
[ $# -gt 0 ] || { sed -n '2,14s/^# \{0,1\}//p' "$0" >&2; exit 2; }
for option in "$@"; do
  case "$option" in
    --demo) packages+=("${demo_packages[@]}") ;;
    --test)
      packages+=("${test_packages[@]}")
      npm_packages+=("${test_npm_packages[@]}")
      command -v npm >/dev/null || packages+=(nodejs npm)
      ;;
    --pictures) packages+=("${pictures_packages[@]}") ;;
    --windows) packages+=("${windows_packages[@]}") ;;
    --arm64) packages+=("${arm64_packages[@]}") ;;
    --check)
      packages+=("${test_packages[@]}" "${windows_packages[@]}" "${arm64_packages[@]}")
      npm_packages+=("${test_npm_packages[@]}")
      command -v npm >/dev/null || packages+=(nodejs npm)
      ;;
    --list) list_only=true ;;
    *) echo "tools/setup.sh: unknown option $option" >&2; exit 2 ;;
  esac
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)
if $list_only; then
  printf '%s\n' "${packages[@]}"
  [ ${#npm_packages[@]} -eq 0 ] || printf 'npm:%s\n' "${npm_packages[@]}"
  exit 0
fi

# The npm packages missing from npm's global root (after the Debian packages, which bring npm).
install_npm_packages() {
  [ ${#npm_packages[@]} -gt 0 ] || return 0
  local root missing_npm=() package
  root=$(npm root -g)
  for package in "${npm_packages[@]}"; do
    [ -f "$root/${package%@*}/package.json" ] &&
      grep -q "\"version\": \"${package##*@}\"" "$root/${package%@*}/package.json" || missing_npm+=("$package")
  done
  [ ${#missing_npm[@]} -gt 0 ] || return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing npm packages: ${missing_npm[*]}" >&2
    echo "Install them as root (then run this command again):" >&2
    echo "  npm install -g --ignore-scripts ${missing_npm[*]}" >&2
    exit 1
  fi
  echo "Installing ${missing_npm[*]} (npm)" >&2
  npm install -g --ignore-scripts --no-fund --no-audit "${missing_npm[@]}" >/dev/null
}

if ! command -v dpkg-query >/dev/null; then
  echo "tools/setup.sh: not a Debian system; make sure these (Debian names) are installed: ${packages[*]}" >&2
  [ ${#npm_packages[@]} -eq 0 ] || echo "tools/setup.sh: and these from npm: ${npm_packages[*]}" >&2
  exit 0
fi

# Whether PACKAGE is installed: a plain name for this machine's own architecture (or a package of
# all architectures), NAME:ARCH for that architecture alone. dpkg-query answers a plain name with
# every architecture installed (libncurses-dev:arm64 beside the native one, or alone), so the
# architecture is compared, never taken as it comes.
native=$(dpkg --print-architecture)
installed() {
  local name=${1%%:*} wanted=${1#*:}
  [ "$wanted" != "$1" ] || wanted=$native
  dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null |
    grep -Eqx "($wanted|all) install ok installed"
}
missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  install_npm_packages
  exit 0
fi

# A package named NAME:ARCH comes from another architecture's packages, which dpkg must be told of.
architectures=()
for package in "${missing[@]}"; do
  [[ "$package" == *:* ]] || continue
  architecture=${package#*:}
  dpkg --print-foreign-architectures | grep -qx "$architecture" || architectures+=("$architecture")
done
mapfile -t architectures < <(printf '%s\n' "${architectures[@]}" | sed '/^$/d' | sort -u)

if [ "$(id -u)" -ne 0 ]; then
  line=""
  for architecture in "${architectures[@]}"; do line+="dpkg --add-architecture $architecture && "; done
  line+="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them as root with this one line (then run this command again):" >&2
  echo "  $line" >&2
  exit 1
fi
echo "Installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
for architecture in "${architectures[@]}"; do dpkg --add-architecture "$architecture"; done
apt-get update -qq
# debconf says it delays the packages' configuration when apt-utils is missing, which is harmless
# here: apt-utils comes first, and that one notice is kept out of the output.
if ! installed apt-utils; then
  apt-get install -y -qq --no-install-recommends apt-utils 2>&1 >/dev/null |
    { grep -v '^debconf: delaying package configuration' || true; } >&2
fi
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
install_npm_packages
