#!/usr/bin/env bash
# Builds the thread tests (the picture preloader's) with ThreadSanitizer in their own
# build folder and runs them. Only the layers they need are built.
set -euo pipefail
dir=${1:-build-tsan}

cmake -S . -B "$dir" -G Ninja -DQZ_SANITIZE=thread -DQZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target test_picture_threads
echo "running test_picture_threads under ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$dir/tests/test_picture_threads" --gtest_brief=1
