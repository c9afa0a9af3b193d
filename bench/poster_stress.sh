#!/usr/bin/env bash
# The browse page's poster workers against hostile poster hosts (bench/poster_stress_bench.cpp), in
# a network namespace of its own: paging 40 times while every poster hangs, then 30 posters broken
# off at their 16 MiB cap. Prints the bench's lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [[ ${ZORVANE_PRIVATE_NET:-} != "$(readlink /proc/self/ns/net)" ]]; then
  exec bash "$root/tests/support/in_private_net.sh" bash "$0" "$build"
fi
service=
stop_service() { [[ -z $service ]] || { kill "$service" 2>/dev/null; wait "$service" 2>/dev/null; } || true; service=; }
trap stop_service EXIT
for run in "paging stall" "huge huge"; do
  set -- $run
  "$build/tools/catalogue_service/zorvane-catalogue" --fault "$2:^/poster/" >/dev/null 2>&1 &
  service=$!
  for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/8470) 2>/dev/null && break
    sleep 0.05
  done
  "$build/bench/zorvane_poster_stress_bench" "$1"
  stop_service
done
