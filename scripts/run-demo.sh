#!/usr/bin/env bash
# Runs the player on the demo game, from the build folder. Its messages.log lands in
# the game's data folder ($XDG_DATA_HOME/qzplayer-demo/, by default under
# ~/.local/share); the log is shown here too. Without a display it runs under a virtual
# X server for a few seconds so the command still shows the window's log.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(pwd)
args=(-w -ll info)
if [ -f "$build/games/demo/demo.qmd" ]; then
  args+=("$build/games/demo/demo.qmd")
elif [ -f "$root/games/demo/demo.qmd" ]; then
  args+=("$root/games/demo/demo.qmd")
fi
cd "$build"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./qzplayer "${args[@]}"
fi
seconds=${DEMO_SECONDS:-10}
echo "No display: running the demo for $seconds seconds under Xvfb"
status=0
# timeout's TERM reaches the player, which shuts down as when its window is closed.
xvfb-run -a timeout -s TERM "$seconds" ./qzplayer "${args[@]}" || status=$?
[ "$status" -eq 124 ] && status=0
exit $status
