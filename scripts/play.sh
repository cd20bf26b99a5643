#!/usr/bin/env bash
# Builds the program and the demo game and plays it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
build="$root/build/play"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMAR_BUILD_TESTS=OFF -DKELMAR_BUILD_BENCH=OFF >/dev/null
jobs="$(nproc)"
((jobs > 8)) && jobs=8
cmake --build "$build" -j "$jobs"
demo="$build/demo-install"
"$root/scripts/make-demo.sh" "$build" "$demo"
cd "$demo"
# The first start registers the demo folder as the install folder.
exec ./kelmar /regist "$@"
