#!/usr/bin/env bash
# Runs the README's test command in a fresh clone of this checkout's commit, made in a directory
# only its owner may enter (mktemp -d, mode 700), as a newcomer's clone under /root or in a
# private temporary directory is; prints how long it took and passes on its exit code.
# Usage: tools/check_from_private_clone.sh [COMMAND...]   (default: tools/check.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
chmod 700 "$private"
git clone -q --no-hardlinks "$root" "$private/korval"
cd "$private/korval"
[ $# -gt 0 ] || set -- tools/check.sh
echo "commit $(git rev-parse --short HEAD) cloned into $private (mode $(stat -c %a "$private")); running: $*"
start=$(date +%s)
status=0
"$@" || status=$?
echo "$* in the private clone: exit code $status after $(($(date +%s) - start)) s"
exit "$status"
