#!/usr/bin/env bash
# Quitting while every poster download hangs: the program never waits for its poster workers. The
# exit question's OK ends it within a second, with exit code 0.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/e2e.sh" quit x "$@"
posters() { grep -c '"path":"/poster/' "$log" 2>/dev/null || true; }

# Every poster answer sends half its bytes, then nothing for two minutes.
start_service --log "$log" --fault 'stall:^/poster/'
start_zorvane
for _ in $(seq 100); do (($(posters) >= 30)) && break; sleep 0.1; done
(($(posters) >= 30)) || fail "expected 30 poster requests, saw $(posters)"

# The exit area, then OK in the question (no window manager: focus it directly).
xdotool mousemove --window "$window" 1332 10 click 1
question=""
for _ in $(seq 50); do
  question=$(xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | grep -vx "$window" | head -n 1 || true)
  [[ -n $question ]] && break
  sleep 0.1
done
[[ -n $question ]] || fail "no exit question"
xdotool windowfocus --sync "$question"
start=$(date +%s%N)
xdotool key Return
for _ in $(seq 50); do
  kill -0 $zorvane 2>/dev/null || break
  sleep 0.02
done
kill -0 $zorvane 2>/dev/null && fail "zorvane still runs a second after OK, with 30 posters hanging"
elapsed=$((($(date +%s%N) - start) / 1000000))
set +e
wait $zorvane
code=$?
set -e
((code == 0)) || fail "exit code $code"
echo "ended ${elapsed} ms after OK with 30 poster downloads hanging, exit code 0"
