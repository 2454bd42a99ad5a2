#!/usr/bin/env bash
# Runs the player on the demo game, from the build folder. Its messages.log lands in
# the game's data folder ($XDG_DATA_HOME/qzplayer-demo/, by default under
# ~/.local/share); the log is shown here too. On a display it runs until the window is
# closed or the demo's quit key (q) is pressed. Where nobody can do either (no display,
# or a virtual X server such as Xvfb) it runs for DEMO_SECONDS (10) seconds, and so it
# does whenever DEMO_SECONDS is given. Without a display it starts a virtual X server of
# its own (scripts/with-xvfb.sh).
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
root=$(pwd)
args=(-w -ll info)
if [ -f "$build/games/demo/demo.qmd" ]; then
  args+=("$build/games/demo/demo.qmd")
elif [ -f "$root/games/demo/demo.qmd" ]; then
  args+=("$root/games/demo/demo.qmd")
fi
cd "$build"

# Whether the X display is a virtual server: one of scripts/with-xvfb.sh, or one whose
# lock file names an Xvfb process (xvfb-run's).
virtual_display() {
  [ -n "${QZ_VIRTUAL_DISPLAY:-}" ] && [ "$QZ_VIRTUAL_DISPLAY" = "$DISPLAY" ] && return 0
  local number=${DISPLAY#*:}
  number=${number%%.*}
  local lock="/tmp/.X$number-lock"
  [ -r "$lock" ] || return 1
  local pid
  pid=$(tr -d ' \n' <"$lock")
  [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "Xvfb" ]
}

seconds=${DEMO_SECONDS:-10}
# timeout's TERM reaches the player, which shuts down as when its window is closed.
run_limited() {
  local status=0
  "$@" timeout -s TERM "$seconds" ./qzplayer "${args[@]}" || status=$?
  [ "$status" -eq 124 ] && status=0
  return $status
}

if [ -n "${DISPLAY:-}" ] && virtual_display; then
  echo "Virtual display: running the demo for $seconds seconds"
  run_limited
elif [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  if [ -n "${DEMO_SECONDS:-}" ]; then
    run_limited
  else
    exec ./qzplayer "${args[@]}"
  fi
else
  echo "No display: running the demo for $seconds seconds under Xvfb"
  run_limited "$scripts/with-xvfb.sh"
fi
