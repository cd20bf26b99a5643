#!/usr/bin/env bash
# Checks the include rules, builds and runs every test twice (a normal build and
# an AddressSanitizer + UndefinedBehaviorSanitizer build), builds the engine as
# shared libraries, runs the benchmarks briefly and the fuzz targets. Exits
# non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
jobs="$(nproc)"
# The machine is shared with other builds: at most 8 jobs.
((jobs > 8)) && jobs=8
export KELMAR_PLATFORM=headless
status=0
# Layer rules: a lower layer including a higher one's header fails here first.
echo "== include rules"
python3 "$root/scripts/check-includes.py" "$root" || status=1
for variant in normal sanitize; do
  build="$root/build/test-$variant"
  sanitize=OFF
  [[ "$variant" == sanitize ]] && sanitize=ON
  echo "== $variant build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMAR_SANITIZE=$sanitize >/dev/null
  cmake --build "$build" -j "$jobs"
  echo "== $variant tests"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600; then
    status=1
  fi
  # Every test binary also runs as one process, in order, shuffled with fixed
  # seeds and repeated, so no test depends on another's leftovers; any failure
  # in any mode fails the command. The modes of a binary run side by side
  # (every test makes its files in a folder of its own).
  echo "== $variant tests, one process per binary"
  modes=("" "--gtest_shuffle --gtest_random_seed=1" "--gtest_shuffle --gtest_random_seed=2"
    "--gtest_shuffle --gtest_random_seed=3" "--gtest_repeat=2")
  for suite in Game LibApp LibGame LibDx LibFilter LibGaf LibCompile Platform; do
    binary="$build/tests/test_$suite"
    [[ -x "$binary" ]] || { echo "missing $binary"; status=1; continue; }
    pids=()
    for m in "${!modes[@]}"; do
      # shellcheck disable=SC2086
      ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$binary" ${modes[$m]} --gtest_brief=1 >"$build/one-process-$m.log" 2>&1 &
      pids+=($!)
    done
    for m in "${!modes[@]}"; do
      if ! wait "${pids[$m]}"; then
        echo "FAILED: test_$suite ${modes[$m]:-(default order)}"
        grep -E '^\[  FAILED  \]' "$build/one-process-$m.log" | sort -u || true
        status=1
      fi
    done
  done
done
# Every engine folder as a shared library linked with -z defs: a library that
# calls into a layer it does not link (one above it) fails to link. Built only.
shared="$root/build/test-shared"
echo "== shared-library build"
cmake -S "$root" -B "$shared" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_SHARED_LIBS=ON \
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DKELMAR_BUILD_TESTS=OFF -DKELMAR_BUILD_BENCH=OFF \
  "-DCMAKE_SHARED_LINKER_FLAGS=-Wl,-z,defs" "-DCMAKE_CXX_FLAGS=-O0 -g0" >/dev/null
cmake --build "$shared" -j "$jobs" || status=1
# ThreadSanitizer over the suites whose code runs threads: the audio mixer and
# its callback thread, the stream player's decoder threads, the message queue
# and the log written from several threads. A data race fails the run.
thread_build="$root/build/test-thread"
echo "== thread-sanitizer build"
cmake -S "$root" -B "$thread_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMAR_TSAN=ON \
  -DKELMAR_BUILD_BENCH=OFF >/dev/null
if cmake --build "$thread_build" -j "$jobs" --target test_Platform test_LibApp test_LibDx; then
  echo "== thread-sanitizer tests"
  for suite in Platform LibApp LibDx; do
    if ! TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$thread_build/tests/test_$suite" --gtest_brief=1 \
        >"$thread_build/test_$suite.log" 2>&1; then
      echo "FAILED: test_$suite under ThreadSanitizer"
      grep -E 'WARNING: ThreadSanitizer|^\[  FAILED  \]' -A12 "$thread_build/test_$suite.log" | head -60 || true
      status=1
    fi
  done
else
  status=1
fi
for variant in normal; do
  build="$root/build/test-$variant"
  # Benchmarks are built and run briefly so they cannot rot; figures are not judged here.
  for bench in "$build"/bench/bench_*; do
    [[ -x "$bench" ]] || continue
    echo "== $(basename "$bench")"
    "$bench" --benchmark_min_time=0.01 >/dev/null || status=1
  done
done
# Fuzz targets (clang, libFuzzer): each file reader for a short fixed time from
# its seed corpus. A crash, leak, hang or runaway allocation fails the run; the
# reproducing input is left in build/fuzz/artifacts/.
fuzz_build="$root/build/fuzz"
echo "== fuzz build"
cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMAR_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
if cmake --build "$fuzz_build" -j "$jobs"; then
  "$root/scripts/fuzz.sh" "$fuzz_build" 30 "$jobs" || status=1
else
  status=1
fi
exit $status
