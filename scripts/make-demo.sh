#!/usr/bin/env bash
# Prepares a demo install folder: the executable beside its data folders
# (HD and CD, as "/regist" registers them) and an empty save folder place.
set -euo pipefail
build="$1"
demo="$2"
mkdir -p "$demo/HD" "$demo/CD"
cp -f "$build/src/kelmar" "$demo/kelmar"
# The game's private glyph font in the data folder.
"$build/tools/eudcfont" "$demo/HD/eudc.bin"
