#!/usr/bin/env bash
# Makes the Debian package build/package/brenvik_VERSION_ARCH.deb from the
# build in build/: the programs, their manual pages, the help documents, the
# icon, the desktop entry, the file types and the AppStream metadata with
# pictures of the windows taken on Qt's offscreen platform.
# Install it with: sudo apt-get install ./build/package/brenvik_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cmake --build build -j2 --target brenvik_screenshots
rm -rf build/package
(cd build && cpack -G DEB >/dev/null)
ls build/package/*.deb
