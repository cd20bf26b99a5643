#!/usr/bin/env bash
# Prepares a demo install folder: the executable beside the demo's data
# folders (HD and CD, as "/regist" registers them), built by the demo_data target,
# and the movie decoder module the program loads from its own folder.
set -euo pipefail
build="$1"
demo="$2"
mkdir -p "$demo"
cp -f "$build/src/kelmar" "$demo/kelmar"
cp -f "$build/src/kelmar-movie.so" "$demo/kelmar-movie.so"
cp -rf "$build/demo-data/." "$demo/"
mkdir -p "$demo/HD" "$demo/CD"
