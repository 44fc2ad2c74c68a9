#!/usr/bin/env bash
# Builds the benchmarks in Release and prints the ratios that say whether the
# listing scales, each measured against its baseline in the same run:
#
#   bench/ratios.sh          every figure
#   bench/ratios.sh listing  only the listing's paths, start-up and the old memory probe
#   bench/ratios.sh memory [rounds]   only the program's peak memory on X11
#   bench/ratios.sh guide    only the TV guide's reading
#   bench/ratios.sh search   only the TV guide's search
#   bench/ratios.sh window   only opening the guide window
#
# Times are the fastest of repeated runs, since other work on a shared machine
# only ever adds time; what the entries add to opening a listing is, in each
# run, the median difference of paired openings (100 entries, then n). Adding
# and deleting one entry are timed from the click on "Normal" or "Excluir" to
# the list's row painted, in the GUI thread's processor time. The program's
# peak memory is that of the real program reaching a listing through its
# start screen on an X server with a window manager (see memory_figures);
# the old probe, the agenda opened by the flow's own calls on a virtual X
# display without one (xvfb-run), follows for comparison. Start-up is the
# median of 25 runs: most of it is Qt's own, and now and then a run of either
# kind is a fifth faster than all the others, which makes the fastest an
# accident. The minimal Qt Widgets window is Qt's own hello world (a push
# button with text); figures against an empty window, which loads no font,
# follow for comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
only="${1:-}"

# xmltv-util's tv_grep is timed on the same guide, for comparison.
for package in python3 xvfb xauth x11-utils xdotool openbox libbenchmark-dev xmltv-util time gzip; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "$package"
  fi
done

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DROLMENA_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target rolmena rolmena_hello rolmena_agenda_bench rolmena_footprint \
  rolmena_guide_probe rolmena_guide_search_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Whether the temporary folder has this many megabytes free; says what is
# skipped when it has not.
room_for() {
  local free
  free=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
  if [ "$free" -lt $(($1 * 1024)) ]; then
    echo "$2: skipped, fewer than $1 MB free in $work" >&2
    return 1
  fi
}

# Reading a TV guide: a generated guide of 900 channels over 14 days (about
# 200 MB) and of 90 channels (about 20 MB), plain and gzipped, each read by
# the program's reader and by a bare pass of the same parser (expat) that only
# counts elements, taking turns, seven times each, in processes of their own.
# Times are CPU time (user and system), the fastest of the seven: on a shared
# machine a process may wait for a processor most of the time it runs.
guide_figures() {
  room_for 600 "TV guide" || return 0
  python3 bench/make_guide.py "$work/guide-900.xml" --channels 900
  python3 bench/make_guide.py "$work/guide-90.xml" --channels 90
  gzip -6 -k "$work/guide-900.xml"
  local probe=build-bench/bench/rolmena_guide_probe
  for run in 1 2 3 4 5 6 7; do
    echo "count900 $($probe count "$work/guide-900.xml")"
    echo "read900 $($probe read "$work/guide-900.xml")"
    echo "countgz $($probe count-gz "$work/guide-900.xml.gz")"
    echo "readgz $($probe read "$work/guide-900.xml.gz")"
    echo "count90 $($probe count "$work/guide-90.xml")"
    echo "read90 $($probe read "$work/guide-90.xml")"
  done >"$work/guide.txt"
  /usr/bin/time -f "tvgrep %e %U %S %M" tv_grep --title "Programa que nenhum canal passa" \
    "$work/guide-900.xml" 2>>"$work/guide.txt" >/dev/null || true
  python3 - "$work/guide.txt" "$(stat -c %s "$work/guide-900.xml")" \
    "$(stat -c %s "$work/guide-90.xml")" "$(stat -c %s "$work/guide-900.xml.gz")" <<'PYTHON'
import sys
runs = {}
for line in open(sys.argv[1]):
    fields = line.split()
    if fields and fields[0] in ("count900", "read900", "countgz", "readgz", "count90", "read90",
                                "tvgrep"):
        runs.setdefault(fields[0], []).append([float(x) for x in fields[1:]])
size900, size90, sizegz = (int(x) for x in sys.argv[2:5])
cpu = lambda what: min(r[1] for r in runs[what])
peak = lambda what: max(r[2] for r in runs[what]) * 1024
held = lambda what: runs[what][0][3]

def row(what, ratio, goal=None):
    print(f"{what:<72} {ratio:7.2f}x" + (f"   goal <= {goal}" if goal else ""))

print(f"TV guide: {size900 / 1e6:.0f} MB ({sizegz / 1e6:.0f} MB gzipped), "
      f"{int(runs['read900'][0][4])} programmes; {size90 / 1e6:.1f} MB")
row("read a 200 MB guide / a bare expat pass counting its elements",
    cpu("read900") / cpu("count900"), "1.5x")
row("read it gzipped / decompress it and count its elements",
    cpu("readgz") / cpu("countgz"), "1.5x")
row("peak memory reading it / its size", peak("read900") / size900, "1x")
row("the guide kept in memory / its size", held("read900") / size900, "0.6x")
row("read 200 MB / read 20 MB, per byte", cpu("read900") / size900 / (cpu("read90") / size90),
    "1.2x")
if "tvgrep" in runs:
    tvgrep = runs["tvgrep"][0]
    row("for comparison: tv_grep --title on the same file / the reader (CPU time)",
        (tvgrep[1] + tvgrep[2]) / cpu("read900"))
    print(f"{'for comparison: tv_grep --title, peak memory / the size':<72} "
          f"{tvgrep[3] * 1024 / size900:7.2f}x")
print(f"(reader {cpu('read900'):.2f} s, expat alone {cpu('count900'):.2f} s, gzipped "
      f"{cpu('readgz'):.2f} s against {cpu('countgz'):.2f} s, CPU time)")
PYTHON
  rm -f "$work"/guide-*
}

# The guide window's search on the 200 MB guide: one more letter typed, a
# channel and a day chosen, each against a bare scan of the guide's titles for
# the same text in the same process (the median and the fastest of 31 turns,
# thread CPU time); then what indexing costs while the guide is read, and the
# index's memory against the guide's. Every answer timed is checked against a
# scan of all the folded texts.
search_figures() {
  room_for 300 "TV guide search" || return 0
  python3 bench/make_guide.py "$work/guide-900.xml" --channels 900
  build-bench/bench/rolmena_guide_search_bench "$work/guide-900.xml"
  rm -f "$work"/guide-*
}

# Opening the guide window on the 200 MB guide read whole, against opening
# the agenda with 100 entries: each in a process of its own, taking turns,
# five times, the fastest of nine openings in each.
window_figures() {
  room_for 300 "Guide window" || return 0
  [ -f "$work/guide-900.xml" ] || python3 bench/make_guide.py "$work/guide-900.xml" --channels 900
  local turn
  for turn in 1 2 3 4 5; do
    for benchmark in OpenAgenda/100/0 OpenGuideWindow; do
      ROLMENA_BENCH_GUIDE="$work/guide-900.xml" QT_LOGGING_RULES='qt.qpa.*=false' \
        build-bench/bench/rolmena_agenda_bench --benchmark_filter="^BM_$benchmark(/|\$)" \
        --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
        --benchmark_format=json --benchmark_out="$work/window-$turn-${benchmark%%/*}.json" \
        >/dev/null 2>&1
    done
  done
  python3 - "$work"/window-*.json <<'PYTHON'
import json, sys
best = {}
for f in sys.argv[1:]:
    for b in json.load(open(f))["benchmarks"]:
        if b.get("aggregate_name") == "min":
            name = b["run_name"].replace("/manual_time", "")
            best.setdefault(name, []).append(b["real_time"])
agenda = min(best["BM_OpenAgenda/100/0"])
window = min(best["BM_OpenGuideWindow"])
print(f"{'open the guide window on a 200 MB guide / open the agenda with 100 entries':<72} "
      f"{window / agenda:7.2f}x   goal <= 1.5x")
print(f"{'  (milliseconds: guide window, agenda)':<72} {window:7.1f}  {agenda:7.1f}")
PYTHON
}

# The program's peak memory as a user reaches a listing of 10,000 entries
# on X11: the real build-bench/rolmena on an X server of its own (Xvfb,
# 1024x768 as the tests' own) with a window manager (openbox), which
# maximizes the agenda as a desktop does, over a data directory holding Ana
# and her listing, every entry after today. xdotool presses the keys through
# the X server: Return on the description screen; on the start screen Tab
# to the names, Space to choose Ana, and "Prosseguir"; the peak resident size
# (VmHWM) is read once the agenda shows and has stopped growing. The
# baseline is the minimal Qt Widgets window of the figures before it, Qt's
# hello world in rolmena_footprint, on the same server in the same round;
# the same window in a program that links Qt Widgets alone (rolmena_hello)
# follows, the difference being the libraries the program links, loaded at
# start. Five rounds, the median of each; the breakdown compares the
# resident pages of the program's last round with rolmena_hello's, by what
# they map. The agenda is maximized: its pixels grow with the screen, four
# bytes each.
memory_figures() {
  local rounds="${1:-5}" x11="$work/x11" footprint=build-bench/bench/rolmena_footprint
  rm -rf "$x11"
  mkdir -p "$x11/home" "$x11/config" "$x11/cache" "$x11/runtime" "$x11/wm"
  chmod 700 "$x11/runtime"
  : >"$x11/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$x11/display" >/dev/null 2>&1 &
  local xvfb=$!
  local waited
  for waited in $(seq 300); do
    [ -s "$x11/display" ] && break
    sleep 0.1
  done
  (
    export DISPLAY=":$(cat "$x11/display")" QT_QPA_PLATFORM=xcb HOME="$x11/home" \
      XDG_CONFIG_HOME="$x11/config" XDG_DATA_HOME="$x11/data" XDG_CACHE_HOME="$x11/cache" \
      XDG_RUNTIME_DIR="$x11/runtime"
    # Nothing of the desktop this runs from: no session bus, no session manager.
    unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER WAYLAND_DISPLAY XAUTHORITY
    HOME="$x11/wm" XDG_CONFIG_HOME="$x11/wm" openbox --sm-disable >/dev/null 2>&1 &
    local wm=$!
    for waited in $(seq 300); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
    peak() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
    # The peak once it has stopped growing for a second.
    settled_peak() {
      local last=-1 now
      for waited in $(seq 120); do
        now=$(peak "$1")
        [ "$now" = "$last" ] && break
        last=$now
        sleep 0.5
      done
      echo "$now"
    }
    # Brings the window with this title forward once it shows.
    window() { xdotool search --sync --onlyvisible --name "^$1\$" windowactivate --sync >/dev/null 2>&1; }
    for round in $(seq "$rounds"); do
      for baseline in hello minimal; do
        if [ "$baseline" = hello ]; then
          build-bench/bench/rolmena_hello >/dev/null 2>&1 &
        else
          "$footprint" minimal hold >/dev/null 2>&1 &
        fi
        local pid=$!
        xdotool search --sync --onlyvisible --pid "$pid" >/dev/null 2>&1
        echo "$baseline $(settled_peak "$pid")"
        [ "$round" = "$rounds" ] && cp "/proc/$pid/smaps" "$x11/$baseline.smaps"
        kill "$pid" || true
        wait "$pid" || true
      done
      rm -rf "$x11/data" "$x11/config"
      "$footprint" household 10000 "$x11/data/Rolmena"
      build-bench/rolmena >/dev/null 2>&1 &
      local pid=$!
      window "TV por assinatura - Descrição"
      xdotool key Return
      window "TV por assinatura - Programação"
      xdotool key Tab space Tab Tab space
      window "TV por assinatura - Listagem de programas"
      echo "program $(settled_peak "$pid")"
      [ "$round" = "$rounds" ] && cp "/proc/$pid/smaps" "$x11/program.smaps"
      kill "$pid" || true
      wait "$pid" || true
    done
    kill "$wm" || true
    wait "$wm" || true
  ) >"$x11/peaks.txt"
  kill "$xvfb"
  wait "$xvfb" || true
  python3 - "$x11" <<'PYTHON'
import collections, re, statistics, sys
x11 = sys.argv[1]
runs = collections.defaultdict(list)
for line in open(f"{x11}/peaks.txt"):
    what, kb = line.split()
    runs[what].append(int(kb))
median = lambda what: statistics.median(runs[what])
program, hello, minimal = median("program"), median("hello"), median("minimal")
rounds = len(runs["program"])
print(f"{'peak memory on X11, 10,000 entries open through the start screen,':<72}")
print(f"{'  minus a minimal Qt Widgets window (the hello world of rolmena_footprint)':<72} "
      f"{(program - minimal) / 1024:+6.1f} MB   goal <= +8 MB")
print(f"{'  the same, minus Qt hello world in a program of its own (rolmena_hello)':<72} "
      f"{(program - hello) / 1024:+6.1f} MB")
print(f"{'  (medians of ' + str(rounds) + ' rounds, MB: program, the two hello worlds)':<72} "
      f"{program / 1024:.1f}  {minimal / 1024:.1f}  {hello / 1024:.1f}")

# Resident kilobytes by what each mapping holds.
def kinds(file):
    found = collections.Counter()
    kind = None
    for line in open(file):
        if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
            fields = line.split(None, 5)
            name = fields[5].strip() if len(fields) > 5 else ""
            base = name.rsplit("/", 1)[-1]
            if name.startswith("/memfd:") or name.startswith("/SYSV") or "(deleted)" in name:
                kind = "the windows' pixels (shared with the X server)"
            elif name in ("[heap]", ""):
                kind = "heap and other anonymous memory"
            elif base in ("rolmena", "rolmena_hello", "rolmena_footprint"):
                kind = "the program's own code and data"
            elif base.startswith("libQt6"):
                kind = "Qt's libraries: " + base.split(".so")[0][3:]
            elif re.search(r"\.(ttf|otf|pfb|pcf|ttc)", base):
                kind = "fonts"
            elif base.endswith(".so") or ".so." in base:
                kind = "other libraries and plugins"
            else:
                kind = "other files (" + base + ")" if base else "other"
        elif line.startswith("Rss:"):
            found[kind] += int(line.split()[1])
    return found
mine, theirs = kinds(f"{x11}/program.smaps"), kinds(f"{x11}/hello.smaps")
print("  where the program's resident pages exceed the hello world's (kB, last round):")
for kind, kb in sorted(((k, mine[k] - theirs[k]) for k in set(mine) | set(theirs)),
                       key=lambda item: -item[1]):
    if abs(kb) >= 100:
        print(f"    {kb:+7d}  {kind}")
PYTHON
}

listing_figures() {
  # Each figure in a process of its own, as the program opens a listing in a
  # process that has just started: the heap that earlier runs leave behind
  # (100,000 entries, or only 1,000) would make the figures depend on the order
  # the benchmarks run in.
  local figure=0 benchmark footprint
  for benchmark in ReadAndSplit/10000 ReadAndSplit/100000 OpenAgendaAdded/10000 \
      OpenAgendaAdded/100000 OpenAgenda/100000/0 OpenAgenda/100000/1 OpenAgenda/100000/2 \
      AddEntry/100 AddEntry/10000 DeleteEntry/100 DeleteEntry/10000 PrintListing/1000 \
      PrintListing/10000; do
    figure=$((figure + 1))
    QT_LOGGING_RULES='qt.qpa.*=false' build-bench/bench/rolmena_agenda_bench \
      --benchmark_filter="^BM_$benchmark(/|\$)" --benchmark_repetitions=9 \
      --benchmark_report_aggregates_only=true --benchmark_format=json \
      --benchmark_out="$work/times-$figure.json" >/dev/null 2>&1
  done

  footprint=build-bench/bench/rolmena_footprint
  "$footprint" write 100 "$work/100"
  "$footprint" write 10000 "$work/10000"
  # Start-up is mostly Qt's own and varies by a tenth from run to run on a
  # shared machine, so its three kinds take turns, 25 runs each.
  xvfb-run -a bash -c "
    for run in \$(seq 25); do
      echo minimal \$($footprint minimal 2>/dev/null)
      echo bare \$($footprint bare 2>/dev/null)
      echo program \$($footprint program 2>/dev/null)
    done
    for run in 1 2 3 4 5; do
      echo agenda100 \$($footprint agenda $work/100 2>/dev/null)
      echo agenda10000 \$($footprint agenda $work/10000 2>/dev/null)
    done" >"$work/footprint.txt"

  python3 - "$work/footprint.txt" "$work"/times-*.json <<'PYTHON'
import json, statistics, sys
times = {}
benchmarks = [b for f in sys.argv[2:] for b in json.load(open(f))["benchmarks"]]
for b in benchmarks:
    if b.get("aggregate_name") == "min":
        name = b["run_name"].replace("/manual_time", "")
        times[name] = b["real_time"] * {"ms": 1e-3, "us": 1e-6, "ns": 1e-9}[b["time_unit"]]
        if "added" in b:
            times[name + " added"] = b["added"]
runs = {}
for line in open(sys.argv[1]):
    what, ms, kb = line.split()
    runs.setdefault(what, []).append((float(ms), int(kb)))
median = lambda what, i: statistics.median(r[i] for r in runs[what])

def row(what, ratio, goal=None):
    print(f"{what:<72} {ratio:7.2f}x" + (f"   goal <= {goal}" if goal else ""))

t = times
row("open: what 10,000 entries add (10,000 minus 100) / read and split 10,000",
    t["BM_OpenAgendaAdded/10000 added"] / t["BM_ReadAndSplit/10000"], "3x")
row("open: what 100,000 entries add (100,000 minus 100) / read and split 100,000",
    t["BM_OpenAgendaAdded/100000 added"] / t["BM_ReadAndSplit/100000"], "3x")
row("add one entry, click to row painted: 10,000 / 100",
    t["BM_AddEntry/10000"] / t["BM_AddEntry/100"], "1.5x")
row("delete one entry, click to rows painted: 10,000 / 100",
    t["BM_DeleteEntry/10000"] / t["BM_DeleteEntry/100"], "2x")
row("open 100,000 reversed / sorted", t["BM_OpenAgenda/100000/1"] / t["BM_OpenAgenda/100000/0"], "2x")
row("open 100,000 shuffled / sorted", t["BM_OpenAgenda/100000/2"] / t["BM_OpenAgenda/100000/0"], "2x")
fastest = lambda what: min(r[0] for r in runs[what])
typical = lambda what: median(what, 0)
megabytes = lambda what, base: (median(what, 1) - median(base, 1)) / 1024
row("start-up to the first window painted / a minimal Qt Widgets window",
    typical("program") / typical("minimal"), "1.1x")
print(f"{'  (add: milliseconds at 100 and 10,000, processor time)':<72} "
      f"{t['BM_AddEntry/100'] * 1e3:7.2f}  {t['BM_AddEntry/10000'] * 1e3:7.2f}")
print()
print("For comparison:")
print(f"{'old probe: peak memory, 10,000 entries open by the flow, no window manager,':<72}")
print(f"{'  minus the hello world linked with the program libraries':<72} "
      f"{megabytes('agenda10000', 'minimal'):6.1f} MB")
row("start-up to the first window painted / an empty Qt window", typical("program") / typical("bare"))
row("start-up, the fastest runs: program / minimal Qt Widgets window",
    fastest("program") / fastest("minimal"))
row("print into a PDF file, per entry: 10,000 entries / 1,000",
    t["BM_PrintListing/10000"] / 10 / t["BM_PrintListing/1000"])
for what, base, label in [
        ("agenda10000", "bare", "old probe: 10,000 entries open, minus an empty Qt window"),
        ("agenda100", "minimal", "old probe: 100 entries open, minus the same hello world"),
        ("agenda10000", "agenda100", "old probe: 10,000 entries open, minus 100 entries open")]:
    print(f"{label:<72} {megabytes(what, base):6.1f} MB")
PYTHON
}

# Series and favourites: 300 and 1,000 rules over a generated guide of 50,000
# programmes (200 channels, 7 days) against a naive pass of every rule over
# every programme's folded texts, and the rule window's preview against the
# guide window's search, letter by letter; one process, thread CPU time.
rules_figures() {
  cmake --build build-bench --target rolmena_rules_bench >/dev/null
  build-bench/bench/rolmena_rules_bench
}

case "$only" in
  listing) listing_figures ;;
  memory) memory_figures "${2:-5}" ;;
  guide) guide_figures ;;
  search) search_figures ;;
  window) window_figures ;;
  rules) rules_figures ;;
  "")
    listing_figures
    echo
    memory_figures
    echo
    guide_figures
    echo
    search_figures
    echo
    window_figures
    echo
    rules_figures
    ;;
  *)
    echo "usage: bench/ratios.sh [listing|memory [rounds]|guide|search|window|rules]" >&2
    exit 2
    ;;
esac
