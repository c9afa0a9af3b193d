#!/usr/bin/env bash
# Builds one test program with sanitizers, in a build tree of its own, and runs it.
#   scripts/sanitize.sh SANITIZERS TARGET [GTEST_FILTER]
# e.g. scripts/sanitize.sh thread zorvane_views_tests 'BrowseStress.*'
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitizers=${1:?sanitizers, e.g. thread or address,undefined}
target=${2:?test program target}
filter=${3:-*}
build="$root/build-sanitize-${sanitizers//,/-}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVANE_SANITIZE="$sanitizers" >/dev/null
cmake --build "$build" --target "$target" -j"$(nproc)"
# Any report fails the run.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"
export ASAN_OPTIONS="halt_on_error=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
"$build/tests/$target" --gtest_filter="$filter"
