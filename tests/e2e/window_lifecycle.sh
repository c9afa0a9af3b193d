#!/usr/bin/env bash
# The real program under its own X server: the window appears borderless at 1359 x 685, centred,
# and the program ends with exit code 0 once the window is closed with the Esc key.
set -euo pipefail
build=${1:?build directory}
if [[ -z ${DISPLAY:-} ]]; then
  exec "$(dirname "$0")/../support/with_xvfb.sh" bash "$0" "$@"
fi

"$build/zorvane" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | head -n 1 || true)
  [[ -n $window ]] && break
  kill -0 $pid 2>/dev/null || { echo "zorvane ended before showing its window"; exit 1; }
  sleep 0.1
done
[[ -n $window ]] || { echo "no Zorvane window appeared"; exit 1; }

eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window at $X,$Y size ${WIDTH}x$HEIGHT"
[[ $WIDTH == 1359 && $HEIGHT == 685 ]] || { echo "expected 1359x685"; exit 1; }
[[ $X == $(((1600 - 1359) / 2)) && $Y == $(((900 - 685) / 2)) ]] || { echo "expected the window centred"; exit 1; }

# No window manager runs here: give the window the keyboard focus directly, then type Esc.
xdotool windowfocus --sync "$window"
xdotool key Escape
for _ in $(seq 100); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
if kill -0 $pid 2>/dev/null; then
  echo "zorvane still runs after Esc"
  exit 1
fi
trap - EXIT
set +e
wait $pid
code=$?
set -e
echo "exit code $code"
[[ $code == 0 ]]
