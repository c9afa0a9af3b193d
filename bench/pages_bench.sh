#!/usr/bin/env bash
# Runs the pages benchmark against the demo catalogue service answering after 100 ms, in a network
# namespace of its own so that it has 127.0.0.1:8470 to itself.
#   bench/pages_bench.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
[[ ${ZORVANE_PRIVATE_NET:-} == "$(readlink /proc/self/ns/net)" ]] ||
  exec "$(dirname "$0")/../tests/support/in_private_net.sh" bash "$0" "$build"
"$build/tools/catalogue_service/zorvane-catalogue" --delay-ms 100 >/dev/null 2>&1 &
service=$!
trap 'kill $service 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  (exec 3<>/dev/tcp/127.0.0.1/8470) 2>/dev/null && break
  sleep 0.05
done
"$build/bench/zorvane_pages_bench"
