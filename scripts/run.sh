#!/usr/bin/env bash
# Installs what is missing, builds, and opens Zorvane through scripts/zorvane-launch, which starts
# the local catalogue service when nothing listens on its port yet and stops it again when the window
# closes (or when this script is interrupted or told to stop); a service that was already running is
# left alone.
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

ZORVANE_PROGRAM=$build/zorvane \
  ZORVANE_CATALOGUE_PROGRAM=$build/tools/catalogue_service/zorvane-catalogue \
  exec "$root/scripts/zorvane-launch"
