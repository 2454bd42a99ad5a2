#!/usr/bin/env bash
# The fuzz and thread-test scripts of `make test`, with cmake and the programs they
# build replaced by stand-ins that record how they were called: the scripts build with
# JOBS parallel jobs, make undefined behaviour fatal, and a fuzzer that reports
# undefined behaviour fails the run even when it exits with 0.
# Arguments: the source folder.
set -euo pipefail
source_dir=$1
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

mkdir -p "$work/bin"
cat >"$work/bin/cmake" <<'SH'
#!/bin/sh
echo "cmake $*" >>"$QZ_RECORD"
SH
chmod +x "$work/bin/cmake"
export PATH="$work/bin:$PATH" QZ_RECORD="$work/record.txt"

# A program of the build: records its sanitizer options, prints what QZ_SAY says.
stand_in() {
  mkdir -p "$(dirname "$1")"
  cat >"$1" <<'SH'
#!/bin/sh
echo "run UBSAN_OPTIONS=$UBSAN_OPTIONS" >>"$QZ_RECORD"
[ -n "${QZ_SAY:-}" ] && echo "$QZ_SAY"
exit 0
SH
  chmod +x "$1"
}

cd "$source_dir"
unset UBSAN_OPTIONS

# Fuzzers: two jobs; a clean fuzzer passes.
fuzz="$work/fuzz"
stand_in "$fuzz/fuzz/fuzz_standin"
: >"$QZ_RECORD"
status=0
JOBS=2 ./scripts/run-fuzzers.sh "$fuzz" 1 >"$work/out.txt" 2>&1 || status=$?
if command -v clang++ >/dev/null 2>&1; then
  check "fuzz build with JOBS=2" grep -q -- "--build $fuzz -j 2" "$QZ_RECORD"
  check "fuzzers run with halt_on_error" grep -q "run UBSAN_OPTIONS=.*halt_on_error=1" "$QZ_RECORD"
  check "a clean fuzz run passes (status $status)" test "$status" -eq 0
  # A report of undefined behaviour fails the run, whatever the exit status.
  status=0
  QZ_SAY="fuzz/x.cpp:1:2: runtime error: signed integer overflow" \
    ./scripts/run-fuzzers.sh "$fuzz" 1 >"$work/out.txt" 2>&1 || status=$?
  check "a fuzzer's runtime error fails the run" test "$status" -ne 0
fi

# Thread tests: three jobs, halting sanitizers.
tsan="$work/tsan"
stand_in "$tsan/tests/test_picture_threads"
stand_in "$tsan/tests/test_sound_threads"
: >"$QZ_RECORD"
JOBS=3 ./scripts/run-thread-tests.sh "$tsan" >"$work/out.txt" 2>&1 || true
check "thread-test build with JOBS=3" grep -q -- "--build $tsan -j 3" "$QZ_RECORD"
check "thread tests run with halt_on_error" grep -q "run UBSAN_OPTIONS=.*halt_on_error=1" "$QZ_RECORD"
check "both thread-test programs run" test "$(grep -c "^run " "$QZ_RECORD")" -ge 2
exit $fail
