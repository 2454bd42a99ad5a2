#!/usr/bin/env bash
# Builds the thread tests (the picture preloader's, the sound feeder's and the video player's) with ThreadSanitizer in their own
# build folder and runs them. Only the layers they need are built. JOBS sets the
# build's parallel jobs.
set -euo pipefail
dir=${1:-build-tsan}
jobs=${JOBS:-$(nproc)}
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

cmake -S . -B "$dir" -G Ninja -DQZ_SANITIZE=thread -DQZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target test_picture_threads test_sound_threads test_video_threads
for program in test_picture_threads test_sound_threads test_video_threads; do
  echo "running $program under ThreadSanitizer"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" "$dir/tests/$program" --gtest_brief=1
done
