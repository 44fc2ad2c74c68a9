#!/usr/bin/env bash
# Reading two origins of about 100 MB each and merging them, against reading
# the two one after the other; and listing the grabbers against
# tv_find_grabbers (xmltv-util), when it is installed:
#
#   bench/merge_bench.sh [ROUNDS]
#
# The two guides come from bench/make_guide.py (450 channels over 14 days);
# the second one's channels are renumbered so that they share half their
# channels with the first.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-3}"

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DROLMENA_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target rolmena_merge_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/make_guide.py "$work/a.xml" --channels 450 --days 14
python3 - "$work/a.xml" "$work/b.xml" <<'PY'
import re, sys
shift = lambda m: f"canal{int(m.group(1)) + 225}.example.br"
with open(sys.argv[1], encoding="utf-8") as a, open(sys.argv[2], "w", encoding="utf-8") as b:
    for line in a:
        b.write(re.sub(r"canal(\d+)\.example\.br", shift, line))
PY
ls -l "$work"/a.xml "$work"/b.xml
build-bench/bench/rolmena_merge_bench merge "$work/a.xml" "$work/b.xml" "$rounds"
build-bench/bench/rolmena_merge_bench grabbers "$rounds"
