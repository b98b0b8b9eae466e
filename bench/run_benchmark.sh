#!/usr/bin/env bash
# Builds the release programs, writes a collection of COUNT images (default
# 10,000) and compares brenvik-find with reading every file once (warm cache).
# Prints the best of three runs of each, the ratios for a search that finds
# nothing and for one that finds every file, and brenvik-find's peak memory for
# the whole collection and for a tenth of it.
set -euo pipefail
cd "$(dirname "$0")/.."
COUNT="${1:-10000}"
BUILD=build-bench
DATA="${BENCH_DATA:-/tmp/brenvik-bench}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRENVIK_GUI=OFF -DBRENVIK_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target brenvik-find make_collection read_once >/dev/null

if [ ! -f "$DATA/.complete-$COUNT" ]; then
  rm -rf "$DATA"
  mkdir -p "$DATA/all" "$DATA/tenth"
  "$BUILD/make_collection" "$DATA/all" "$COUNT"
  "$BUILD/make_collection" "$DATA/tenth" "$((COUNT / 10))"
  touch "$DATA/.complete-$COUNT"
fi

best() {  # best wall time in seconds of three runs of a command
  local best_time=""
  for _ in 1 2 3; do
    local start end elapsed
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    elapsed=$(echo "$end - $start" | bc -l)
    if [ -z "$best_time" ] || [ "$(echo "$elapsed < $best_time" | bc -l)" = 1 ]; then
      best_time=$elapsed
    fi
  done
  printf '%.3f' "$best_time"
}

peak_kib() {  # peak resident memory of a command in KiB
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1
}

"$BUILD/read_once" "$DATA/all" >/dev/null  # warm the cache
echo "collection: $("$BUILD/read_once" "$DATA/all")"
floor=$(best "$BUILD/read_once" "$DATA/all")
miss=$(best "$BUILD/brenvik-find" "$DATA/all" 'NOSUCH.XYZ')
every=$(best "$BUILD/brenvik-find" "$DATA/all" '*.*')
hits=$("$BUILD/brenvik-find" "$DATA/all" '*.*' | sed -n '3s/[^0-9]//gp')
echo "read every file once:             ${floor} s"
echo "brenvik-find NOSUCH.XYZ (0 hits): ${miss} s, ratio $(echo "scale=2; $miss / $floor" | bc -l)"
echo "brenvik-find '*.*' ($hits hits): ${every} s, ratio $(echo "scale=2; $every / $floor" | bc -l)"
echo "peak memory, NOSUCH.XYZ, all images: $(peak_kib "$BUILD/brenvik-find" "$DATA/all" 'NOSUCH.XYZ') KiB"
echo "peak memory, NOSUCH.XYZ, a tenth:    $(peak_kib "$BUILD/brenvik-find" "$DATA/tenth" 'NOSUCH.XYZ') KiB"
echo "peak memory, '*.*', all images:      $(peak_kib "$BUILD/brenvik-find" "$DATA/all" '*.*') KiB (the hit list itself)"

# ---------------------------------------------------------------------------
# The main window's search (bench/window_search) on the same collection.
# The windows need Qt, so they have a build of their own; brenvik-find is timed
# from that build too, with the same compiler flags. The window's Find runs on
# Qt's offscreen platform with the tests' scripted prompter, until the window
# has shown the run's end. The two take turns in each of three rounds; each
# figure is the best round. Target: the window at most 1.3 x brenvik-find.
WINDOW_BUILD=build-bench-window
WINDOW_SET="${ALL:-$DATA/all}"
WINDOW_ROUNDS=3
cmake -S . -B "$WINDOW_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRENVIK_GUI=ON \
  -DBRENVIK_TESTS=OFF -DBRENVIK_BENCH=ON >/dev/null
cmake --build "$WINDOW_BUILD" -j2 --target brenvik-find window_search >/dev/null

window_seconds_of_find() {  # wall time of one brenvik-find run, in seconds
  local start=$EPOCHREALTIME
  "$WINDOW_BUILD/brenvik-find" "$@" >/dev/null 2>&1
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
}
window_seconds_of_window() {  # the window's Find, as window_search times it
  QT_QPA_PLATFORM=offscreen "$WINDOW_BUILD/window_search" "$@" 1 | sed -n 's/.*: \([0-9.]*\) s$/\1/p'
}
window_min() { awk -v x="$1" -v y="$2" 'BEGIN { print (y == "" || x < y) ? x : y }'; }

echo
echo "Main window search, offscreen, $(find "$WINDOW_SET" -type f | wc -l) files, best of $WINDOW_ROUNDS"
window_seconds_of_find "$WINDOW_SET" NOSUCH.XYZ >/dev/null  # warm the cache
for text in NOSUCH.XYZ '*.*'; do
  find_best=""
  window_best=""
  for _ in $(seq "$WINDOW_ROUNDS"); do
    find_best=$(window_min "$(window_seconds_of_find "$WINDOW_SET" "$text")" "$find_best")
    window_best=$(window_min "$(window_seconds_of_window "$WINDOW_SET" "$text")" "$window_best")
  done
  printf '  %-10s brenvik-find %s s, window %s s, ratio %s (target <= 1.3)\n' "$text" \
    "$find_best" "$window_best" "$(awk -v x="$window_best" -v y="$find_best" 'BEGIN { printf "%.2f", x / y }')"
done
