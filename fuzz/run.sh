#!/usr/bin/env bash
# Builds every libFuzzer target with clang and the address and undefined
# behaviour sanitizers (the engine included), then runs each for a fixed time.
#
#   fuzz/run.sh [seconds per target]      (default 60)
#
# A target that finds a crash stops the script with its reproducer saved in
# build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

packages=(clang libclang-rt-14-dev cmake ninja-build)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The engine is instrumented too, so coverage guides the fuzzer into it.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DROLMENA_BUILD_FUZZERS=ON -DROLMENA_BUILD_TESTS=OFF -DROLMENA_BUILD_BENCHMARKS=OFF
targets=(listing_file_fuzzer people_file_fuzzer channel_file_fuzzer guide_reader_fuzzer)
cmake --build build-fuzz --target "${targets[@]}"

mkdir -p build-fuzz/findings
for target in "${targets[@]}"; do
  corpus="build-fuzz/corpus/${target}"
  mkdir -p "$corpus"
  # Real guides are the guide reader's first seeds.
  if [ "$target" = guide_reader_fuzzer ]; then
    cp tests/guide/data/*.xml "$corpus"/
  fi
  echo "== ${target}: ${seconds} s"
  UBSAN_OPTIONS=halt_on_error=1 "build-fuzz/fuzz/${target}" "$corpus" \
    -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/${target}-"
done
echo "No crash in ${#targets[@]} targets, ${seconds} s each."
