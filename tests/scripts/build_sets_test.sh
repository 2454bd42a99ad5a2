#!/usr/bin/env bash
# What each build of `make test` compiles: the test programs parse GoogleTest and the
# standard headers once through a precompiled header; the thread-test build compiles
# only the layers its programs link (up to the media layer), and the fuzz build no
# benchmarks and no player (its savegame and script targets link every layer).
# Arguments: the source folder, the build folder.
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

programs=0
pch_off=$(grep -ciE '^CMAKE_DISABLE_PRECOMPILE_HEADERS:[A-Z]+=(ON|TRUE|YES|1)$' "$build_dir/CMakeCache.txt" || true)
for program in "$build_dir"/tests/test_*; do
  [ "$pch_off" -eq 0 ] || break # switched off by hand, e.g. to compare build times
  [ -x "$program" ] || continue
  name=$(basename "$program")
  programs=$((programs + 1))
  without=$(ninja -C "$build_dir" -t commands "$name" | grep -E -- "-o tests/CMakeFiles/$name.dir/.*\.cpp\.o -c" |
    grep -vc -- "-include .*cmake_pch.hxx" || true)
  if [ "$without" -ne 0 ]; then
    echo "FAIL: $name compiles $without files without the precompiled header"
    fail=1
  fi
done
if [ "$programs" -eq 0 ] && [ "$pch_off" -eq 0 ]; then
  echo "FAIL: no test program in $build_dir/tests"
  fail=1
fi

# name, the build's target, the sources it must not compile (a pattern), configure
# settings...
compiles_no_extra() {
  local name=$1 target=$2 refused=$3
  shift 3
  local dir="$work/$name"
  cmake -S "$source_dir" -B "$dir" -G Ninja "$@" >/dev/null
  local extra
  # shellcheck disable=SC2086 # a list of targets
  extra=$(ninja -C "$dir" -t commands $target | grep -oE "$refused" | sort -u || true)
  if [ -n "$extra" ]; then
    echo "FAIL: the $name build compiles more than it needs:"
    echo "$extra"
    fail=1
  fi
}
if command -v clang++ >/dev/null 2>&1; then
  compiles_no_extra fuzz all '(bench/[A-Za-z0-9_]+|control/Main)\.cpp' \
    -DQZ_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
compiles_no_extra thread "test_picture_threads test_sound_threads" '(bench|runtime|control|script)/[A-Za-z0-9_]+\.cpp' \
  -DQZ_SANITIZE=thread -DQZ_BUILD_BENCH=OFF
exit $fail
