#!/usr/bin/env bash
# The arm64 programs' checks: the cross build with g++-aarch64-linux-gnu, every test under
# qemu-user and the Debian package korval_<version>_arm64.deb (the arm64 workflow preset, in
# build-arm64/; the package in build-arm64/package/). The end-to-end comparison with the native
# programs needs the native build (build/, from cmake --workflow --preset default) and is
# skipped without it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/setup.sh --arm64

cmake --workflow --preset arm64
