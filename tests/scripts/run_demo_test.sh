#!/usr/bin/env bash
# run-demo.sh ends by itself where nobody can close the window or press a key: under
# a virtual X server (xvfb-run) and whenever DEMO_SECONDS is given, with a display too.
# The player is a stand-in that runs until it is stopped.
# Arguments: the source folder.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

build="$work/build"
mkdir -p "$build/games/demo"
: >"$build/games/demo/demo.qmd"
cat >"$build/qzplayer" <<'SH'
#!/bin/sh
trap 'exit 0' TERM
echo "player $*"
while :; do sleep 1; done
SH
chmod +x "$build/qzplayer"

# name, longest seconds, command... (xvfb-run alone can take seconds on a loaded machine)
ends_within() {
  local name=$1 limit=$2
  shift 2
  local start status=0
  start=$(date +%s)
  timeout -k 5 40 "$@" >"$work/out.txt" 2>&1 || status=$?
  local took=$(($(date +%s) - start))
  if [ "$status" -ne 0 ] || [ "$took" -gt "$limit" ] || ! grep -q "player -w -ll info $build/games/demo/demo.qmd" "$work/out.txt"; then
    echo "FAIL: $name: status $status after ${took}s"
    cat "$work/out.txt"
    fail=1
  fi
}

cd "$source_dir"
ends_within "no display" 15 env -u DISPLAY -u WAYLAND_DISPLAY DEMO_SECONDS=1 ./scripts/run-demo.sh "$build"
ends_within "a display and DEMO_SECONDS" 15 env DISPLAY=:97 DEMO_SECONDS=1 ./scripts/run-demo.sh "$build"
ends_within "under xvfb-run" 25 env -u DEMO_SECONDS xvfb-run -a ./scripts/run-demo.sh "$build"
exit $fail
