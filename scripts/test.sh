#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (the window tests under their own Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"
