#!/usr/bin/env bash
# Builds the release programs, writes a collection of COUNT images (default
# 10,000: DOS 2 / MyDOS, SpartaDOS and DOS 3 disks in nested folders) and
# times brenvik-find against two floors:
#   directory floor  reads only the ATR headers and the directory sectors
#                    (bench/directory_floor), one image at a time and 16 at a time;
#   read-once floor  reads every byte of every file (bench/read_once), one file
#                    at a time and 16 at a time.
# Runs: warm cache; cold cache (as root, dropping the page cache before each
# run; skipped with a note where that is not allowed); and a slow share, a
# collection of SHARE_COUNT images (default 1,000) mounted through delayfs
# (built from ../shared/tools/delayfs.c beside the repository, as CI lays it
# out; DELAYFS_SOURCE to change) with a 1 ms and then a 20 ms delay on every
# request. brenvik-find is timed without the collection index (--no-index:
# every image read) against the floors, and with it (a repeat search, the
# index kept in a cache folder of the benchmark's own) beside. Each figure is
# the best of RUNS rounds (default 5); within a round the programs take turns,
# so that the load of a shared machine falls on all of them alike. Ends with a
# table of every figure, the ratios and the targets:
#   warm cache   brenvik-find <= 1.2 x the one-at-a-time directory floor,
#                '*.*' <= 1.5 x
#   cold cache   brenvik-find <= 1.2 x the faster parallel floor
#   slow share   brenvik-find <= 1.2 x the faster parallel floor (1 ms, 20 ms)
#   gzip, zip    the GZIP_COUNT filled images gzip-compressed, and in one zip:
#                brenvik-find <= 1.3 x inflating every member on all cores (2)
#                (bench/inflate_floor: zlib, each CRC-32 checked, bytes thrown
#                away); unzip -p of the zip on one core beside
#   memory       peak of brenvik-find over all images <= 1.25 x over a tenth
#   scaling      warm, brenvik-find --no-index on 1, 2, 4, 8 and all cores
#                (taskset), never slower with more cores: all and 8 cores each
#                <= 1.1 x 4 cores; on all cores no hit <= 2 x sixteen directory
#                floors at once, '*.*' <= 1.2 x the one-thread floor. ONLY=scaling
#                runs this part alone.
#   wide tree    brenvik-find <= 1.5 x find(1) over a tree of WIDE_TOP x
#                WIDE_SUB empty folders (default 200 x 1,000: 200,200 folders)
# It also times a folder of GZIP_COUNT (default 1,000) gzip-compressed DOS 2
# images whose sectors below the directory hold varied bytes, so that each
# compressed image is about half its size (make_collection --filled), beside
# the same images uncompressed.
# Then the memory bounds (bench/memory_bounds.sh): the peak memory for folders
# of 8, 32 and 128 gzip bombs and of 64 gzip-compressed 16 MiB images, each
# under 400 MB.
# Every timed program runs on the cores CPUS names (taskset; default 0,1: two
# cores, the machine this is built for, also where the host has more; "all"
# runs them unpinned), so that a floor of N threads and brenvik-find's
# readers share the same cores.
# It is not part of the tests.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
COUNT="${1:-10000}"
SHARE_COUNT="${SHARE_COUNT:-1000}"
WIDE_TOP="${WIDE_TOP:-200}"
WIDE_SUB="${WIDE_SUB:-1000}"
GZIP_COUNT="${GZIP_COUNT:-1000}"
# A large collection timed warm as well (0 leaves it out: it takes about 13 GB).
LARGE_COUNT="${LARGE_COUNT:-100000}"
RUNS="${RUNS:-5}"
CPUS="${CPUS:-0,1}"
PIN=()
if [ "$CPUS" != "all" ]; then PIN=(taskset -c "$CPUS"); fi
DELAY_US=1000
SLOW_DELAY_US=20000
BUILD=build-bench
DATA="${BENCH_DATA:-/tmp/brenvik-bench}"
DELAYFS_SOURCE="${DELAYFS_SOURCE:-../shared/tools/delayfs.c}"
MOUNT="$DATA/share-mount"
# The index of the runs with it lives here, never in the user's own cache.
export XDG_CACHE_HOME="$DATA/run-cache"

# The slow share needs FUSE 3; /usr/bin/time gives the peak memory.
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for package in fuse3 libfuse3-dev pkg-config time zip unzip; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRENVIK_GUI=OFF -DBRENVIK_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target brenvik-find make_collection read_once directory_floor \
  inflate_floor >/dev/null
# shellcheck disable=SC2046
gcc -O2 -Wall -o "$BUILD/delayfs" "$DELAYFS_SOURCE" $(pkg-config --cflags --libs fuse3)

make_set() {  # FOLDER COUNT: a collection, written once
  if [ ! -f "$1.complete" ]; then
    rm -rf "$1"
    mkdir -p "$1"
    "$BUILD/make_collection" "$1" "$2"
    touch "$1.complete"
  fi
}
make_set "$DATA/all-$COUNT" "$COUNT"
ALL="$DATA/all-$COUNT"
TENTH="$DATA/all-$((COUNT / 10))"
LARGE=""
if [ "$LARGE_COUNT" -gt 0 ]; then LARGE="$DATA/all-$LARGE_COUNT"; fi
WIDE="$DATA/wide-$WIDE_TOP-$WIDE_SUB"
FILLED="$DATA/filled-$GZIP_COUNT"
GZIPPED="$DATA/gzipped-$GZIP_COUNT"
ZIPPED="$DATA/zipped-$GZIP_COUNT"
# The other collections (ONLY=scaling needs none of them).
if [ "${ONLY:-}" != scaling ]; then
  make_set "$TENTH" "$((COUNT / 10))"
  make_set "$DATA/all-$SHARE_COUNT" "$SHARE_COUNT"
  if [ -n "$LARGE" ]; then make_set "$LARGE" "$LARGE_COUNT"; fi
  # The wide tree: WIDE_TOP folders of WIDE_SUB empty folders each, no image.
  if [ ! -f "$WIDE.complete" ]; then
    rm -rf "$WIDE"
    for top in $(seq "$WIDE_TOP"); do
      mkdir -p "$WIDE/D$top"
      (cd "$WIDE/D$top" && seq -f 'S%g' "$WIDE_SUB" | xargs mkdir)
    done
    touch "$WIDE.complete"
  fi
  # The compressed images, and the same ones uncompressed beside them.
  if [ ! -f "$GZIPPED.complete" ]; then
    rm -rf "$FILLED" "$GZIPPED"
    mkdir -p "$FILLED"
    "$BUILD/make_collection" "$FILLED" "$GZIP_COUNT" 1985 --filled
    cp -r "$FILLED" "$GZIPPED"
    find "$GZIPPED" -type f \( -name '*.ATR' -o -name '*.XFD' \) -exec gzip -6 {} +
    touch "$GZIPPED.complete"
  fi
  # The same filled images in one zip archive (deflate).
  if [ ! -f "$ZIPPED.complete" ]; then
    rm -rf "$ZIPPED"
    mkdir -p "$ZIPPED"
    (cd "$FILLED" && zip -q -r -6 "$ZIPPED/IMAGES.ZIP" .)
    touch "$ZIPPED.complete"
  fi
fi

# Figures by name: best wall times in seconds, peaks in KiB, notes.
declare -A BEST
declare -A NOTE
declare -A LOAD

elapsed_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'; }
smaller() { awk -v x="$1" -v y="$2" 'BEGIN { exit !(x < y) }'; }
ratio() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.2f", x / y }'; }
row() { printf '%-52s %12s %s\n' "$1" "$2" "${3:-}"; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "MISSED") }'; }
target_row() {  # LABEL RATIO TARGET
  row "$1" "$2" "target <= $3: $(verdict "$2" "$3")"
}

# Runs a command once, with BEFORE (a function name, or "true") just before,
# and keeps the best wall time under KEY.
time_once() {
  local key=$1 before=$2
  shift 2
  "$before"
  local start=$EPOCHREALTIME
  "${PIN[@]}" "$@" >/dev/null 2>&1
  local seconds
  seconds=$(elapsed_since "$start")
  if [ -z "${BEST[$key]:-}" ] || smaller "$seconds" "${BEST[$key]}"; then BEST[$key]=$seconds; fi
}

# RUNS rounds over one folder: each program once a round, in turn.
# SET (a prefix for the keys), FOLDER, BEFORE, then the keys to time.
time_rounds() {
  local set=$1 folder=$2 before=$3
  shift 3
  local round key
  for round in $(seq "$RUNS"); do
    for key in "$@"; do
      case "$key" in
        floor1) time_once "$set.$key" "$before" "$BUILD/directory_floor" "$folder" 1 ;;
        floor16) time_once "$set.$key" "$before" "$BUILD/directory_floor" "$folder" 16 ;;
        read1) time_once "$set.$key" "$before" "$BUILD/read_once" "$folder" 1 ;;
        read16) time_once "$set.$key" "$before" "$BUILD/read_once" "$folder" 16 ;;
        find) time_once "$set.$key" "$before" "$BUILD/brenvik-find" "$folder" NOSUCH.XYZ ;;
        findall) time_once "$set.$key" "$before" "$BUILD/brenvik-find" "$folder" '*.*' ;;
        unixfind) time_once "$set.$key" "$before" find "$folder" ;;
        unzip) time_once "$set.$key" "$before" unzip -p "$folder/IMAGES.ZIP" ;;
        inflate2) time_once "$set.$key" "$before" "$BUILD/inflate_floor" "$folder" 2 ;;
        findnoindex) time_once "$set.$key" "$before" "$BUILD/brenvik-find" --no-index "$folder" NOSUCH.XYZ ;;
        findallnoindex) time_once "$set.$key" "$before" "$BUILD/brenvik-find" --no-index "$folder" '*.*' ;;
      esac
    done
  done
}

peak_kib() {  # peak resident memory of a command in KiB
  /usr/bin/time -f '%M' "${PIN[@]}" "$@" 2>&1 >/dev/null | tail -1
}

# Warm, on 1, 2, 4, 8 and all cores: brenvik-find against the one-thread
# directory floor and sixteen floors at once (both unpinned).
SCALE_CORES=()
for cores in 1 2 4 8; do
  if [ "$cores" -lt "$(nproc)" ]; then SCALE_CORES+=("$cores"); fi
done
SCALE_CORES+=("$(nproc)")
time_scaling() {
  local round cores
  for round in $(seq "$RUNS"); do
    PIN=()
    time_once scale.floor1 true "$BUILD/directory_floor" "$ALL" 1
    time_once scale.floor16 true "$BUILD/directory_floor" "$ALL" 16
    for cores in "${SCALE_CORES[@]}"; do
      PIN=(taskset -c "0-$((cores - 1))")
      time_once "scale.$cores.find" true "$BUILD/brenvik-find" --no-index "$ALL" NOSUCH.XYZ
      time_once "scale.$cores.findall" true "$BUILD/brenvik-find" --no-index "$ALL" '*.*'
    done
  done
  PIN=()
  if [ "$CPUS" != "all" ]; then PIN=(taskset -c "$CPUS"); fi
}
scaling_rows() {
  local cores all=${SCALE_CORES[-1]}
  echo "Scaling, warm, $COUNT images, best of $RUNS (load ${LOAD[scale]}):"
  row "directory floor, 1 image at a time" "${BEST[scale.floor1]} s"
  row "directory floors, 16 images at a time" "${BEST[scale.floor16]} s"
  printf '%-8s %10s %8s %8s %10s %8s\n' "cores" "no hit" "/floor1" "/floor16" "'*.*'" "/floor1"
  for cores in "${SCALE_CORES[@]}"; do
    printf '%-8s %10s %8s %8s %10s %8s\n' "$cores" "${BEST[scale.$cores.find]} s" \
      "$(ratio "${BEST[scale.$cores.find]}" "${BEST[scale.floor1]}")" \
      "$(ratio "${BEST[scale.$cores.find]}" "${BEST[scale.floor16]}")" \
      "${BEST[scale.$cores.findall]} s" \
      "$(ratio "${BEST[scale.$cores.findall]}" "${BEST[scale.floor1]}")"
  done
  if [ -n "${BEST[scale.4.find]:-}" ]; then
    for cores in 8 "$all"; do
      if [ -n "${BEST[scale.$cores.find]:-}" ] && [ "$cores" -ne 4 ]; then
        target_row "no hit on $cores cores / on 4" \
          "$(ratio "${BEST[scale.$cores.find]}" "${BEST[scale.4.find]}")" 1.1
        target_row "'*.*' on $cores cores / on 4" \
          "$(ratio "${BEST[scale.$cores.findall]}" "${BEST[scale.4.findall]}")" 1.1
      fi
    done
  fi
  target_row "no hit on all cores / 16 floors at once" \
    "$(ratio "${BEST[scale.$all.find]}" "${BEST[scale.floor16]}")" 2
  target_row "'*.*' on all cores / one-thread floor" \
    "$(ratio "${BEST[scale.$all.findall]}" "${BEST[scale.floor1]}")" 1.2
}

echo "collection: $ALL: $("$BUILD/directory_floor" "$ALL" 1)"
echo "            $("$BUILD/read_once" "$ALL" 1)"

# Warm cache: everything read once before the timed rounds.
"$BUILD/read_once" "$ALL" 16 >/dev/null
echo "warm cache ..."
"$BUILD/brenvik-find" "$ALL" NOSUCH.XYZ >/dev/null  # the index, for the runs with it
echo "scaling ..."
LOAD[scale]="$(cut -d' ' -f1-3 /proc/loadavg)"
time_scaling
LOAD[scale]="${LOAD[scale]} .. $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "${ONLY:-}" = scaling ]; then
  echo
  scaling_rows
  exit 0
fi
time_rounds warm "$ALL" true floor1 floor16 read1 read16 findnoindex findallnoindex find findall
if [ -n "$LARGE" ]; then
  echo "warm cache, $LARGE_COUNT images ..."
  "$BUILD/read_once" "$LARGE" 16 >/dev/null
  LOAD[large]="$(cut -d' ' -f1-3 /proc/loadavg)"
  time_rounds large "$LARGE" true floor1 findnoindex
  LOAD[large]="${LOAD[large]} .. $(cut -d' ' -f1-3 /proc/loadavg)"
fi

# Cold cache: the page cache is dropped before every run.
drop_caches() { sync && echo 3 >/proc/sys/vm/drop_caches; }
if [ "$(id -u)" -eq 0 ] && (drop_caches) 2>/dev/null; then
  echo "cold cache ..."
  time_rounds cold "$ALL" drop_caches floor16 read16 findnoindex find
else
  NOTE[cold]="skipped: dropping the page cache is not allowed here (needs root and a writable /proc/sys/vm/drop_caches)"
fi

# Slow share: the kernel keeps a file's attributes for about a second, so
# each run waits that long first.
settle() { sleep 1.2; }
DELAYFS_PID=""
unmount_share() {
  if mountpoint -q "$MOUNT" 2>/dev/null; then
    fusermount3 -u "$MOUNT" 2>/dev/null || umount -l "$MOUNT" 2>/dev/null || true
  fi
  if [ -n "$DELAYFS_PID" ]; then
    kill "$DELAYFS_PID" 2>/dev/null || true
    wait "$DELAYFS_PID" 2>/dev/null || true
    DELAYFS_PID=""
  fi
}
trap unmount_share EXIT
trap 'exit 130' INT TERM
mount_share() {  # DELAY_US [FOLDER]: FOLDER (the share collection) behind that delay; true once mounted
  "$BUILD/delayfs" "${2:-$DATA/all-$SHARE_COUNT}" "$MOUNT" "$1" -f 2>/dev/null &
  DELAYFS_PID=$!
  for _ in $(seq 50); do
    mountpoint -q "$MOUNT" && break
    sleep 0.1
  done
  mountpoint -q "$MOUNT"
}
mkdir -p "$MOUNT"
unmount_share
if mount_share "$DELAY_US"; then
  echo "slow share ..."
  "$BUILD/brenvik-find" "$MOUNT" NOSUCH.XYZ >/dev/null
  time_rounds share "$MOUNT" settle floor1 floor16 read16 findnoindex find
else
  NOTE[share]="skipped: the FUSE mount did not come up (is /dev/fuse usable here?)"
fi
unmount_share
# The same share at 20 ms a request; one image at a time would take minutes.
if mount_share "$SLOW_DELAY_US"; then
  echo "slower share ..."
  "$BUILD/brenvik-find" "$MOUNT" NOSUCH.XYZ >/dev/null
  time_rounds slow "$MOUNT" settle floor16 read16 findnoindex find
fi
unmount_share

# The wide tree and the compressed images, warm; the load beside them.
find "$WIDE" >/dev/null
echo "wide tree ..."
LOAD[wide]="$(cut -d' ' -f1-3 /proc/loadavg)"
time_rounds wide "$WIDE" true unixfind findnoindex
LOAD[wide]="${LOAD[wide]} .. $(cut -d' ' -f1-3 /proc/loadavg)"
"$BUILD/read_once" "$FILLED" 16 >/dev/null
"$BUILD/read_once" "$GZIPPED" 16 >/dev/null
echo "gzip-compressed images ..."
LOAD[gzip]="$(cut -d' ' -f1-3 /proc/loadavg)"
time_rounds filled "$FILLED" true findallnoindex
time_rounds gzipped "$GZIPPED" true findallnoindex inflate2
"$BUILD/read_once" "$ZIPPED" 16 >/dev/null
time_rounds zipped "$ZIPPED" true findallnoindex inflate2 unzip
LOAD[gzip]="${LOAD[gzip]} .. $(cut -d' ' -f1-3 /proc/loadavg)"

echo "peak memory ..."
BEST[mem.all]=$(peak_kib "$BUILD/brenvik-find" --no-index "$ALL" NOSUCH.XYZ)
BEST[mem.tenth]=$(peak_kib "$BUILD/brenvik-find" --no-index "$TENTH" NOSUCH.XYZ)
BEST[mem.hits]=$(peak_kib "$BUILD/brenvik-find" --no-index "$ALL" '*.*')
HITS=$("$BUILD/brenvik-find" "$ALL" '*.*' | sed -n '3s/[^0-9]//gp')

# The table.
faster() { if smaller "$1" "$2"; then echo "$1"; else echo "$2"; fi; }
# The rows of a run against the parallel floors: SET (the keys' prefix), LABEL.
parallel_rows() {
  local set=$1 label=$2
  row "$label: directory floor, 16 images at a time" "${BEST[$set.floor16]} s"
  row "$label: read-once floor, 16 files at a time" "${BEST[$set.read16]} s"
  row "$label: brenvik-find --no-index NOSUCH.XYZ" "${BEST[$set.findnoindex]} s"
  target_row "$label: find / faster parallel floor" \
    "$(ratio "${BEST[$set.findnoindex]}" "$(faster "${BEST[$set.floor16]}" "${BEST[$set.read16]}")")" 1.2
  row "$label: brenvik-find with the index" "${BEST[$set.find]} s" "(repeat search)"
}

echo
echo "Brenvik benchmark: $COUNT images ($(du -sh "$ALL" | cut -f1)), share $SHARE_COUNT images" \
  "with ${DELAY_US} us a request, best of $RUNS, $(nproc) cores, run on cores $CPUS"
row "figure" "value"
row "------" "-----"
row "warm: directory floor, 1 image at a time" "${BEST[warm.floor1]} s"
row "warm: directory floor, 16 images at a time" "${BEST[warm.floor16]} s"
row "warm: read-once floor, 1 file at a time" "${BEST[warm.read1]} s"
row "warm: read-once floor, 16 files at a time" "${BEST[warm.read16]} s"
row "warm: brenvik-find --no-index NOSUCH.XYZ (0 hits)" "${BEST[warm.findnoindex]} s"
row "warm: brenvik-find --no-index '*.*' ($HITS hits)" "${BEST[warm.findallnoindex]} s"
target_row "warm: find / directory floor (1 at a time)" \
  "$(ratio "${BEST[warm.findnoindex]}" "${BEST[warm.floor1]}")" 1.2
target_row "warm: find '*.*' / directory floor (1 at a time)" \
  "$(ratio "${BEST[warm.findallnoindex]}" "${BEST[warm.floor1]}")" 1.5
if [ -n "$LARGE" ]; then
  row "warm, $LARGE_COUNT images: directory floor, 1 at a time" "${BEST[large.floor1]} s" \
    "(load ${LOAD[large]})"
  row "warm, $LARGE_COUNT images: brenvik-find --no-index" "${BEST[large.findnoindex]} s"
  target_row "warm, $LARGE_COUNT images: find / directory floor" \
    "$(ratio "${BEST[large.findnoindex]}" "${BEST[large.floor1]}")" 1.2
fi
row "warm: brenvik-find with the index, NOSUCH.XYZ" "${BEST[warm.find]} s" "(repeat search)"
row "warm: brenvik-find with the index, '*.*'" "${BEST[warm.findall]} s" "(repeat search)"
if [ -n "${BEST[cold.find]:-}" ]; then
  parallel_rows cold "cold"
else
  row "cold cache" "-" "${NOTE[cold]}"
fi
if [ -n "${BEST[share.find]:-}" ]; then
  row "share: directory floor, 1 image at a time" "${BEST[share.floor1]} s"
  parallel_rows share "share"
  if [ -n "${BEST[slow.findnoindex]:-}" ]; then
    parallel_rows slow "share 20 ms"
  fi
else
  row "slow share" "-" "${NOTE[share]}"
fi
row "wide: find(1), $((WIDE_TOP * (WIDE_SUB + 1))) empty folders" "${BEST[wide.unixfind]} s" \
  "(load ${LOAD[wide]})"
row "wide: brenvik-find --no-index NOSUCH.XYZ" "${BEST[wide.findnoindex]} s"
target_row "wide: brenvik-find / find(1)" \
  "$(ratio "${BEST[wide.findnoindex]}" "${BEST[wide.unixfind]}")" 1.5
row "gzip: $GZIP_COUNT images, uncompressed ($(du -sh "$FILLED" | cut -f1))" \
  "${BEST[filled.findallnoindex]} s" "(load ${LOAD[gzip]})"
row "gzip: the same, gzip-compressed ($(du -sh "$GZIPPED" | cut -f1))" \
  "${BEST[gzipped.findallnoindex]} s"
row "gzip: inflating every member on all cores (2)" "${BEST[gzipped.inflate2]} s"
target_row "gzip: find / inflating on all cores" \
  "$(ratio "${BEST[gzipped.findallnoindex]}" "${BEST[gzipped.inflate2]}")" 1.3
row "zip: the same in one zip ($(du -sh "$ZIPPED" | cut -f1))" "${BEST[zipped.findallnoindex]} s"
row "zip: inflating every member on all cores (2)" "${BEST[zipped.inflate2]} s"
row "zip: unzip -p of it, one core" "${BEST[zipped.unzip]} s"
target_row "zip: find / inflating on all cores" \
  "$(ratio "${BEST[zipped.findallnoindex]}" "${BEST[zipped.inflate2]}")" 1.3
row "peak memory, NOSUCH.XYZ, all images" "${BEST[mem.all]} KiB"
row "peak memory, NOSUCH.XYZ, a tenth" "${BEST[mem.tenth]} KiB"
target_row "peak memory: all / a tenth" "$(ratio "${BEST[mem.all]}" "${BEST[mem.tenth]}")" 1.25
row "peak memory, '*.*', all images" "${BEST[mem.hits]} KiB" "(the hit list itself)"

echo
scaling_rows

# Folders made to take memory: gzip bombs and large gzip-compressed images.
BENCH_DATA="$DATA" bash bench/memory_bounds.sh "$BUILD"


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

# The whole program's memory in a *.* search with the report shown, per hit,
# as window_search --hit-list measures it (the peak resident set).
echo
echo "Main window memory, *.* with the hit list and the report (target <= 150 bytes per hit)"
QT_QPA_PLATFORM=offscreen "$WINDOW_BUILD/window_search" "$WINDOW_SET" '*.*' 1 --hit-list |
  sed -n 's/^memory: /  /p'
# ---------------------------------------------------------------------------
# The main window on a share, freshly mounted for every round: how soon after
# Find the hit list shows its first row, and the whole search against
# brenvik-find --no-index over the same share ('*.*'). 20 ms a request over
# 1,000 images in 11 folders (the top one and ten below, 100 images each),
# then 5 ms over the COUNT images. Targets: the first row within 1 s; on the
# 20 ms share the whole search at most 1.2 x brenvik-find.
SHARE11="$DATA/share11-1000"
if [ ! -f "$SHARE11.complete" ]; then
  rm -rf "$SHARE11" "$SHARE11.tmp"
  "$BUILD/make_collection" "$SHARE11.tmp" 1000
  mkdir -p "$SHARE11"
  n=0
  while IFS= read -r image; do
    mkdir -p "$SHARE11/F$((n % 10))"
    mv "$image" "$SHARE11/F$((n % 10))/"
    n=$((n + 1))
  done < <(find "$SHARE11.tmp" -type f | sort)
  rm -rf "$SHARE11.tmp"
  touch "$SHARE11.complete"
fi
SHARE_ROUNDS="${SHARE_ROUNDS:-3}"
window_on_share() {  # DELAY_US FOLDER LABEL
  local delay=$1 folder=$2 label=$3 round line first whole find_seconds
  local first_best="" whole_best="" find_best=""
  for round in $(seq "$SHARE_ROUNDS"); do
    unmount_share
    mount_share "$delay" "$folder" || { echo "  $label: the FUSE mount did not come up"; return; }
    find_seconds=$(window_seconds_of_find --no-index "$MOUNT" '*.*')
    find_best=$(window_min "$find_seconds" "$find_best")
    unmount_share
    mount_share "$delay" "$folder" || return
    line=$(QT_QPA_PLATFORM=offscreen "$WINDOW_BUILD/window_search" "$MOUNT" '*.*' 1 --first-rows 2>/dev/null |
      sed -n 's/^round 1: first rows \([0-9.-]*\) ms, whole search \([0-9.]*\) s$/\1 \2/p')
    first=${line% *}
    whole=${line#* }
    first_best=$(window_min "$(awk -v x="$first" 'BEGIN { printf "%.3f", x / 1000 }')" "$first_best")
    whole_best=$(window_min "$whole" "$whole_best")
  done
  unmount_share
  printf '  %s: brenvik-find %s s; window: first hit row %s s (target <= 1), whole %s s, ratio %s\n' \
    "$label" "$find_best" "$first_best" "$whole_best" \
    "$(awk -v x="$whole_best" -v y="$find_best" 'BEGIN { printf "%.2f", x / y }')"
}
echo
echo "Main window on a share, freshly mounted each round, '*.*', best of $SHARE_ROUNDS" \
  "(load $(cut -d' ' -f1-3 /proc/loadavg))"
window_on_share "$SLOW_DELAY_US" "$SHARE11" "20 ms, 1,000 images in 11 folders (ratio target <= 1.2)"
window_on_share 5000 "$ALL" "5 ms, $COUNT images"
echo "  (load $(cut -d' ' -f1-3 /proc/loadavg))"
