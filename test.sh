#!/usr/bin/env bash
# Sets up the machine, builds Rolmena in Release into build-release/ and with
# its tests into build/, both with warnings as errors, and runs every test.
# It installs packages and changes nothing else on the machine: the print
# test starts a print server of its own.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh --tests

# The program as it is shipped, in Release with warnings as errors: the
# optimiser warns of what a Debug build never sees. The packaging tests pack
# this tree, so it is compiled once.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DROLMENA_WARNINGS_AS_ERRORS=ON \
  -DROLMENA_BUILD_TESTS=OFF -DROLMENA_BUILD_BENCHMARKS=OFF
cmake --build build-release

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROLMENA_WARNINGS_AS_ERRORS=ON \
  -DROLMENA_BUILD_TESTS=ON -DROLMENA_BUILD_BENCHMARKS=ON \
  -DROLMENA_PACKAGE_BUILD_DIR="$PWD/build-release"
cmake --build build
ctest --test-dir build --output-on-failure
