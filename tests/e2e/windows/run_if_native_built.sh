#!/usr/bin/env bash
# Runs a Windows end-to-end script when the native programs it compares with are built; exits 77
# (CTest's skip) when they are not.
for program in "${KORVAL_BIN:?}" "${KORCOLOR_BIN:?}" "${GENERATOR_BIN:?}"; do
  if [ ! -x "$program" ]; then
    echo "skipped: $program is not built (cmake --workflow --preset default first)" >&2
    exit 77
  fi
done
exec bash "$1"
