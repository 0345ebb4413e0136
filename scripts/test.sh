#!/usr/bin/env bash
# Builds the project and runs every test twice: a normal build, and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (halting on the first report).
# The threaded tests also run under ThreadSanitizer. Installs missing packages
# first. Build trees go to out/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# Every ctest run's output also goes to this log, for the closing count.
ctest_log=$(mktemp)
trap 'rm -f "$ctest_log"' EXIT
run_ctest() {  # run_ctest ARGS...
  ctest "$@" | tee -a "$ctest_log"
}

configure() {  # configure NAME ARGS...
  local name=$1
  shift
  cmake -S "$root" -B "$root/out/$name" -G Ninja -Wno-dev "$@" >/dev/null
}

echo "== normal build"
configure release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$root/out/release" -j "$jobs"
run_ctest --test-dir "$root/out/release" -j "$jobs" --timeout 600

echo "== packages: lintian, installed headers alone, consumer in C++17 and C++20 through CMake and pkg-config"
"$root/scripts/package-check.sh" "$root/out/release"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
configure asan -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=address
cmake --build "$root/out/asan" -j "$jobs"
run_ctest --test-dir "$root/out/asan" -j "$jobs" --timeout 900

# Components whose tests run threads against shared state.
tsan_components=(orv_utility_diagnostics orv_platform_registry orv_platform_system orv_utility_machine
                 orv_platform_profile orv_framework)
echo "== ThreadSanitizer: ${tsan_components[*]}"
configure tsan -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=thread
targets=()
labels=()
for c in "${tsan_components[@]}"; do
  if grep -q "^${c}_test:" <(cmake --build "$root/out/tsan" --target help 2>/dev/null); then
    targets+=("${c}_test")
    labels+=("$c")
  fi
done
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$root/out/tsan" -j "$jobs" --target "${targets[@]}"
  label_regex="^($(IFS='|'; echo "${labels[*]}"))\$"
  run_ctest --test-dir "$root/out/tsan" -j "$jobs" --timeout 900 -L "$label_regex"
fi

# A short smoke run of every fuzzer (clang, address + undefined): proves they
# build and that none fails on its first inputs. Long runs are done by hand.
echo "== fuzz smoke run"
CC=clang CXX=clang++ configure fuzz -DCMAKE_BUILD_TYPE=Debug -DORV_BUILD_FUZZ=ON \
  -DORV_SANITIZE=address -DORV_BUILD_TESTS=OFF
cmake --build "$root/out/fuzz" -j "$jobs"
for fuzzer in "$root"/out/fuzz/fuzz/*_fuzz; do
  corpus=$(mktemp -d)
  "$fuzzer" -max_total_time=10 -print_final_stats=0 "$corpus" >"$corpus.log" 2>&1 ||
    { cat "$corpus.log"; echo "fuzzer failed: $fuzzer"; exit 1; }
  echo "$(basename "$fuzzer"): clean"
  rm -rf "$corpus" "$corpus.log"
done

passed=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$ctest_log" |
  awk '{ sum += $1 } END { print sum + 0 }')
echo "tests: $passed passed, 0 failed"

