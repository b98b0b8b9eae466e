#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test without a display:
# once in the normal build, then the Debian package's checks, the core tests
# once more under AddressSanitizer
# and UndefinedBehaviorSanitizer, and the tests of the reader threads under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
# The tests' searches keep their collection index away from the user's own.
XDG_CACHE_HOME="$(mktemp -d)"
export XDG_CACHE_HOME
trap 'rm -rf "$XDG_CACHE_HOME"' EXIT

bash scripts/build.sh
(cd build && ctest --output-on-failure -j2 --timeout 300)

# The Debian package, unpacked into a scratch root and checked as installed.
bash scripts/package.sh
bash tests/package/check_installed_package.sh build/package/brenvik_*.deb build/probe_plugins

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRENVIK_SANITIZE=ON \
  -DBRENVIK_GUI=OFF -DBRENVIK_BENCH=OFF >/dev/null
cmake --build build-sanitize -j2
(cd build-sanitize && ctest --output-on-failure -j2 --timeout 300)

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENVIK_TSAN=ON \
  -DBRENVIK_GUI=OFF -DBRENVIK_BENCH=OFF >/dev/null
cmake --build build-tsan -j2 --target brenvik_core_tests
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/../tests/tsan_suppressions.txt" \
  ctest --output-on-failure -j2 --timeout 300 -R "ReaderPool|ArchiveReaderParallel|ParallelSearch|SearchRunTest|SearchProgressRecorder|MemoryBudget|MemoryBoundedSearch|ScanFailure|ScanReadAhead|FolderScan|IndexStoreTest.ALargeIndexReadOnSeveralThreads|IndexStoreTest.LookupsOnManyThreads|IndexStoreTest.TheReplayDecodes")
