#!/usr/bin/env bash
# Runs every fuzz target of the build tree at the same time for FUZZ_SECONDS each (10 minutes unless
# told), FUZZ_JOBS at a time (half the cores unless told), then prints one row a target: executions,
# coverage (libFuzzer's cov and ft at the end), when coverage last grew, the corpus, and what was found.
# Each target keeps the corpus it grows in BUILD/fuzz-long/NAME/corpus, so a later run starts where this
# one stopped; what a target finds is left in BUILD/fuzz-long/NAME/ with its log. Fails when anything
# was found.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-600}
jobs=${FUZZ_JOBS:-$(($(nproc) / 2))}
[ "$jobs" -ge 1 ] || jobs=1
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
out="$build/fuzz-long"
source "$root/scripts/fuzz-env.sh"

shopt -s nullglob
targets=()
for bin in "$build"/fuzz/fuzz_*; do
  [ -f "$bin" ] && [ -x "$bin" ] && targets+=("$bin")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets built in $build"; exit 1; }

# One target: its log gets each libFuzzer line after the second of the run it was printed in, so that
# the table can tell when coverage stopped growing.
run_one() {
  local bin=$1 name dir seeds=()
  name=$(basename "$bin")
  dir="$out/$name"
  mkdir -p "$dir/corpus"
  rm -f "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* "$dir"/slow-unit-*
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  local start=$SECONDS
  (cd "$dir" && "$bin" -max_total_time="$seconds" "${fuzz_flags[@]}" -print_final_stats=1 \
    -artifact_prefix="$dir/" corpus "${seeds[@]}" 2>&1) |
    while IFS= read -r line; do printf '%d\t%s\n' $((SECONDS - start)) "$line"; done >"$dir/log" || true
}

echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time; logs in $out"
running=0
for bin in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$bin" &
  running=$((running + 1))
done
wait

# A field of libFuzzer's final statistics ("stat::NAME: value").
stat() { sed -n "s/^[0-9]*\tstat::$1: *//p" "$2" | tail -1; }
# cov or ft of a status line ("#N<TAB>NEW cov: 12 ft: 34 corp: ...").
field() { sed -n "s/.* $1: \([0-9]*\).*/\1/p" <<<"$2"; }

found=0
half=$((seconds / 2))
printf '%-16s %12s %7s %11s %6s %7s %9s %7s  %s\n' target executions exec/s "cov at half" cov ft "last new" corpus \
  findings
for bin in "${targets[@]}"; do
  name=$(basename "$bin")
  dir="$out/$name"
  log="$dir/log"
  execs=$(stat number_of_executed_units "$log")
  rate=$(stat average_exec_per_sec "$log")
  # The status lines: the last one (DONE, or the last before a finding) holds the final coverage.
  status=$(grep -P '^\d+\t#\d+\t\S+ +cov: ' "$log" || true)
  last=$(tail -1 <<<"$status")
  middle=$(awk -F'\t' -v h="$half" '$1 <= h' <<<"$status" | tail -1)
  grew=$(grep -P '^\d+\t#\d+\tNEW ' "$log" | tail -1 | cut -f1 || true)
  corpus=$(find "$dir/corpus" -type f | wc -l)
  findings=()
  for f in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*; do findings+=("$(basename "$f")"); done
  if [ ${#findings[@]} -gt 0 ]; then
    found=1
    what="${findings[*]}"
  elif [ -z "$execs" ]; then
    found=1
    what="did not finish, see $log"
  else
    what=none
  fi
  printf '%-16s %12s %7s %11s %6s %7s %9s %7s  %s\n' "$name" "${execs:--}" "${rate:--}" \
    "$(field cov "$middle")" "$(field cov "$last")" "$(field ft "$last")" "${grew:+${grew}s}" "$corpus" "$what"
done
exit $found
