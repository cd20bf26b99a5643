#!/bin/bash
# Start-up and shut-down time of the program, as medians of RUNS runs (10 by
# default): from the launch to the first frame (the logo's first step in the
# program's output) and from the close signal to the exit. Headless always;
# on the desktop too when xvfb-run is installed (the program then runs under
# Xvfb). The install is the demo data beside a copy of the program.
#   bench/startup_timing.sh BUILD-DIR [RUNS]
# Measured on the shared build machine (RelWithDebInfo, 10 runs, the script
# pinned to one core, the machine loaded by other builds, so every figure, the
# baselines too, is noisy), eight runs alternated with the program before the
# dialogs' and the backlog's art was decoded at their first opening instead of
# at start-up: headless start-up 131 / 126 / 108 / 122 / 124 / 129 / 132 /
# 109 ms (median 125; before: 195 / 210 / 193 / 167 / 172 / 198 / 209 / 149,
# median 194) beside baseline window opens of 39 to 66 ms and 7 to 11 ms of
# reading the data: the targets of those runs (124 to 209 ms) are met in all
# eight; the lowest baseline seen (36 ms, in two runs of the old program)
# would give 115 ms, which the median misses by about 10 ms. Shut-down 93 to
# 116 ms. On the desktop under Xvfb start-up 685 to
# 885 ms (before: 733 to 1024) beside baseline opens of 569 to 735 ms: the
# targets (1716 to 2215 ms) are met. A headless profile of what is left: a
# tenth of the CPU time decoding the system sound effects, a twentieth
# building the CP932 table at the first traced Japanese line, as much the
# logo's picture, the rest the font set-up, the other start-up steps, the
# process and the first frames. The dynamic loader binds as much as for the
# baseline (LD_DEBUG=statistics: 5.5 to 6.3 million cycles against 5.3 to
# 5.7, 19716 relocations against 19642; the program is linked with lazy
# binding, without -z now); a sampled profile overstates its share. Each desktop figure includes the start of xvfb-run and
# Xvfb, and the shut-down its 500 ms pause
# (real time on the desktop, virtual time headless). The baseline is
# tools/window_baseline: the same window opened, shown and closed, nothing
# else; the reading is every file of the install's data read once.
set -eu
build=${1:?usage: startup_timing.sh BUILD-DIR [RUNS]}
runs=${2:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/inst" "$work/cfg" "$work/run" "$work/home"
cp -r "$build/demo-data/HD" "$build/demo-data/CD" "$work/inst/"
cp "$build/src/kelmar" "$work/inst/kelmar"
# The movie decoder module (loaded only when a movie plays).
[ -f "$build/src/kelmar-movie.so" ] && cp "$build/src/kelmar-movie.so" "$work/inst/"

now_ms() { date +%s%3N; }
# Runs the program directly, or under Xvfb when asked.
launch() {
  local how=$1
  shift
  if [ "$how" = xvfb ]; then xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; else "$@"; fi
}

# Waits until the process's output holds the text; fails when it ends first.
wait_for() {
  local text=$1 file=$2 pid=$3
  while ! grep -q "$text" "$file" 2>/dev/null; do
    # The text may have come just before the end (the baseline ends at once).
    if ! kill -0 "$pid" 2>/dev/null && ! grep -q "$text" "$file" 2>/dev/null; then
      echo "the process ended early" >&2
      cat "$file" >&2
      exit 1
    fi
    sleep 0.005
  done
}

# One run: prints "startup_ms shutdown_ms".
one_run() {
  local platform=$1 prefix=$2
  # The settings and the global save of the warm-up run: a desktop start
  # shows no notice (a box there waits for a click).
  rm -rf "$work/inst/SaveData" "$work/out.txt"
  mkdir -p "$work/inst/SaveData"
  [ -d "$work/saved" ] && cp "$work/saved/"* "$work/inst/SaveData/"
  local start=$(now_ms)
  KELMAR_PLATFORM=$platform KELMAR_MSGBOX_ANSWERS=ok,ok,ok,ok XDG_CONFIG_HOME="$work/cfg" \
    XDG_RUNTIME_DIR="$work/run" HOME="$work/home" SDL_AUDIODRIVER=dummy launch "$prefix" "$work/inst/kelmar" /regist >"$work/out.txt" 2>&1 &
  local pid=$!
  wait_for "Logo : start" "$work/out.txt" $pid
  local first=$(now_ms)
  # The program itself (under xvfb-run it is a child of the wrapper).
  local target=$(pgrep -n -f "$work/inst/kelmar" || echo $pid)
  kill -TERM "$target"
  wait $pid || true
  local end=$(now_ms)
  echo "$((first - start)) $((end - first))"
}

# The baseline: prints "open_ms close_ms" of the window-only process.
baseline_run() {
  local platform=$1 prefix=$2
  local start=$(now_ms)
  KELMAR_PLATFORM=$platform XDG_RUNTIME_DIR="$work/run" HOME="$work/home" launch "$prefix" \
    "$build/tools/window_baseline" >"$work/base.txt" 2>&1 &
  local pid=$!
  wait_for "window open" "$work/base.txt" $pid
  local open=$(now_ms)
  wait $pid
  local end=$(now_ms)
  echo "$((open - start)) $((end - open))"
}

# Reading every file of the install's data once (the cache warm, as in the runs).
read_ms() {
  local start=$(now_ms)
  find "$work/inst/HD" "$work/inst/CD" -type f -exec cat {} + >/dev/null
  echo $(($(now_ms) - start))
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : int((a[NR / 2] + a[NR / 2 + 1]) / 2)}'; }

measure() {
  local name=$1 platform=$2 prefix=$3
  : >"$work/times.txt"
  for _ in $(seq "$runs"); do one_run "$platform" "$prefix" >>"$work/times.txt"; done
  : >"$work/base-times.txt"
  : >"$work/read-times.txt"
  for _ in $(seq "$runs"); do
    baseline_run "$platform" "$prefix" >>"$work/base-times.txt"
    read_ms >>"$work/read-times.txt"
  done
  local up=$(cut -d' ' -f1 "$work/times.txt" | median) down=$(cut -d' ' -f2 "$work/times.txt" | median)
  local open=$(cut -d' ' -f1 "$work/base-times.txt" | median) close=$(cut -d' ' -f2 "$work/base-times.txt" | median)
  local reading=$(median <"$work/read-times.txt")
  local limit=$((3 * open + reading))
  echo "$name: start-up $up ms, shut-down $down ms; baseline window open $open ms, close $close ms;" \
    "reading the data $reading ms; target start-up <= $limit ms: $([ "$up" -le "$limit" ] && echo met || echo missed)" \
    "(medians of $runs runs)"
}

# Warm-up: makes the settings and global save files the measured runs start with.
one_run headless direct >/dev/null
mkdir -p "$work/saved"
cp "$work/inst/SaveData/"*.bin "$work/saved/"
measure headless headless direct
if command -v xvfb-run >/dev/null; then
  measure "desktop under Xvfb" desktop xvfb
fi
