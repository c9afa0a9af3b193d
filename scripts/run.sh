#!/usr/bin/env bash
# Installs what is missing, builds, starts the local catalogue service when nothing listens on its
# port yet, and opens Zorvane.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
if ! (exec 3<>/dev/tcp/127.0.0.1/8470) 2>/dev/null; then
  "$root/build/tools/catalogue_service/zorvane-catalogue" >/dev/null 2>&1 &
  for _ in $(seq 50); do
    (exec 3<>/dev/tcp/127.0.0.1/8470) 2>/dev/null && break
    sleep 0.1
  done
fi
exec "$root/build/zorvane"
