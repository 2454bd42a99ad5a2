#!/usr/bin/env bash
# Builds the thread tests (the picture preloader's) with ThreadSanitizer in their own
# build folder and runs them. Only the layers they need are built. JOBS sets the
# build's parallel jobs.
set -euo pipefail
dir=${1:-build-tsan}
jobs=${JOBS:-$(nproc)}
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

cmake -S . -B "$dir" -G Ninja -DQZ_SANITIZE=thread -DQZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target test_picture_threads
echo "running test_picture_threads under ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$dir/tests/test_picture_threads" --gtest_brief=1
