#!/usr/bin/env bash
# Builds every fuzz target (fuzz/build.sh) and runs each for SECONDS_EACH seconds, starting from a
# fresh copy of its seed corpus in fuzz/corpus/<target>/ (the committed seeds are only read).
# Fails when any target crashes, breaks one of its checked promises, leaks, runs out of memory or
# hangs; the input that did it is kept in BUILD_DIR/fuzz/artifacts/ and its name printed.
#
# Usage: fuzz/run_all.sh BUILD_DIR SECONDS_EACH [TARGET...]
#   BUILD_DIR     a configured CMake build (its generated endpoints header is used)
#   SECONDS_EACH  how long each target runs, e.g. 20 in CI, 300 by hand
#   TARGET        only these targets (default: all), e.g. picture_gif_fuzz
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2

mapfile -t all < <("$root/fuzz/build.sh" "$build")
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

out="$build/fuzz"
artifacts="$out/artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d "$out/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=()
printf '%-20s %12s %10s %8s  %s\n' target executions exec/s corpus result
for target in "${targets[@]}"; do
  if [ ! -x "$out/$target" ]; then
    echo "fuzz/run_all.sh: no target $target" >&2
    exit 2
  fi
  # A few bytes of GIF or run-length BMP may claim a picture of 200 MB, which takes seconds to
  # fill under AddressSanitizer on a busy machine: an input counts as hanging after 60 s.
  options=(-max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$artifacts/$target-")
  case $target in
    list_page_fuzz | detail_page_fuzz | search_page_fuzz | suggestions_fuzz)
      options+=(-dict="$root/fuzz/catalogue.dict" -max_len=8192) ;;
    picture_*)
      options+=(-dict="$root/fuzz/picture.dict" -max_len=20000) ;;
    *)
      options+=(-max_len=4096) ;;
  esac
  # New inputs go to the first folder, a copy; the seeds are read from the second.
  mkdir -p "$work/$target"
  log="$out/$target.log"
  status=0
  "$out/$target" "${options[@]}" "$work/$target" "$root/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  corpus=$(echo "$done_line" | sed -n 's/.*corp: \([0-9]*\/[0-9A-Za-z]*\).*/\1/p')
  if [ $status -eq 0 ]; then
    result=ok
  else
    result="FAILED (exit $status, log $log)"
    failed+=("$target")
    grep -E 'broken promise|ERROR: |SUMMARY|Test unit written' "$log" | head -5 | sed 's/^/    /' >&2 || true
  fi
  printf '%-20s %12s %10s %8s  %s\n' "$target" "${executions:-?}" "${speed:-?}" "${corpus:-?}" "$result"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz/run_all.sh: failed: ${failed[*]}" >&2
  exit 1
fi
