#!/usr/bin/env bash
# The real program under its own X server: the window appears borderless at 1359 x 685, centred,
# and the program ends with exit code 0 once the window is closed with the Esc key and the exit
# question is answered with OK.
set -euo pipefail
build=${1:?build directory}
here=$(cd "$(dirname "$0")" && pwd)
# The program's endpoints are 127.0.0.1:8470: it runs on a network of its own, and so does its X
# server (X clients find the server on an abstract socket, which belongs to a network namespace).
[[ ${ZORVANE_PRIVATE_NET:-} == "$(readlink /proc/self/ns/net)" ]] ||
  exec "$here/../support/in_private_net.sh" bash "$0" "$@"
[[ -n ${ZORVANE_XVFB_DISPLAY:-} ]] || exec "$here/../support/with_xvfb.sh" bash "$0" "$@"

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

# Esc asks the exit question, a second window with the program's caption: Esc there (Cancel) keeps
# the program running, Enter (OK) ends it. No window manager runs here: each window is given the
# keyboard focus directly before a key is typed.
question() { xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | grep -vx "$window" | head -n 1 || true; }
ask() {
  xdotool windowfocus --sync "$window"
  xdotool key Escape
  asked=""
  for _ in $(seq 100); do
    asked=$(question)
    [[ -n $asked ]] && return 0
    kill -0 $pid 2>/dev/null || { echo "zorvane ended on Esc without asking"; exit 1; }
    sleep 0.1
  done
  echo "no exit question after Esc"
  exit 1
}

ask
xdotool windowfocus --sync "$asked"
xdotool key Escape
for _ in $(seq 50); do
  [[ -z $(question) ]] && break
  sleep 0.1
done
[[ -z $(question) ]] || { echo "the exit question stays after Esc"; exit 1; }
sleep 0.5
kill -0 $pid 2>/dev/null || { echo "zorvane ended although the exit question was cancelled"; exit 1; }
xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | grep -x "$window" >/dev/null ||
  { echo "the window is gone although the exit question was cancelled"; exit 1; }

ask
xdotool windowfocus --sync "$asked"
xdotool key Return
for _ in $(seq 100); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
if kill -0 $pid 2>/dev/null; then
  echo "zorvane still runs after OK to the exit question"
  exit 1
fi
trap - EXIT
set +e
wait $pid
code=$?
set -e
echo "exit code $code"
[[ $code == 0 ]]
