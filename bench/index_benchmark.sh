#!/usr/bin/env bash
# Times brenvik-find with the collection index on a collection of COUNT images
# (default 10,000; bench/make_collection writes it, as run_benchmark.sh does):
#   first search      building the index (digests included) against a search
#                     without the index (--no-index);
#   repeat search     nothing changed, against a stat of every image file
#                     (bench/stat_floor, one at a time and 16 at a time, and
#                     find -printf);
#   --cached          the index's answer for an exact name, a literal prefix
#                     and *.COM;
#   default search    ZAXXON.COM, *.COM and *.* with the index against --no-index;
#   index size        bytes of the database per directory entry;
#   slow share        SHARE_COUNT images (default 1,000) mounted through
#                     ../shared/tools/delayfs with 1 ms a request: repeat
#                     search against 16 stats at a time (skipped when FUSE is
#                     not usable).
# The machine may be shared: every timing is printed with the 1-minute load
# average taken just before it, and the table gives the best of RUNS rounds
# (default 3) with its load average. Figures for fewer than 100,000 images
# are also given scaled to 100,000 (times linear in the count). It is not
# part of the tests.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
COUNT="${1:-10000}"
SHARE_COUNT="${SHARE_COUNT:-1000}"
RUNS="${RUNS:-3}"
DELAY_US=1000
BUILD=build-bench
DATA="${BENCH_DATA:-/tmp/brenvik-bench}"
DELAYFS_SOURCE="${DELAYFS_SOURCE:-../shared/tools/delayfs.c}"
MOUNT="$DATA/index-share-mount"
CACHE="$DATA/index-cache"

# The slow share needs FUSE 3, as in run_benchmark.sh.
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for package in fuse3 libfuse3-dev pkg-config; do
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
cmake --build "$BUILD" -j2 --target brenvik-find brenvik-catalog make_collection read_once \
  stat_floor >/dev/null

make_set() {  # FOLDER COUNT: a collection, written once
  if [ ! -f "$1.complete" ]; then
    rm -rf "$1"
    mkdir -p "$1"
    "$BUILD/make_collection" "$1" "$2"
    touch "$1.complete"
  fi
}
ALL="$DATA/all-$COUNT"
make_set "$ALL" "$COUNT"

declare -A BEST
declare -A LOAD
load_now() { cut -d' ' -f1 /proc/loadavg; }
elapsed_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'; }
smaller() { awk -v x="$1" -v y="$2" 'BEGIN { exit !(x < y) }'; }
ratio() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.2f", x / y }'; }
scaled() { awk -v x="$1" -v n="$COUNT" 'BEGIN { printf "%.3f", x * 100000 / n }'; }

# Runs a command once (output dropped) and keeps the best wall time under KEY,
# with the load average taken before it.
time_once() {
  local key=$1
  shift
  local load start seconds
  load=$(load_now)
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  seconds=$(elapsed_since "$start")
  printf '  %-28s %8s s   load %s\n' "$key" "$seconds" "$load"
  if [ -z "${BEST[$key]:-}" ] || smaller "$seconds" "${BEST[$key]}"; then
    BEST[$key]=$seconds
    LOAD[$key]=$load
  fi
}

find_in() { XDG_CACHE_HOME="$CACHE" "$BUILD/brenvik-find" "$@"; }

echo "collection: $ALL ($(du -sh "$ALL" | cut -f1))"
"$BUILD/read_once" "$ALL" 16 >/dev/null  # warm cache
rm -rf "$CACHE"
find_in "$ALL" NOSUCH.XYZ >/dev/null
# Names to look up: one that is there, and its first two letters as a prefix.
EXACT=$(find_in --cached "$ALL" 'A*.*' | sed -n 's/^.*[:>] \([^ ]*\)$/\1/p' | awk 'NR == 1')
PREFIX="${EXACT:0:2}*.*"
echo "exact name $EXACT, prefix $PREFIX"

for round in $(seq "$RUNS"); do
  echo "round $round"
  time_once plain find_in --no-index "$ALL" NOSUCH.XYZ
  rm -rf "$CACHE"
  time_once first find_in "$ALL" NOSUCH.XYZ
  time_once repeat find_in "$ALL" NOSUCH.XYZ
  time_once stat1 "$BUILD/stat_floor" "$ALL" 1
  time_once stat16 "$BUILD/stat_floor" "$ALL" 16
  time_once cached.exact find_in --cached "$ALL" "$EXACT"
  time_once cached.prefix find_in --cached "$ALL" "$PREFIX"
  time_once cached.com find_in --cached "$ALL" '*.COM'
  time_once findstat find "$ALL" -printf '%s %T@ %C@ %i\n'
  # The default search of texts with hits, with the index kept and without it.
  for text in ZAXXON.COM '*.COM' '*.*'; do
    time_once "plain.$text" find_in --no-index "$ALL" "$text"
    time_once "default.$text" find_in "$ALL" "$text"
  done
done

DATABASE="$CACHE/brenvik/index.sqlite"
INDEX_BYTES=$(stat -c %s "$DATABASE")
ENTRIES=$(( $(XDG_CACHE_HOME="$CACHE" "$BUILD/brenvik-catalog" "$ALL" 2>/dev/null | wc -l) - 1 ))
HITS_EXACT=$(find_in --cached "$ALL" "$EXACT" | sed -n '3s/[^0-9]//gp')
HITS_PREFIX=$(find_in --cached "$ALL" "$PREFIX" | sed -n '3s/[^0-9]//gp')
HITS_COM=$(find_in --cached "$ALL" '*.COM' | sed -n '3s/[^0-9]//gp')

# The slow share: a repeat search against parallel stats over 1 ms requests.
SHARE_NOTE=""
SHARE="$DATA/all-$SHARE_COUNT"
if pkg-config --exists fuse3 2>/dev/null && [ -f "$DELAYFS_SOURCE" ]; then
  make_set "$SHARE" "$SHARE_COUNT"
  # shellcheck disable=SC2046
  gcc -O2 -Wall -o "$BUILD/delayfs" "$DELAYFS_SOURCE" $(pkg-config --cflags --libs fuse3)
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
  mkdir -p "$MOUNT"
  unmount_share
  "$BUILD/delayfs" "$SHARE" "$MOUNT" "$DELAY_US" -f 2>/dev/null &
  DELAYFS_PID=$!
  for _ in $(seq 50); do
    mountpoint -q "$MOUNT" && break
    sleep 0.1
  done
  if mountpoint -q "$MOUNT"; then
    echo "slow share"
    find_in "$MOUNT" NOSUCH.XYZ >/dev/null  # the index of the share's images
    for round in $(seq "$RUNS"); do
      # The kernel keeps a file's attributes for about a second.
      sleep 1.2
      time_once share.repeat find_in "$MOUNT" NOSUCH.XYZ
      sleep 1.2
      time_once share.stat16 "$BUILD/stat_floor" "$MOUNT" 16
      sleep 1.2
      time_once share.plain find_in --no-index "$MOUNT" NOSUCH.XYZ
    done
  else
    SHARE_NOTE="skipped: the FUSE mount did not come up"
  fi
  unmount_share
else
  SHARE_NOTE="skipped: FUSE 3 or the delayfs source is missing (run_benchmark.sh installs them)"
fi

row() { printf '%-50s %10s  %s\n' "$1" "$2" "${3:-}"; }
timed_row() {  # LABEL KEY
  local extra="load ${LOAD[$2]}"
  if [ "$COUNT" -lt 100000 ]; then extra="$extra; $(scaled "${BEST[$2]}") s for 100,000"; fi
  row "$1" "${BEST[$2]} s" "$extra"
}
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "MISSED") }'; }

echo
echo "Brenvik index benchmark: $COUNT images, $ENTRIES entries, best of $RUNS, $(nproc) cores," \
  "warm cache"
if [ "$COUNT" -lt 100000 ]; then
  echo "(times scaled to 100,000 images are linear estimates, not measurements)"
fi
timed_row "search without the index (--no-index)" plain
timed_row "first search, building the index" first
row "  first / without" "$(ratio "${BEST[first]}" "${BEST[plain]}")" \
  "target <= 1.3: $(verdict "$(ratio "${BEST[first]}" "${BEST[plain]}")" 1.3)"
timed_row "repeat search, nothing changed" repeat
timed_row "stat of every image, 1 at a time" stat1
timed_row "stat of every image, 16 at a time" stat16
row "  repeat / stat (1 at a time)" "$(ratio "${BEST[repeat]}" "${BEST[stat1]}")" \
  "target <= 1.2: $(verdict "$(ratio "${BEST[repeat]}" "${BEST[stat1]}")" 1.2)"
row "  repeat / without" "$(ratio "${BEST[repeat]}" "${BEST[plain]}")"
timed_row "find -printf of every image" findstat
row "  repeat / find -printf" "$(ratio "${BEST[repeat]}" "${BEST[findstat]}")" \
  "target <= 1.2: $(verdict "$(ratio "${BEST[repeat]}" "${BEST[findstat]}")" 1.2)"
for text in ZAXXON.COM '*.COM' '*.*'; do
  timed_row "default $text, without the index" "plain.$text"
  timed_row "default $text, with the index" "default.$text"
  row "  with / without" "$(ratio "${BEST[default.$text]}" "${BEST[plain.$text]}")" \
    "target <= 1.05: $(verdict "$(ratio "${BEST[default.$text]}" "${BEST[plain.$text]}")" 1.05)"
done
row "  --cached *.COM / without" "$(ratio "${BEST[cached.com]}" "${BEST[plain.*.COM]}")" \
  "target <= 0.5: $(verdict "$(ratio "${BEST[cached.com]}" "${BEST[plain.*.COM]}")" 0.5)"
timed_row "--cached, exact name $EXACT ($HITS_EXACT hits)" cached.exact
timed_row "--cached, prefix $PREFIX ($HITS_PREFIX hits)" cached.prefix
timed_row "--cached, *.COM ($HITS_COM hits)" cached.com
row "index size" "$INDEX_BYTES B" "$(awk -v b="$INDEX_BYTES" -v e="$ENTRIES" \
  'BEGIN { printf "%.1f bytes per entry (target <= 40)", b / e }')"
if [ -n "${BEST[share.repeat]:-}" ]; then
  row "share ($SHARE_COUNT images, ${DELAY_US} us a request): repeat" "${BEST[share.repeat]} s" \
    "load ${LOAD[share.repeat]}"
  row "share: stat of every image, 16 at a time" "${BEST[share.stat16]} s" \
    "load ${LOAD[share.stat16]}"
  row "share: search without the index" "${BEST[share.plain]} s" "load ${LOAD[share.plain]}"
  row "  share: repeat / parallel stat" "$(ratio "${BEST[share.repeat]}" "${BEST[share.stat16]}")" \
    "target <= 1.2: $(verdict "$(ratio "${BEST[share.repeat]}" "${BEST[share.stat16]}")" 1.2)"
else
  row "slow share" "-" "$SHARE_NOTE"
fi
