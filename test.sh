#!/usr/bin/env bash
# Sets up the machine, builds Rolmena into build/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
# A real print queue for the end-to-end print test, where services may start.
eval "$(scripts/start-print-queue.sh)"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROLMENA_WARNINGS_AS_ERRORS=ON
cmake --build build
ctest --test-dir build --output-on-failure
