#!/usr/bin/env bash
# Installs what is needed, builds, and starts Brenvik from its build folder,
# where the help documents lie and the settings file brenvik.cfg is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd build
if [ -x ./brenvik ]; then
  exec ./brenvik
fi
exec ./brenvik-find --help
