#!/usr/bin/env bash
# The window starts at its size (1359 x 685 logical pixels) and centred on large screens under a
# window manager (openbox): 20 starts over a 2560 x 1440 and a 3200 x 2000 screen, 4 of them with
# GDK_SCALE=2 (a 2718 x 1370 window then). Each start waits until the window is mapped and its
# geometry has held still, reads the client area's geometry with xwininfo and ends zorvane.
#   screen_sizes.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
[[ ${ZORVANE_PRIVATE_NET:-} == "$(readlink /proc/self/ns/net)" ]] ||
  exec "$here/../support/in_private_net.sh" bash "$0" "$@"

width=1359 height=685

# --- one screen: screen_sizes.sh BUILD_DIR STARTS SCALED_STARTS, under its own X server -----------
if (($# == 3)); then
  starts=$2 scaled=$3
  source "$here/../support/e2e.sh" screens none "$@"
  start_openbox
  read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ {split($2, size, "x"); print size[1], size[2]}')
  # The client area's geometry on the screen, in device pixels: WIDTHxHEIGHT+X+Y.
  geometry() {
    xwininfo -id "$window" 2>/dev/null | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
      /^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {if (w != "") print w "x" h "+" x "+" y}'
  }
  off_by() { local d=$(($1 - $2)); echo $((d < 0 ? -d : d)); }
  wrong=0
  for i in $(seq "$starts"); do
    scale=$((i > starts - scaled ? 2 : 1))
    GDK_SCALE=$scale "$build/zorvane" >"$work/zorvane$i.out" 2>&1 &
    zorvane=$!
    pids+=($zorvane)
    window=""
    wait_for 'window=$(xdotool search --onlyvisible --name "^Zorvane$" 2>/dev/null | head -n 1); [[ -n $window ]]' \
      200 || fail "start $i: no Zorvane window appeared"
    # Settled: the same geometry read eight times over 0.8 s (at most 6 s).
    seen="" same=0 history=""
    for _ in $(seq 60); do
      now=$(geometry)
      if [[ $now == "$seen" ]]; then
        same=$((same + 1))
        ((same < 8)) || break
      else
        seen=$now same=0 history="$history $now"
      fi
      sleep 0.1
    done
    IFS='x+' read -r w h x y <<<"$seen"
    want_w=$((width * scale)) want_h=$((height * scale))
    want_x=$(((screen_w - want_w) / 2)) want_y=$(((screen_h - want_h) / 2))
    verdict=ok
    if [[ $w != "$want_w" || $h != "$want_h" ]] ||
      (($(off_by "$x" "$want_x") > 1 || $(off_by "$y" "$want_y") > 1)); then
      verdict="WRONG: expected ${want_w}x$want_h+$want_x+$want_y"
      wrong=$((wrong + 1))
      import -window root "$work/start$i.png" 2>/dev/null || true
      keep_work=1
    fi
    kill "$zorvane" 2>/dev/null || true
    wait "$zorvane" 2>/dev/null || true
    echo "${screen_w}x$screen_h GDK_SCALE=$scale start $i:$history $verdict"
  done
  ((wrong == 0)) || { echo "$wrong of $starts starts wrong on ${screen_w}x$screen_h; kept in $work"; exit 1; }
  exit 0
fi

# --- every screen: one X server each, one catalogue service for all --------------------------------
source "$here/../support/e2e.sh" screens none "$@"
start_service
status=0
for run in 2560x1440:8:0 3200x2000:12:4; do # SCREEN:STARTS:STARTS WITH GDK_SCALE=2
  IFS=: read -r screen starts scaled <<<"$run"
  ZORVANE_XVFB_SCREEN=$screen "$here/../support/with_xvfb.sh" bash "$0" "$build" "$starts" "$scaled" || status=1
done
((status == 0)) && echo "every window started at its size, centred"
exit $status
