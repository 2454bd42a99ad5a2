#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short while.
# Skipped (with a note) when clang is not installed. JOBS sets the build's parallel jobs.
set -euo pipefail
dir=${1:-build-fuzz}
seconds=${2:-20}
jobs=${JOBS:-$(nproc)}
# The build already stops at undefined behaviour; this keeps it so for any build.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ not found: fuzz targets skipped"
  exit 0
fi
if ! ls fuzz/*.cpp >/dev/null 2>&1; then
  exit 0
fi

cmake -S . -B "$dir" -G Ninja -DQZ_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" -j "$jobs"

status=0
for fuzzer in "$dir"/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/corpus/${name#fuzz_}" ] && seeds=("fuzz/corpus/${name#fuzz_}")
  echo "fuzzing $name for ${seconds}s"
  # libFuzzer's own limits do not cover the target's start (LLVMFuzzerInitialize): the
  # outer one is a last guard against a start that never ends.
  if ! timeout --kill-after=30 $((seconds * 3 + 300)) "$fuzzer" -max_total_time="$seconds" \
      -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$dir/$name-" "$corpus" "${seeds[@]}" >"$dir/$name.log" 2>&1 ||
    grep -q "runtime error:" "$dir/$name.log"; then
    echo "$name found a problem:"
    tail -n 60 "$dir/$name.log"
    status=1
  fi
done
exit $status
