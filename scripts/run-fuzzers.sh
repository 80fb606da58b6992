#!/usr/bin/env bash
# Runs every fuzz target in the given build tree for a bounded time (FUZZ_SECONDS, 30 unless told), each
# on its own seed corpus (fuzz/corpus/NAME) when there is one. Fails on the first crash, leak or
# sanitizer report.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/fuzz-env.sh"
shopt -s nullglob
found=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -f "$bin" ] && [ -x "$bin" ] || continue
  found=1
  name=$(basename "$bin")
  work=$(mktemp -d)
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  echo "== $name (${seconds}s)"
  "$bin" -max_total_time="$seconds" "${fuzz_flags[@]}" -print_final_stats=0 -artifact_prefix="$work/" \
    "$work" "${seeds[@]}" 2>"$work.log" || { tail -50 "$work.log"; echo "input left in $work"; exit 1; }
  rm -rf "$work" "$work.log"
done
[ $found -eq 1 ] || echo "no fuzz targets built"
