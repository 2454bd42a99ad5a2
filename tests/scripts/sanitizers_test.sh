#!/usr/bin/env bash
# Undefined behaviour stops a sanitizer build's program: the scripts that run tests
# and fuzzers judge a run by its exit status only.
# Arguments: the source folder.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# A program with a signed overflow, built with the player's sanitizer settings.
mkdir -p "$work/ub"
cat >"$work/ub/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(ub CXX)
include("$source_dir/cmake/Sanitizers.cmake")
qz_sanitize(\${SANITIZERS})
add_executable(overflow overflow.cpp)
CMAKE
cat >"$work/ub/overflow.cpp" <<'CPP'
#include <climits>
int main(int argc, char**)
{
    volatile int big = INT_MAX;
    int sum = big + argc;
    return sum == 0 ? 2 : 0;
}
CPP
compilers=(g++)
command -v clang++ >/dev/null 2>&1 && compilers+=(clang++)
for compiler in "${compilers[@]}"; do
  for sanitizers in undefined "address,undefined"; do
    dir="$work/ub-$compiler-${sanitizers//,/-}"
    cmake -S "$work/ub" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" -DSANITIZERS="$sanitizers" >/dev/null
    cmake --build "$dir" >/dev/null
    status=0
    "$dir/overflow" >"$dir/out.txt" 2>&1 || status=$?
    if [ "$status" -eq 0 ] || ! grep -q "runtime error" "$dir/out.txt"; then
      echo "FAIL: $compiler with $sanitizers: a signed overflow ends with status $status"
      cat "$dir/out.txt"
      fail=1
    fi
  done
done

# Every compile of the player's sanitizer builds carries the setting: the build of
# `make test` (the player, its tools and every test program), and the fuzz build.
check_build() {
  local name=$1
  shift
  local dir="$work/$name"
  cmake -S "$source_dir" -B "$dir" -G Ninja -DQZ_BUILD_BENCH=OFF "$@" >/dev/null
  local total missing
  total=$(grep -c '"command"' "$dir/compile_commands.json")
  missing=$(grep '"command"' "$dir/compile_commands.json" | grep -vc -- '-fno-sanitize-recover=undefined' || true)
  if [ "$total" -eq 0 ] || [ "$missing" -ne 0 ]; then
    echo "FAIL: $name: $missing of $total compiles let undefined behaviour go on"
    fail=1
  fi
}
check_build undefined -DQZ_SANITIZE=undefined
if ! grep -q '"file": ".*/tests/control/[A-Za-z]*Test\.cpp"' "$work/undefined/compile_commands.json"; then
  echo "FAIL: the test programs are not among the compiles of the build of make test"
  fail=1
fi
check_build sanitize -DQZ_SANITIZE=address,undefined
if command -v clang++ >/dev/null 2>&1; then
  check_build fuzz -DQZ_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
exit $fail
