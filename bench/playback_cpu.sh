#!/usr/bin/env bash
# The CPU that playing the demo's sample video costs, in Zorvane's player page against a dedicated
# player playing the same file at the size of the page's web browser, one after the other in this
# one run, in a network namespace and under an X server of their own (with openbox):
#   bench/playback_cpu.sh [BUILD_DIR]      (zorvane, zorvane-catalogue and zorvane_frame_watch built)
#
# Zorvane opens the first film's player page, whose parse page plays /media/sample.webm muted and
# looping; once the service has been asked for the video and a few seconds more have passed, the
# CPU time (utime + stime) of zorvane and every process under it (the web engine's web, network and
# any other processes) is read over a fixed window, and the X server's over the same window. Then
# gst-play-1.0 plays the same video, measured the same way: the bytes fetched from the service,
# repeated 40 times into one file by ffmpeg without decoding (-stream_loop, -c copy), since
# gst-play-1.0 has no loop and its gapless playlist of the same file stalls at the first join
# (GStreamer 1.22). gst-play-1.0 takes no window size: its video sink is videoscale to the
# browser's 822 x 611 in front of ximagesink (the X sink its automatic choice takes under Xvfb,
# whose XVideo has no adaptor), so its window has that size. After each window, the frames drawn in
# the video's area a second are counted for 3 s from the X server's damage reports
# (zorvane_frame_watch), and ten screenshots of it back to back tell whether the picture moves (a
# frame changed between two shots): neither is running while the CPU is read.
#
# Prints on stdout one tab-separated line:
#   PLAYBACK <zorvane+web %core> <player %core> <X server % for zorvane> <X server % for player>
#            <frames a second, zorvane> <the player's> <shot pairs that changed, zorvane>
#            <the player's> <shot pairs>
# and a summary on stderr. bench/measure.sh turns it into a row of its table.
#
# For diagnosis only: PLAYBACK_SECONDS (the window, default 10), PLAYBACK_ENV (NAME=VALUE words put
# in zorvane's environment, for the web engine; Zorvane itself reads none) and PLAYBACK_KEEP=1
# (keep the work folder: the service's log, the programs' output).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [[ ${ZORVANE_PRIVATE_NET:-} != "$(readlink /proc/self/ns/net)" ]]; then
  exec bash "$root/tests/support/in_private_net.sh" bash "$root/tests/support/with_xvfb.sh" bash "$0" "$build"
fi
[[ -n ${ZORVANE_XVFB_DISPLAY:-} ]] || exec bash "$root/tests/support/with_xvfb.sh" bash "$0" "$build"
for program in tools/catalogue_service/zorvane-catalogue zorvane bench/zorvane_frame_watch; do
  [[ -x $build/$program ]] || { echo "missing $build/$program: build it first" >&2; exit 1; }
done
for tool in gst-play-1.0 ffmpeg openbox xdotool xwininfo import curl python3; do
  command -v "$tool" >/dev/null || { echo "'$tool' is missing: scripts/install-deps.sh installs it" >&2; exit 1; }
done
gst-inspect-1.0 ximagesink >/dev/null 2>&1 || { echo "ximagesink is missing (gstreamer1.0-x)" >&2; exit 1; }

seconds=${PLAYBACK_SECONDS:-10}
settle=4             # seconds from the video's request, or the player's window, to the CPU window
width=822 height=611 # the player page's web browser (app/form_table.cpp)
shots=10

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [[ -n ${PLAYBACK_KEEP:-} ]] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "playback_cpu: $*" >&2; exit 1; }
wait_for() { # CONDITION TENTHS
  for _ in $(seq "$2"); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

# The X server: with_xvfb.sh's Xvfb, whose pid its display's lock file holds.
xserver=$(tr -d ' \n' <"/tmp/.X${DISPLAY#:}-lock")
[[ $(cat "/proc/$xserver/comm" 2>/dev/null) == Xvfb ]] || fail "no Xvfb behind $DISPLAY"

# "pid ticks name" for PID and every process under it, one a line.
tree_ticks() {
  python3 - "$1" <<'EOF'
import os, sys
procs = {}
for entry in os.listdir("/proc"):
    if not entry.isdigit():
        continue
    try:
        stat = open(f"/proc/{entry}/stat").read()
    except OSError:
        continue
    name = stat[stat.index("(") + 1:stat.rindex(")")]
    fields = stat[stat.rindex(")") + 2:].split()
    procs[int(entry)] = (int(fields[1]), int(fields[11]) + int(fields[12]), name.replace(" ", "_"))
tree, todo = set(), [int(sys.argv[1])]
while todo:
    pid = todo.pop()
    if pid in procs and pid not in tree:
        tree.add(pid)
        todo += [p for p, (parent, _, _) in procs.items() if parent == pid]
for pid in sorted(tree):
    print(pid, procs[pid][1], procs[pid][2])
EOF
}

# Measures PID's tree and the X server over the window; sets CPU and XCPU (% of one core) and
# PARTS (each process's share). A process that starts within the window counts from its start; one
# that ends within it is lost (none does while a video plays).
measure() { # PID
  local before after t0 t1
  before=$(tree_ticks "$1")
  local x0 x1
  x0=$(tree_ticks "$xserver" | awk '{s += $2} END {print s}')
  t0=$(date +%s.%N)
  sleep "$seconds"
  after=$(tree_ticks "$1")
  x1=$(tree_ticks "$xserver" | awk '{s += $2} END {print s}')
  t1=$(date +%s.%N)
  read -r CPU PARTS < <(python3 - "$before" "$after" "$t0" "$t1" "$(getconf CLK_TCK)" <<'EOF'
import sys
before = {int(l.split()[0]): int(l.split()[1]) for l in sys.argv[1].splitlines()}
after = [l.split() for l in sys.argv[2].splitlines()]
elapsed, tick = float(sys.argv[4]) - float(sys.argv[3]), int(sys.argv[5])
share = lambda ticks: 100.0 * ticks / tick / elapsed
parts = [(name, share(int(ticks) - before.get(int(pid), 0))) for pid, ticks, name in after]
print(f"{sum(p for _, p in parts):.1f}", ",".join(f"{name}={p:.1f}" for name, p in parts))
EOF
  )
  XCPU=$(python3 -c "print(f'{100.0 * ($x1 - $x0) / $(getconf CLK_TCK) / ($t1 - $t0):.1f}')")
}

# Sets FPS and GAP (the longest, ms) to the frames drawn in the area X Y W H of WINDOW over 3 s.
frame_rate() { # WINDOW X Y W H
  read -r _ _ _ FPS GAP < <("$build/bench/zorvane_frame_watch" "$@" 3)
}

# Takes $shots screenshots of the screen area X Y W H back to back; sets CHANGED to how many of the
# consecutive pairs differ and SPAN to the seconds the shots took.
watch_area() { # X Y W H
  local t0 t1 i previous="" sum
  CHANGED=0
  t0=$(date +%s.%N)
  for ((i = 0; i < shots; i++)); do
    sum=$(import -window root -crop "${3}x${4}+${1}+${2}" +repage rgb:- | md5sum | cut -d' ' -f1)
    [[ -n $previous && $sum != "$previous" ]] && CHANGED=$((CHANGED + 1))
    previous=$sum
  done
  t1=$(date +%s.%N)
  SPAN=$(python3 -c "print(f'{$t1 - $t0:.1f}')")
}

# Where a window's client area is on the screen: sets X Y.
origin() { # WINDOW
  local info
  info=$(xwininfo -id "$1")
  X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
}

"$build/tools/catalogue_service/zorvane-catalogue" --log "$work/service.log" >"$work/service.out" 2>&1 &
pids+=($!)
wait_for "(exec 3<>/dev/tcp/127.0.0.1/8470) 2>/dev/null" 100 || fail "zorvane-catalogue did not start"
openbox >"$work/openbox.out" 2>&1 &
pids+=($!)
wait_for "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" 100 || fail "openbox did not start"
video_requests() { grep -c '"path":"/media/sample.webm"' "$work/service.log" 2>/dev/null || true; }

# --- Zorvane ----------------------------------------------------------------------------------------
read -ra extra <<<"${PLAYBACK_ENV:-}"
env ${extra[@]+"${extra[@]}"} "$build/zorvane" >"$work/zorvane.out" 2>&1 &
zorvane=$!
pids+=($zorvane)
window=
wait_for 'window=$(xdotool search --onlyvisible --name "^Zorvane$" 2>/dev/null | head -n 1); [[ -n $window ]]' 300 ||
  fail "no Zorvane window appeared"
wait_for "grep -q '/poster/' '$work/service.log' 2>/dev/null" 300 || fail "the browse page asked for no poster"
sleep 1
xdotool mousemove --window "$window" 165 160 click 1
wait_for '(($(video_requests) > 0))' 300 || fail "the player page never asked for the video"
sleep "$settle"
kill -0 "$zorvane" 2>/dev/null || fail "zorvane ended: $(tail -n 3 "$work/zorvane.out")"
measure "$zorvane"
zorvane_cpu=$CPU zorvane_x=$XCPU zorvane_parts=$PARTS
frame_rate "$window" 110 80 800 560
zorvane_fps=$FPS zorvane_gap=$GAP
origin "$window"
watch_area $((X + 110)) $((Y + 80)) 800 560
zorvane_changed=$CHANGED zorvane_span=$SPAN
kill "$zorvane"
wait "$zorvane" 2>/dev/null || true

# --- The dedicated player ---------------------------------------------------------------------------
curl -sf -o "$work/sample.webm" http://127.0.0.1:8470/media/sample.webm || fail "no sample video from the service"
ffmpeg -v error -stream_loop 39 -i "$work/sample.webm" -c copy "$work/looped.webm" || fail "ffmpeg could not loop the video"
gst-play-1.0 --no-interactive --quiet "$work/looped.webm" \
  --videosink "videoscale ! video/x-raw,width=$width,height=$height ! ximagesink" >"$work/player.out" 2>&1 &
player=$!
pids+=($player)
wait_for 'window=$(xdotool search --onlyvisible --name "gst-play-1\\.0$" 2>/dev/null | head -n 1); [[ -n $window ]]' 200 ||
  fail "no gst-play-1.0 window appeared: $(tail -n 3 "$work/player.out")"
sleep "$settle"
measure "$player"
player_cpu=$CPU player_x=$XCPU player_parts=$PARTS
frame_rate "$window" 0 0 "$width" "$height"
player_fps=$FPS player_gap=$GAP
origin "$window"
watch_area "$X" "$Y" "$width" "$height"
player_changed=$CHANGED player_span=$SPAN

printf 'PLAYBACK\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$zorvane_cpu" "$player_cpu" "$zorvane_x" "$player_x" \
  "$zorvane_fps" "$player_fps" "$zorvane_changed" "$player_changed" $((shots - 1))
cat >&2 <<EOF
playback over ${seconds} s, in % of one core:
  zorvane and its processes: $zorvane_cpu ($zorvane_parts); X server: $zorvane_x
  gst-play-1.0 at ${width}x${height}: $player_cpu ($player_parts); X server: $player_x
  frames a second in the video's area: $zorvane_fps (zorvane; longest gap $zorvane_gap ms), $player_fps (player; $player_gap ms)
  picture changed between $zorvane_changed (zorvane) and $player_changed (player) of $((shots - 1)) screenshot pairs (${zorvane_span} s, ${player_span} s)
EOF
