#!/usr/bin/env bash
# The Makefile's two commands, with cmake, ctest and the scripts replaced by stand-ins
# that record their calls: `make demo` builds the player and the demo only, and a second
# `make demo` with nothing changed neither checks the packages nor configures again;
# `make test` builds everything. Both configure the build to stop at undefined
# behaviour unless SANITIZE says otherwise.
# Arguments: the source folder.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

mkdir -p "$work/bin" "$work/tree/scripts"
cp "$source_dir/Makefile" "$work/tree/"
record() { # a stand-in that records its name and arguments
  printf '#!/bin/sh\necho "%s $*" >>"$QZ_RECORD"\n%s\n' "$2" "${3:-}" >"$1"
  chmod +x "$1"
}
# Configuring writes the build files, as cmake does.
record "$work/bin/cmake" cmake 'if [ "$1" = "-S" ]; then mkdir -p "$4" && touch "$4/build.ninja"; fi'
record "$work/bin/ctest" ctest
for script in install-deps run-demo run-fuzzers run-thread-tests; do
  record "$work/tree/scripts/$script.sh" "$script"
done
export PATH="$work/bin:$PATH" QZ_RECORD="$work/record.txt"
unset CMAKE_FLAGS BUILD_DIR

# name, make arguments, then the expected calls, one a line
expect_calls() {
  local name=$1 args=$2 expected=$3
  : >"$QZ_RECORD"
  (cd "$work/tree" && make --no-print-directory $args JOBS=2 >/dev/null 2>&1) || true
  local actual
  actual=$(sed -e 's/ *$//' "$QZ_RECORD")
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: $name"
    echo "expected:"
    echo "$expected"
    echo "got:"
    echo "$actual"
    fail=1
  fi
}

expect_calls "first make demo" demo "install-deps
cmake -S . -B build -G Ninja -DQZ_SANITIZE=undefined
cmake --build build -j 2 --target qzplayer demo_game
run-demo build"
expect_calls "second make demo" demo "cmake --build build -j 2 --target qzplayer demo_game
run-demo build"
sleep 1 # a file system's coarse times
touch "$work/tree/scripts/install-deps.sh"
expect_calls "make demo after the package list changed" demo "install-deps
cmake --build build -j 2 --target qzplayer demo_game
run-demo build"
expect_calls "make demo with other CMake settings" "demo CMAKE_FLAGS=-DQZ_BUILD_BENCH=OFF" "cmake -S . -B build -G Ninja -DQZ_SANITIZE=undefined -DQZ_BUILD_BENCH=OFF
cmake --build build -j 2 --target qzplayer demo_game
run-demo build"
expect_calls "make demo without a sanitizer" "demo SANITIZE= CMAKE_FLAGS=-DQZ_BUILD_BENCH=OFF" "cmake -S . -B build -G Ninja -DQZ_SANITIZE= -DQZ_BUILD_BENCH=OFF
cmake --build build -j 2 --target qzplayer demo_game
run-demo build"
rm -f "$work/tree/build/build.ninja"
expect_calls "make test" "test CMAKE_FLAGS=-DQZ_BUILD_BENCH=OFF" "cmake -S . -B build -G Ninja -DQZ_SANITIZE=undefined -DQZ_BUILD_BENCH=OFF
cmake --build build -j 2
ctest --output-on-failure -j 2
run-fuzzers build-fuzz 20
run-thread-tests build-tsan"
exit $fail
