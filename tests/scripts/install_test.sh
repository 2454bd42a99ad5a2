#!/usr/bin/env bash
# `cmake --install` puts the player and its documentation under the prefix.
# Arguments: the source folder, the build folder.
set -euo pipefail
source_dir=$1
build_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail=0

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
if [ ! -x "$prefix/bin/qzplayer" ]; then
  echo "FAIL: bin/qzplayer not installed"
  fail=1
fi
cd "$source_dir"
for doc in README.md docs/*.md; do
  if ! cmp -s "$source_dir/$doc" "$prefix/share/doc/qzplayer/$(basename "$doc")"; then
    echo "FAIL: $doc not installed in share/doc/qzplayer"
    fail=1
  fi
done
exit $fail
