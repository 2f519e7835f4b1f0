#!/usr/bin/env bash
# Builds the tests of the non-widget layers and the record layer with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs them;
# any finding fails the run. Optimised, so the catalogue checks stay quick
# enough for CI; the sanitizers see the same faults.
set -euo pipefail
cd "$(dirname "$0")/.."
folders=(core Sqlite3 database platform web office)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_SANITIZE=ON
# Only the folders' test programs and what they link: the program itself, the
# benchmarks and the other folders' tests are not built here.
targets=()
for folder in "${folders[@]}"; do
  targets+=("test_${folder}")
done
cmake --build build-asan -j "$(nproc)" --target "${targets[@]}"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
pattern="^($(IFS='|'; echo "${folders[*]}"))\\."
cd build-asan
# The Chromium walks stay with the normal build: under the sanitizers the
# browser's own time limits, not the program, decide them; the server paths they
# take are the socket tests' too.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 900 -R "${pattern}" -E 'Browser|browser_script'
