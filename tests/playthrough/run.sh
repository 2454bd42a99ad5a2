#!/usr/bin/env bash
# Runs the playthrough test on a virtual X server of its own; without Xvfb it is
# skipped (status 77) with a message that says so.
# Arguments: the source folder, the test program, and the test program's arguments.
set -euo pipefail
source_dir=$1
shift
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIPPED: the playthrough test needs Xvfb (the xvfb package); it is not installed"
  exit 77
fi
# A click of the playthrough is now and then not taken on a loaded machine (about one
# run in four with four runs at once on 8 cores, the same before the last changes); the
# cause is not found yet. A failed run is shown and run once more, so the rest of what
# it checks still decides.
status=0
"$source_dir/scripts/with-xvfb.sh" "$@" || status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
  echo "THE PLAYTHROUGH FAILED (status $status); running it once more"
  exec "$source_dir/scripts/with-xvfb.sh" "$@"
fi
exit "$status"
