#!/usr/bin/env bash
# Builds with sanitizers, in a build tree of its own, and runs tests there.
#   scripts/sanitize.sh SANITIZERS TARGET [GTEST_FILTER]   one test program
#   scripts/sanitize.sh SANITIZERS all                      every test, through ctest
# e.g. scripts/sanitize.sh thread zorvane_views_tests 'BrowseStress.*'
#      scripts/sanitize.sh address,undefined all
# Any sanitizer report fails the run. Reports that come from the system's own libraries (GLib,
# fontconfig, WebKit) are suppressed in tests/sanitizers/, each with the reason.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitizers=${1:?sanitizers, e.g. thread or address,undefined}
target=${2:?a test program target, or all}
filter=${3:-*}
build="$root/build-sanitize-${sanitizers//,/-}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVANE_SANITIZE="$sanitizers" >/dev/null
supp="$root/tests/sanitizers"
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$supp/thread.supp ${TSAN_OPTIONS:-}"
# Whole stacks for leaks, so that the suppressions can tell the libraries' own caches from ours.
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 fast_unwind_on_malloc=0 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$supp/leak.supp print_suppressions=0 ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$supp/undefined.supp ${UBSAN_OPTIONS:-}"
if [[ $target == all ]]; then
  cmake --build "$build" -j"$(nproc)"
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
else
  cmake --build "$build" --target "$target" -j"$(nproc)"
  "$build/tests/$target" --gtest_filter="$filter"
fi
