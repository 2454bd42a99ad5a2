#!/usr/bin/env bash
# Runs a command on a virtual X server of its own. Xvfb picks a free display number
# itself (-displayfd) and writes it once it accepts connections, so nothing probes lock
# files, races another server for a number or waits a fixed time. The server takes only
# clients that hold its cookie and ends with the command; the command's status is the
# script's. XVFB_SCREEN sets the screen (1280x1024x24). QZ_VIRTUAL_DISPLAY tells the
# command that its display is this virtual one (a server started this way leaves no
# lock file in /tmp to tell it by).
# Usage: with-xvfb.sh command [arguments...]
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 command [arguments...]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-xvfb.sh: Xvfb is not installed" >&2
  exit 127
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX")
server_pid=
command_pid=
finish() {
  local status=$?
  trap - EXIT INT TERM HUP
  if [ -n "$command_pid" ]; then
    kill -TERM "$command_pid" 2>/dev/null || true
    wait "$command_pid" 2>/dev/null || true
  fi
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# One cookie for any display number: the number is known only once the server runs.
: >"$work/auth"
printf 'ffff 0000 0000 0012 %s 0010 %s\n' "$(printf 'MIT-MAGIC-COOKIE-1' | od -An -tx1 | tr -d ' \n')" \
  "$(mcookie)" | xauth -q -f "$work/auth" nmerge -

coproc xvfb {
  exec Xvfb -displayfd 1 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
    -auth "$work/auth" 2>"$work/xvfb.log"
}
server_pid=$xvfb_PID
number=
# The number comes when the server is ready; the limit is only a last guard against a
# server that hangs.
if ! read -r -t 120 -u "${xvfb[0]}" number || ! [[ $number =~ ^[0-9]+$ ]]; then
  echo "with-xvfb.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2 || true
  exit 1
fi

# In the background, so that a signal to this script reaches the trap at once.
DISPLAY=":$number" QZ_VIRTUAL_DISPLAY=":$number" XAUTHORITY="$work/auth" "$@" <&0 &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=
exit "$status"
