#!/usr/bin/env bash
# run-demo.sh ends by itself where nobody can close the window or press a key: on a
# virtual X server and whenever DEMO_SECONDS is given, with a display too. Without a
# display it starts a virtual X server of its own. The player is a stand-in that runs
# until it is stopped.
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
trap 'echo "player stopped"; exit 0' TERM
echo "player $*"
while :; do sleep 1; done
SH
chmod +x "$build/qzplayer"

# name, command... The run must end by itself, with the player stopped by the script:
# the outer limit is only a last guard, far above the seconds the demo is given.
ends_by_itself() {
  local name=$1
  shift
  local status=0
  timeout -k 5 300 "$@" >"$work/out.txt" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || ! grep -q "player -w -ll info $build/games/demo/demo.qmd" "$work/out.txt" ||
    ! grep -q "player stopped" "$work/out.txt"; then
    echo "FAIL: $name: status $status"
    cat "$work/out.txt"
    fail=1
  fi
}

cd "$source_dir"
ends_by_itself "no display" env -u DISPLAY -u WAYLAND_DISPLAY DEMO_SECONDS=1 ./scripts/run-demo.sh "$build"
ends_by_itself "a display and DEMO_SECONDS" env DISPLAY=:97 DEMO_SECONDS=1 ./scripts/run-demo.sh "$build"
ends_by_itself "on a virtual display" env -u DEMO_SECONDS ./scripts/with-xvfb.sh ./scripts/run-demo.sh "$build"
exit $fail
