#!/usr/bin/env bash
# Fails when any of the given programs needs a GTK, GDK, SDL or X11 library
# directly: the engine's tests and the headless backend must run without them.
set -euo pipefail
status=0
for program in "$@"; do
  if needed=$(readelf -d "$program" | grep NEEDED | grep -E 'lib(gtk|gdk|SDL|X11|Xtst|xcb)' ); then
    echo "$program needs a toolkit library:"
    echo "$needed"
    status=1
  fi
done
exit $status
