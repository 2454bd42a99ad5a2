#!/usr/bin/env bash
# scripts/with-xvfb.sh: runs started side by side each get a display of their own that
# is ready when the command starts, only holders of the server's cookie get in, the
# command's status is the script's, and nothing is left running afterwards, also when
# the script is stopped.
# Arguments: the source folder.
set -euo pipefail
source_dir=$1
helper="$source_dir/scripts/with-xvfb.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { # name, condition...
  local name=$1
  shift
  if ! "$@"; then
    echo "FAIL: $name"
    fail=1
  fi
}

# Each run notes its display, whether a client connects at once, and whether one
# without the cookie is refused.
probe='echo "display $DISPLAY"
xdpyinfo >/dev/null 2>&1 && echo "connected"
XAUTHORITY=/dev/null xdpyinfo >/dev/null 2>&1 || echo "stranger refused"
exit 7'
pids=()
for i in 1 2 3 4; do
  "$helper" sh -c "$probe" >"$work/run$i.txt" 2>&1 &
  pids+=($!)
done
for i in 1 2 3 4; do
  status=0
  wait "${pids[$((i - 1))]}" || status=$?
  check "run $i passes on the command's status (got $status)" test "$status" -eq 7
  check "run $i connects at once" grep -q "^connected$" "$work/run$i.txt"
  check "run $i refuses a client without the cookie" grep -q "^stranger refused$" "$work/run$i.txt"
done
displays=$(cat "$work"/run*.txt | grep -c "^display :[0-9][0-9]*$" || true)
distinct=$(cat "$work"/run*.txt | grep "^display " | sort -u | wc -l)
check "four runs side by side have four displays ($displays, $distinct distinct)" \
  test "$displays" -eq 4 -a "$distinct" -eq 4
if [ "$fail" -ne 0 ]; then
  cat "$work"/run*.txt
fi

# Stopped while its command runs: the command and the server end with it.
"$helper" sh -c 'echo "$$" >"$0"; exec sleep 300' "$work/stopped.txt" &
helper_pid=$!
for _ in $(seq 1 1200); do
  [ -s "$work/stopped.txt" ] && break
  sleep 0.1
done
read -r command_pid <"$work/stopped.txt" || true
server_pid=$(pgrep -P "$helper_pid" -x Xvfb || true)
kill -TERM "$helper_pid"
status=0
wait "$helper_pid" || status=$?
check "a stopped run ends with the signal's status (got $status)" test "$status" -eq 143
check "the command of a stopped run has ended" test -n "$command_pid" -a ! -e "/proc/${command_pid:-0}"
check "the server of a stopped run has ended" test -n "$server_pid" -a ! -e "/proc/${server_pid:-0}"
exit $fail
