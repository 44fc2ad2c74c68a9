#!/usr/bin/env bash
# Sets up the machine, builds Rolmena in Release into build-release/ and with
# its tests into build/, both with warnings as errors, and runs every test
# under AddressSanitizer and UndefinedBehaviorSanitizer. It installs packages
# and changes nothing else on the machine: the print test starts a print
# server of its own.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh --tests

# Each build and the tests say how long they took.
TIMEFORMAT='%R s (user %U s, system %S s)'

# The program as it is shipped, in Release with warnings as errors: the
# optimiser warns of what a Debug build never sees. The packaging tests pack
# this tree, so it is compiled once.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DROLMENA_WARNINGS_AS_ERRORS=ON \
  -DROLMENA_BUILD_TESTS=OFF -DROLMENA_BUILD_BENCHMARKS=OFF
echo "Building build-release/"
time cmake --build build-release

# Everything, tests and benchmarks, in Debug (assertions, Qt's checks) with
# the sanitizers: a memory error or undefined behaviour in a test, or in a
# program it starts, ends it with its stack.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROLMENA_WARNINGS_AS_ERRORS=ON \
  -DROLMENA_BUILD_TESTS=ON -DROLMENA_BUILD_BENCHMARKS=ON -DROLMENA_SANITIZE=ON \
  -DROLMENA_FAST_LINKER=ON -DROLMENA_PACKAGE_BUILD_DIR="$PWD/build-release"
echo "Building build/"
time cmake --build build

# The programs carry these options already; the environment says them again
# for whatever a test starts that was not built here.
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
echo "Testing"
time ctest --test-dir build --output-on-failure
