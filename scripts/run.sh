#!/usr/bin/env bash
# Installs what is missing, builds, starts the local catalogue service when nothing listens on its
# port yet, and opens Zorvane. A service started here stops again when the window closes (or when
# this script is interrupted or told to stop); a service that was already running is left alone.
#
# ZORVANE_BUILD_DIR=DIR opens the build in DIR as it is, instead of building build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -n ${ZORVANE_BUILD_DIR:-} ]]; then
  build=$ZORVANE_BUILD_DIR
else
  "$root/scripts/build.sh"
  build=$root/build
fi

listening() { (exec 3<>/dev/tcp/127.0.0.1/8470) 2>/dev/null; }

service=
zorvane=
stop_service() {
  [[ -n $service ]] || return 0
  kill -TERM "$service" 2>/dev/null || true
  wait "$service" 2>/dev/null || true
  service=
}
trap stop_service EXIT
# Interrupted or told to stop: close the window; the wait below then ends and the service stops.
stop_zorvane() {
  if [[ -n $zorvane ]]; then
    kill -TERM "$zorvane" 2>/dev/null || true
  else
    exit 143
  fi
}
trap stop_zorvane INT TERM HUP

if ! listening; then
  "$build/tools/catalogue_service/zorvane-catalogue" >/dev/null 2>&1 &
  service=$!
  for _ in $(seq 50); do
    listening && break
    sleep 0.1
  done
fi

# In the background, so that a signal to this script is handled at once rather than after the
# window has closed.
"$build/zorvane" &
zorvane=$!
status=0
while :; do
  wait "$zorvane" && status=0 || status=$?
  # A signal ends the wait early, while Zorvane still runs (or is not yet reaped): wait again.
  kill -0 "$zorvane" 2>/dev/null || break
done
zorvane=
exit "$status"
