#!/usr/bin/env bash
# Sets up the machine, builds Rolmena and its tests into build/ with warnings
# as errors, and runs every test. It installs packages and changes nothing
# else on the machine: the print test starts a print server of its own.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh --tests

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROLMENA_WARNINGS_AS_ERRORS=ON \
  -DROLMENA_BUILD_TESTS=ON -DROLMENA_BUILD_BENCHMARKS=ON
cmake --build build
ctest --test-dir build --output-on-failure
