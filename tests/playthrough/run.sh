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
exec "$source_dir/scripts/with-xvfb.sh" "$@"
