#!/usr/bin/env bash
# Sets up the machine, builds Rolmena into build/ and starts it. Only what
# building and running need is installed; ./test.sh is for developers.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

# The program alone: no tests, and a newer compiler's new warnings do not stop
# the build. After ./test.sh, this turns the tests and the sanitizers off
# again in build/.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DROLMENA_WARNINGS_AS_ERRORS=OFF \
  -DROLMENA_BUILD_TESTS=OFF -DROLMENA_BUILD_BENCHMARKS=OFF -DROLMENA_SANITIZE=OFF \
  -DROLMENA_FAST_LINKER=OFF
cmake --build build --target rolmena

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MESSAGE'
Rolmena is a desktop program and there is no display here (neither DISPLAY nor
WAYLAND_DISPLAY is set). It is built as build/rolmena. Start it from a desktop
session, or on a virtual display, for example:

    xvfb-run -a build/rolmena
MESSAGE
  exit 1
fi

exec build/rolmena "$@"
