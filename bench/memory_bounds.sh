#!/usr/bin/env bash
# Peak resident memory of brenvik-find on folders made to take memory:
#   8, 32 and 128 gzip bombs   (a 1 MB gzip file that unpacks to 1 GiB of zeros)
#   64 gzip-compressed images of 16 MiB each
# Target: every peak under 400 MB (all readers together hold at most 256 MiB of
# image data). Run by bench/run_benchmark.sh, or alone:
#   bash bench/memory_bounds.sh [BUILD_FOLDER]
# (BUILD_FOLDER holds a release brenvik-find; default build-bench, built when
# missing). The folders are written once into $BENCH_DATA (default
# /tmp/brenvik-bench); each file of a folder is a hard link to one file.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
BUILD="${1:-build-bench}"
DATA="${BENCH_DATA:-/tmp/brenvik-bench}"
TARGET_KIB=390625  # 400 MB

if [ ! -x "$BUILD/brenvik-find" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRENVIK_GUI=OFF \
    -DBRENVIK_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target brenvik-find >/dev/null
fi
mkdir -p "$DATA"

# One bomb: 1 GiB of zeros behind an ATR header, as .atr.gz (about 1 MB).
BOMB="$DATA/bomb.atr.gz"
if [ ! -f "$BOMB.complete" ]; then
  { printf '\x96\x02\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    head -c $((1 << 30)) /dev/zero; } | gzip -6 >"$BOMB"
  touch "$BOMB.complete"
fi
# One 16 MiB image: an ATR of 65,536 sectors of 256 bytes (its header states
# 16 MiB of data), a boot sector and a few filled sectors, the rest zeros.
IMAGE="$DATA/image16.atr.gz"
if [ ! -f "$IMAGE.complete" ]; then
  { printf '\x96\x02\x00\x00\x00\x01\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    head -c 65536 /dev/urandom | tr '\000' '\001'
    head -c $(((16 << 20) - 65536)) /dev/zero; } | gzip -6 >"$IMAGE"
  touch "$IMAGE.complete"
fi

linked_set() {  # FOLDER COUNT FILE NAME-PREFIX: COUNT hard links to FILE
  if [ ! -f "$1.complete" ]; then
    rm -rf "$1"
    mkdir -p "$1"
    local i
    for i in $(seq "$2"); do ln "$3" "$1/$4$i.atr.gz" 2>/dev/null || cp "$3" "$1/$4$i.atr.gz"; done
    touch "$1.complete"
  fi
}

row() { printf '%-52s %12s %s\n' "$1" "$2" "${3:-}"; }
measure() {  # LABEL FOLDER
  local peak seconds start
  start=$EPOCHREALTIME
  peak=$(/usr/bin/time -f '%M' "$BUILD/brenvik-find" --no-index "$2" '*.*' 2>&1 >/dev/null | tail -1)
  seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  row "$1" "$peak KiB" "$(awk -v p="$peak" -v t="$TARGET_KIB" \
    'BEGIN { print (p < t ? "target < 400 MB: met" : "target < 400 MB: MISSED") }') ($seconds s)"
}

for count in 8 32 128; do linked_set "$DATA/bombs-$count" "$count" "$BOMB" bomb; done
linked_set "$DATA/images16-64" 64 "$IMAGE" image

echo
echo "Memory bounds: peak resident memory of brenvik-find '*.*' ($(nproc) cores," \
  "load $(cut -d' ' -f1-3 /proc/loadavg))"
row "figure" "value"
row "------" "-----"
for count in 8 32 128; do
  measure "peak memory, $count gzip bombs (1 MB -> 1 GiB each)" "$DATA/bombs-$count"
done
measure "peak memory, 64 gzip-compressed 16 MiB images" "$DATA/images16-64"
