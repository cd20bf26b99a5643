#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build from its seed corpus.
# Usage: fuzz.sh <fuzz build folder> <seconds per target> <parallel runs> [extra libFuzzer flags]
# New inputs go to <build>/fuzz-corpus/<target>/ (the seeds in fuzz/corpus/ are
# only read); findings go to <build>/artifacts/<target>-*. Exits non-zero when
# any target reports a finding.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
seconds="$2"
parallel="$3"
shift 3
extra=("$@")
mkdir -p "$build/artifacts" "$build/fuzz-logs"
targets=()
for bin in "$build"/fuzz/fuzz_*; do
  [[ -x "$bin" ]] && targets+=("$(basename "$bin" | sed 's/^fuzz_//')")
done
((${#targets[@]})) || { echo "no fuzz targets in $build"; exit 1; }

run_one() {
  local t="$1"
  mkdir -p "$build/fuzz-corpus/$t"
  local seeds=()
  [[ -d "$root/fuzz/corpus/$t" ]] && seeds=("$root/fuzz/corpus/$t")
  # Reader traces go to stderr; -close_fd_mask=2 silences them but keeps the
  # sanitizer and libFuzzer reports.
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10 \
    -seed=1 -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" "${extra[@]}" \
    "$build/fuzz-corpus/$t" "${seeds[@]}" >"$build/fuzz-logs/$t.log" 2>&1
  local rc=$?
  echo "$rc" >"$build/fuzz-logs/$t.status"
  local runs
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-logs/$t.log" | grep -o '[0-9]*$')"
  if ((rc == 0)); then
    echo "fuzz $t: ok, ${runs:-?} executions in ${seconds}s"
  else
    echo "fuzz $t: FAILED (status $rc), log $build/fuzz-logs/$t.log"
    grep -E 'ERROR|SUMMARY|Test unit written' "$build/fuzz-logs/$t.log" | head -5
  fi
  return $rc
}

rm -f "$build"/fuzz-logs/*.status
for t in "${targets[@]}"; do
  run_one "$t" &
  while (($(jobs -rp | wc -l) >= parallel)); do sleep 1; done
done
wait
status=0
for t in "${targets[@]}"; do
  [[ "$(cat "$build/fuzz-logs/$t.status" 2>/dev/null)" == 0 ]] || status=1
done
exit $status
