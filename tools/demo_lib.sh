# Sourced by the tools that show the programs at work on a copy of the sample BBS in sample/.

# Installs what the build needs when it is missing (tools/setup.sh OPTION), builds korval and
# korcolor without the tests (preset demo) into build-demo/; sets root and leaves the shell there.
build_demo() {
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  cd "$root"
  tools/setup.sh "$1"
  cmake --preset demo >/dev/null
  cmake --build --preset demo >/dev/null
}

# A copy of sample/drive_c with its bulletin directory, in a temporary directory that goes on
# exit; sets work.
copy_sample() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp -r sample/drive_c "$work/"
  mkdir -p "$work/drive_c/SF/BULLETIN"
}
