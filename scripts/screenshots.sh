#!/usr/bin/env bash
# Makes the README's screenshots again: Zorvane under its own X server with a window manager,
# against the demo catalogue service, in a network namespace of its own. Writes
# docs/screenshots/{browse,player,search,compact}.png.
#   scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
support=$root/tests/support
[[ ${ZORVANE_PRIVATE_NET:-} == "$(readlink /proc/self/ns/net)" ]] || exec "$support/in_private_net.sh" bash "$0" "$build"
[[ -n ${ZORVANE_XVFB_DISPLAY:-} ]] || exec "$support/with_xvfb.sh" bash "$0" "$build"

out=$root/docs/screenshots
mkdir -p "$out"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT

"$build/tools/catalogue_service/zorvane-catalogue" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/8470) 2>/dev/null && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
"$build/zorvane" >/dev/null 2>&1 &
pids+=($!)
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | head -n 1 || true)
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "no Zorvane window appeared" >&2; exit 1; }

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
# The window's part of the screen, frame included when there is one.
shoot() {
  local info x y w h
  sleep "${2:-2}"
  local left=0 right=0 top=0 bottom=0 extents
  info=$(xwininfo -id "$window")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  h=$(awk '/^ *Height:/ {print $2}' <<<"$info")
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' | tr -d ' ' || true)
  [[ -n $extents ]] && IFS=, read -r left right top bottom <<<"$extents"
  x=$((x - left)) y=$((y - top)) w=$((w + left + right)) h=$((h + top + bottom))
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$1.png"
  echo "$out/$1.png"
}

shoot browse 3
click 55 90    # 电视剧
sleep 2
click 167 159  # the first series
shoot player 4
click 1134 49  # the search box
# Typed as UTF-8 whatever the locale the tests run in.
LC_ALL=C.UTF-8 xdotool type --delay 150 '夜'
sleep 1
click 1312 50  # 搜索
shoot search 3
xdotool mousemove --window "$window" 10 400 click --repeat 2 --delay 80 1 # the compact player
shoot compact 3
