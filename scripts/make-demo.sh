#!/usr/bin/env bash
# Prepares a demo install folder: the executable beside its data folders.
set -euo pipefail
build="$1"
demo="$2"
mkdir -p "$demo/HD" "$demo/CD"
cp -f "$build/src/kelmar" "$demo/kelmar"
