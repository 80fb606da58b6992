#!/usr/bin/env bash
# Runs every benchmark in the given build tree. Each prints its own ratio against its baseline.
set -euo pipefail
build=${1:-build}
shopt -s nullglob
for bin in "$build"/bench/bench_*; do
  [ -f "$bin" ] && [ -x "$bin" ] || continue
  echo "== $(basename "$bin")"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bin"
done
