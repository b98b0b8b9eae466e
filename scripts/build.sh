#!/usr/bin/env bash
# Configures and builds Brenvik into build/ (programs, tests, help documents).
set -euo pipefail
cd "$(dirname "$0")/.."
# The benchmark programs are left out: bench/*.sh build their own.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRENVIK_BENCH=OFF >/dev/null
cmake --build build -j2
