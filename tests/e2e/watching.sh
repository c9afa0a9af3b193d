#!/usr/bin/env bash
# Watching a video as a person does, on the real window (openbox on a private X server), with a
# stand-in session manager and screen saver on a session bus of the test's own and HOME an empty
# folder. The parse page, written here, holds its player in an iframe, as real ones do; it starts an
# unmuted clip by itself, reports the video's events to /webcloud/report (kept in the service's
# request log) and does what the test writes to its command file.
#  - The page's own start plays, with sound, without a click.
#  - While the video plays, Zorvane holds an idle inhibitor; pause (through the media keys' MPRIS
#    player), the end of the video, navigating away and closing the window each release it within 2 s.
#  - The media keys: PlayPause on the web engine's MPRIS player pauses and plays the video.
#  - Fullscreen: only the page fills the screen; Esc, the page's own exit button and
#    document.exitFullscreen() leave it and the window is back at its size and place, also from the
#    compact player. Esc in fullscreen never asks to quit; Esc outside fullscreen still does.
#  - Nothing kept: after the window is closed through the exit question, HOME holds no web-engine
#    data and nothing that names the title watched.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/e2e.sh" watching x "$@"
command -v ffmpeg >/dev/null || fail "ffmpeg is missing (scripts/install-deps.sh installs it)"

# --- the page and its clip ------------------------------------------------------------------------
parse=$work/parse
mkdir -p "$parse"
# Twenty seconds of a pattern that changes every frame, with a tone: VP8 and Vorbis. Its end is
# waited for, not sought; it is long enough that the steps before never see it loop, even on a
# loaded machine, where a loop's restart can stall the media pipeline.
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25:duration=20 \
  -f lavfi -i sine=frequency=440:duration=20 -c:v libvpx -deadline realtime -b:v 400k -c:a libvorbis \
  "$parse/clip.webm" || fail "ffmpeg could not make the clip"
cat >"$parse/index.html" <<'HTML'
<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;height:100%;background:#303030}iframe{border:0;width:100%;height:100%;display:block}
</style></head><body><iframe src="player.html" allow="fullscreen; autoplay" allowfullscreen></iframe></body></html>
HTML
# The stage is green around the video, so a screenshot tells the page from the window's form.
cat >"$parse/player.html" <<'HTML'
<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;height:100%}
#stage{position:fixed;left:0;top:0;right:0;bottom:0;background:#00c000}
video{width:100%;height:100%;object-fit:contain;display:block}
button{position:absolute;left:50%;top:50%;width:300px;height:160px;margin:-80px 0 0 -150px;font-size:30px}
#exit{display:none}#stage:fullscreen #full{display:none}#stage:fullscreen #exit{display:block}
</style></head><body><div id="stage"><video id="v" src="clip.webm" loop playsinline></video>
<button id="full">fullscreen</button><button id="exit">exit</button></div>
<script src="commands.js"></script><script>
var v = document.getElementById('v'), stage = document.getElementById('stage');
function report(event) {
  fetch('report?event=' + event + '&time=' + v.currentTime.toFixed(2) + '&muted=' + (v.muted ? 1 : 0) +
        '&fs=' + (document.fullscreenElement ? 1 : 0), {cache: 'no-store'});
}
['playing', 'pause', 'ended'].forEach(function (t) { v.addEventListener(t, function () { report(t); }); });
document.addEventListener('fullscreenchange', function () { report('fullscreenchange'); });
document.getElementById('full').onclick = function () { stage.requestFullscreen(); };
document.getElementById('exit').onclick = function () { document.exitFullscreen(); };
v.play().catch(function (e) { report('refused-' + e.name); });
onCommand({
  pause: function () { v.pause(); },
  play: function () { v.loop = true; v.play(); },
  end: function () { v.loop = false; v.play(); },
  leave: function () { document.exitFullscreen(); },
  away: function () { top.location.href = 'away.html'; }
});
</script></body></html>
HTML
cat >"$parse/away.html" <<'HTML'
<!doctype html><html><head><meta charset="utf-8"></head><body><p>nothing plays here</p>
<script src="commands.js"></script><script>
report = function (event) { fetch('report?event=' + event, {cache: 'no-store'}); };
report('away');
onCommand({back: function () { location.href = 'index.html'; }});
</script></body></html>
HTML
# The test writes "N VERB" to command.txt; each page runs a command once, when N is new to it. A
# page takes the number current when it loads as already done.
cat >"$parse/commands.js" <<'JS'
function onCommand(verbs) {
  var done = null;
  function poll() {
    fetch('command.txt', {cache: 'no-store'}).then(function (r) { return r.text(); }).then(function (text) {
      var parts = text.trim().split(' '), n = parseInt(parts[0], 10);
      if (done === null) done = n;
      else if (n > done) { done = n; if (verbs[parts[1]]) verbs[parts[1]](); }
    }).catch(function () {}).then(function () { setTimeout(poll, 150); });
  }
  poll();
}
JS
sequence=0
echo "0 none" >"$parse/command.txt"
command_page() { # VERB
  sequence=$((sequence + 1))
  echo "$sequence $1" >"$parse/command.txt.part" && mv "$parse/command.txt.part" "$parse/command.txt"
}

# --- the desktop: a session bus with a stand-in session manager and screen saver --------------------
dbus-daemon --session --nofork --address="unix:path=$work/bus" --print-address=3 3>"$work/address" \
  2>"$work/bus.log" &
pids+=($!)
wait_for '[[ -s $work/address ]]' 50 || fail "the test's session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/address")
export DBUS_SESSION_BUS_ADDRESS
export NO_AT_BRIDGE=1
desktop_log=$work/desktop.jsonl
/usr/bin/python3 "$here/../support/fake_desktop.py" "$desktop_log" 2>"$work/desktop.err" &
pids+=($!)
wait_for '(( $(grep -c "\"ready\"" "$desktop_log" 2>/dev/null || echo 0) == 2 ))' 100 ||
  fail "the stand-in session manager and screen saver did not start: $(cat "$work/desktop.err")"
# The inhibitors held now that keep the screen awake for Zorvane's playing.
ours() { /usr/bin/python3 "$here/../support/fake_desktop.py" "$desktop_log" --held | grep -c '正在播放' || true; }
others() { /usr/bin/python3 "$here/../support/fake_desktop.py" "$desktop_log" --held | grep -v '正在播放' || true; }
expect_held() { # WHAT
  wait_for '(( $(ours) == 2 ))' 20 || fail "$1: expected the session manager's and the screen saver's idle inhibitors, held: $(ours)"
}
expect_released() { # WHAT: within 2 s
  wait_for '(( $(ours) == 0 ))' 20 || fail "$1: the idle inhibitor is still held 2 s later: $(ours) held"
  local rest
  rest=$(others)
  [[ -z $rest ]] || echo "   (the web engine still holds its own: $rest)"
}
reports() { requests "^/webcloud/report\\?event=$1"; }
expect_report() { # EVENT COUNT-AT-LEAST WHAT: within 30 s (the clip's end comes within 20 s)
  wait_for "(( \$(reports '$1') >= $2 ))" 300 ||
    fail "$3: the page did not report $1 ($(grep -o 'report?[^"]*' "$log" | tail -n 5 | tr '\n' ' '))"
}

# --- Zorvane, with an empty HOME and no XDG folders ------------------------------------------------
home=$work/home
mkdir -p "$home"
start_service --log "$log" --parse-dir "$parse"
# Openbox keeps files of its own in its HOME; Zorvane's is the empty one.
mkdir -p "$work/wm-home"
HOME=$work/wm-home start_openbox
# An empty HOME and no XDG folders (empty ones count as none).
HOME=$home XDG_CACHE_HOME= XDG_CONFIG_HOME= XDG_DATA_HOME= XDG_STATE_HOME= XDG_RUNTIME_DIR= start_zorvane
# X Y WIDTH HEIGHT of the window's client area on the screen.
geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}
screen_size() { xdpyinfo | awk '/dimensions:/ {print $2}' | tr x ' '; }
read -r screen_w screen_h <<<"$(screen_size)"
# The colour of one pixel of the screen, as #RRGGBB.
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
green_corners() {
  local corner
  for corner in "2 2" "$((screen_w - 3)) 2" "2 $((screen_h - 3))" "$((screen_w - 3)) $((screen_h - 3))"; do
    # shellcheck disable=SC2086
    [[ $(pixel $corner) == "#00C000" ]] || return 1
  done
}

# --- 1. A title: the page's own start plays, with sound, and the screen is kept awake -----------------
step "open a title: the page starts its video with sound"
wait_for "(( \$(requests '^/poster/') >= 30 ))" 100 || fail "start: the posters were not asked for"
xdotool mousemove --window "$window" 165 160 click 1
expect_report playing 1 "autoplay"
(($(reports 'refused') == 0)) || fail "autoplay: the page's play() was refused: $(grep -o 'refused-[A-Za-z]*' "$log" | head -n 1)"
grep -q 'event=playing[^"]*muted=0' "$log" || fail "autoplay: the video played muted"
expect_held "playing"
grep -q '"reason": "Zorvane 正在播放视频"' "$desktop_log" || fail "the inhibitor's reason: $(tail -n 3 "$desktop_log")"

# --- 2. Media keys: the web engine's MPRIS player ---------------------------------------------------
step "media keys: PlayPause"
mpris() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.ListNames | grep -o "org\.mpris\.MediaPlayer2\.[^']*" | head -n 1 || true
}
player=""
wait_for 'player=$(mpris); [[ -n $player ]]' 100 || fail "media keys: no MPRIS player on the session bus"
play_pause() {
  gdbus call --session --dest "$player" --object-path /org/mpris/MediaPlayer2 \
    --method org.mpris.MediaPlayer2.Player.PlayPause >/dev/null || fail "media keys: PlayPause was not taken"
}
play_pause
expect_report pause 1 "media keys: PlayPause while playing"
expect_released "pause"
play_pause
expect_report playing 2 "media keys: PlayPause while paused"
expect_held "playing again"

# --- 3. Fullscreen, and back, three ways ------------------------------------------------------------
read -r x0 y0 w0 h0 <<<"$(geometry)"
green_corners && fail "before fullscreen: the screen's corners already show the page"
full_screen() { # WHAT, X Y: where the page's fullscreen button is, in window coordinates
  xdotool mousemove --window "$window" "$2" "$3" click 1
  wait_for '[[ $(geometry) == "0 0 $screen_w $screen_h" ]]' 50 || fail "$1: the window is $(geometry), not the screen"
  wait_for 'green_corners' 30 || {
    import -window root "$work/fullscreen.png"
    fail "$1: the page does not fill the screen (corners: $(pixel 2 2) $(pixel $((screen_w - 3)) $((screen_h - 3))))"
  }
}
expect_back() { # WHAT X Y W H
  local expected="$2 $3 $4 $5"
  wait_for '[[ $(geometry) == "$expected" ]]' 50 || fail "$1: the window is $(geometry), expected $expected"
  sleep 0.5
  [[ -z $(other_window) ]] || fail "$1: the exit question appeared"
  running || fail "$1: zorvane ended"
  green_corners && fail "$1: the page still fills the screen"
  return 0
}
step "fullscreen, Esc"
centre_x=$((107 + 3 + 410)) centre_y=$((68 + 9 + 300))
full_screen "the page's fullscreen button" "$centre_x" "$centre_y"
import -window root "$work/fullscreen.png"
xdotool key Escape
expect_back "Esc in fullscreen" "$x0" "$y0" "$w0" "$h0"
import -window root "$work/after_escape.png"
step "fullscreen, the page's exit button"
full_screen "fullscreen again" "$centre_x" "$centre_y"
xdotool mousemove $((screen_w / 2)) $((screen_h / 2)) click 1
expect_back "the page's exit button" "$x0" "$y0" "$w0" "$h0"
step "fullscreen, document.exitFullscreen()"
full_screen "fullscreen a third time" "$centre_x" "$centre_y"
command_page leave
expect_back "document.exitFullscreen()" "$x0" "$y0" "$w0" "$h0"
(($(reports fullscreenchange) >= 6)) || fail "fullscreen: the page saw $(reports fullscreenchange) changes, expected 6"

step "compact player, fullscreen, Esc"
xdotool mousemove --window "$window" 10 400 click --repeat 2 --delay 80 1
frame() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' | tr -d ' '; }
wait_for '[[ -n $(frame) && $(frame) != 0,0,0,0 ]]' 50 || fail "compact: the window got no frame"
sleep 1
read -r x1 y1 w1 h1 <<<"$(geometry)"
full_screen "fullscreen from the compact player" $((w1 / 2)) $((h1 / 2))
xdotool key Escape
expect_back "Esc in fullscreen from the compact player" "$x1" "$y1" "$w1" "$h1"
[[ $(frame) != 0,0,0,0 && -n $(frame) ]] || fail "Esc in fullscreen: the compact player lost its frame"
step "Esc outside fullscreen asks to quit; Cancel"
focus "$window"
xdotool key Escape
wait_for '[[ -n $(other_window) ]]' 50 || fail "Esc outside fullscreen: no exit question"
answer_question Escape
wait_for '[[ -z $(other_window) ]]' 50 || fail "Cancel: the question stays"
running || fail "Cancel: zorvane ended"

# --- 4. The end of the video, navigating away, closing the window --------------------------------------
step "the video ends"
expect_held "still playing"
command_page end
expect_report ended 1 "the end of the video"
expect_released "the end of the video"
command_page play
expect_held "played again"
step "navigating away"
command_page away
expect_report away 1 "navigating away"
expect_released "navigating away"
command_page back
expect_held "back on the video"

step "closing the window through the exit question"
focus "$window"
xdotool key Escape
wait_for '[[ -n $(other_window) ]]' 50 || fail "close: no exit question"
answer_question Return
expect_exit_ok OK
expect_released "closing the window"

# --- 5. Nothing kept -----------------------------------------------------------------------------------
step "nothing kept in HOME"
# The session's own helpers may leave theirs (the settings store's cache, the media framework's list
# of its plugins, the sound server's runtime link); nothing may belong to the web engine or name
# what was watched.
kept=$(cd "$home" && find . -mindepth 1 | sort)
engine=$(grep -iE 'webkit|zorvane|cookie|storage|hsts|mediakeys|indexeddb|databases|serviceworker|cachestorage|favicon' <<<"$kept" || true)
[[ -z $engine ]] || fail "nothing kept: web-engine data in HOME: $engine (all: $(tr '\n' ' ' <<<"$kept"))"
named=$(grep -rlaE 'dy0001|webcloud|clip\.webm|127\.0\.0\.1:8470' "$home" 2>/dev/null || true)
[[ -z $named ]] || fail "nothing kept: files name what was watched: $named (all: $(tr '\n' ' ' <<<"$kept"))"
echo "HOME holds only: $(tr '\n' ' ' <<<"$kept")"
echo "watching passed"
