#!/usr/bin/env bash
# Runs the player on the demo game. Without a display it runs under a virtual
# X server for a few seconds so the command still shows the log.
set -euo pipefail
build=${1:-build}
game=games/demo/demo.qmd
[ -f "$build/games/demo/demo.qmd" ] && game="$build/games/demo/demo.qmd"
[ -f "$game" ] || game=""

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/qzplayer" -w $game
fi
echo "No display: running the demo for 10 seconds under Xvfb"
status=0
timeout 10 xvfb-run -a "$build/qzplayer" -w $game || status=$?
# timeout's 124 is the expected end of a headless run.
[ "$status" -eq 124 ] && status=0
exit $status
