#!/usr/bin/env bash
# The window on a Wayland session: zorvane runs natively on weston (nested in the test's own X
# server, as a window of it), driven with xdotool through weston, as a person would. A Wayland
# client cannot read its place, so the window is found on screenshots: weston draws a plain
# background, and whatever is not background is the window.
#  - The window shows at 1359 x 685; a drag on its free surface moves it with the pointer.
#  - A double-click there makes the compact player: a framed window of 500 x 400 (the title bar the
#    window draws itself included) whose client area the browser fills; a double-click on its title
#    bar maximizes it, which brings back the borderless window at 1359 x 685.
#  - Esc, the exit area and the compact player's close box each ask the exit question, inside the
#    window (weston puts a dialog anywhere on the screen); Cancel keeps the program, OK ends it with
#    exit code 0.
#  - Under XWayland (the X11 backend on the Wayland compositor) the client area is 1359 x 685,
#    whatever invisible margin the compositor puts around the window.
# With keep_work=1 the work folder, with a screenshot of each question, stays.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The X screen is taller than weston's window, so that the pointer can leave that window (see point).
export ZORVANE_XVFB_SCREEN=1600x1000
source "$here/../support/e2e.sh" wayland x "$@"
command -v weston >/dev/null || fail "weston is missing (scripts/install-deps.sh installs it)"

# --- weston, with a plain background and nothing else on screen ------------------------------------
background='#002244'
cat >"$work/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
background-color=0xff002244
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
INI
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=wayland-zorvane-test
weston --config="$work/weston.ini" --backend=x11-backend.so --use-pixman --xwayland --width=1600 --height=900 \
  --socket="$socket" >"$work/weston.out" 2>&1 &
pids+=($!)
wait_for '[[ -S $XDG_RUNTIME_DIR/$socket ]] && grep -q "xserver listening on display" "$work/weston.out"' 150 ||
  fail "weston did not start: $(tail -n 5 "$work/weston.out")"
xwayland=$(grep -o 'xserver listening on display :[0-9]*' "$work/weston.out" | grep -o ':[0-9]*$' | head -n 1)

# A plain page, so that the browser's area is known on screen.
mkdir -p "$work/parse"
echo '<!doctype html><html><body style="margin:0;background:#c00000"></body></html>' >"$work/parse/index.html"
start_service --log "$log" --parse-dir "$work/parse"

# --- the window on screen ------------------------------------------------------------------------------
shot() { import -window root -crop 1600x900+0+0 +repage "$work/$1.png"; }
# Weston's X11 backend moves its pointer by the X pointer's motion relative to the last event, and
# sets it where the X pointer is only when that pointer enters its window; a pointer that was inside
# when weston started, or one clamped at an edge, leaves the two apart. So every move goes out of
# weston's window (below it) and comes in at the place wanted.
point() { # X Y
  xdotool mousemove 800 960
  xdotool mousemove "$1" "$2"
  sleep 0.1
}
# W H X Y of what is not background on a screenshot (1600 x 900): the columns and the rows where
# more than a tenth of the pixels are not background. The pointer, which weston draws, is too small
# to count.
span() { # SHOT SCALE: the size and offset of the part that counts, along one direction
  convert "$work/$1.png" -fill white +opaque "$background" -fill black -opaque "$background" -scale "$2" \
    -threshold 10% -bordercolor black -border 1 -trim -format '%w %h %[fx:page.x-1] %[fx:page.y-1]' info:
}
box_of() {
  local w h x y
  read -r w _ x _ <<<"$(span "$1" '1600x1!')"
  read -r _ h _ y <<<"$(span "$1" '1x900!')"
  echo "$w $h $x $y"
}
measure() { shot now && read -r W H X Y <<<"$(box_of now)"; }
expect_box() { # WIDTH HEIGHT WHAT
  wait_for "measure; [[ \$W == $1 && \$H == $2 ]]" 40 || fail "$3: expected a window of $1x$2 on screen, saw ${W}x$H at $X,$Y"
}
pixel() { convert "$work/now.png" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1; }

step "start on Wayland"
# No X display: with one and no session bus, the bus library would start a bus through it, and
# weston would start XWayland for that in the middle of the journey.
env -u DISPLAY WAYLAND_DISPLAY=$socket "$build/zorvane" >"$work/zorvane.out" 2>&1 &
zorvane=$!
pids+=($zorvane)
expect_box 1359 685 "start"
grep -q 'Gdk-\(WARNING\|CRITICAL\)' "$work/zorvane.out" && fail "start: GDK complains: $(grep -m1 Gdk- "$work/zorvane.out")"

step "open a title"
point $((X + 165)) $((Y + 160))
xdotool click 1
wait_for "(( \$(requests '^/webcloud/') >= 1 ))" 50 || fail "tile: the browser was not sent to the parse page"
sleep 1

step "drag the free surface"
measure
x0=$X y0=$Y
point $((X + 10)) $((Y + 400))
xdotool mousedown 1
for _ in 1 2 3 4 5; do
  sleep 0.05
  xdotool mousemove_relative -- -12 -8
done
sleep 0.3
xdotool mouseup 1
wait_for 'measure; ((X == x0 - 60 && Y == y0 - 40))' 30 ||
  fail "drag: expected the window at $((x0 - 60)),$((y0 - 40)), it is at $X,$Y"

compact() { # WHAT: a double-click on the free surface, then the framed compact player
  measure
  point $((X + 10)) $((Y + 400))
  xdotool click --repeat 2 --delay 80 1
  # 500 x 400 and the frame's one-pixel outline.
  expect_box 502 402 "$1"
  point $((X + 150)) $((Y + 20))
  measure
  # The browser's page reaches the client area's left edge, under the title bar, and its bottom.
  # (Under weston on this software-rendered set-up the web view repaints only part of its area after
  # the resize, so its middle is not checked here.)
  local corner
  for corner in "$((X + 2)) $((Y + 60))" "$((X + 2)) $((Y + 398))"; do
    # shellcheck disable=SC2086
    [[ $(pixel $corner) == "#C00000" ]] || { shot compact; fail "$1: the browser does not fill the client area (at $corner: $(pixel $corner))"; }
  done
}
maximize_back() { # WHAT: a double-click on the title bar
  measure
  point $((X + 150)) $((Y + 20))
  xdotool click --repeat 2 --delay 80 1
  point $((X + 300)) $((Y + 300))
  expect_box 1359 685 "$1"
}
step "compact player, then maximize"
compact "compact"
shot compact
maximize_back "maximize"

# The exit question is a dialog in the toolkit's light window colour, which the form never uses: it
# is shown while many pixels of that colour are on screen, and it is over the window when they all
# lie within the window's box.
dialog_colour='#F6F5F4'
question_shown() {
  shot asking
  local count
  count=$(convert "$work/asking.png" -fill black +opaque "$dialog_colour" -fill white -opaque "$dialog_colour" \
    -format '%[fx:round(mean*w*h)]' info:)
  ((count > 10000))
}
question_over_window() { # X Y W H of the window
  local dx dy
  read -r _ _ dx dy <<<"$(convert "$work/asking.png" -fill black +opaque "$dialog_colour" -fill white \
    -opaque "$dialog_colour" -trim -format '%w %h %[fx:page.x] %[fx:page.y]' info:)"
  ((dx >= $1 && dy >= $2 && dx < $1 + $3 && dy < $2 + $4))
}
ask_and_cancel() { # WHAT
  wait_for question_shown 50 || fail "$1: no exit question"
  cp "$work/asking.png" "$work/asking-${1// /-}.png" # kept with keep_work=1
  question_over_window "$X" "$Y" "$W" "$H" || fail "$1: the exit question is not over the window"
  xdotool key Escape
  wait_for '! question_shown' 50 || fail "$1: Cancel: the question stays"
  running || fail "$1: Cancel: zorvane ended"
}
step "Esc asks; Cancel"
xdotool key Escape
ask_and_cancel "Esc"

step "the compact player's close box asks; Cancel"
compact "compact again"
# The close box is the title bar's rightmost button.
point $((X + 500 - 20)) $((Y + 22))
xdotool click 1
ask_and_cancel "close box"
maximize_back "maximize again"

step "the exit area asks; OK"
point $((X + 1332)) $((Y + 10))
xdotool click 1
wait_for question_shown 50 || fail "exit area: no exit question"
question_over_window "$X" "$Y" "$W" "$H" || fail "exit area: the exit question is not over the window"
xdotool key Return
expect_exit_ok OK

# --- XWayland --------------------------------------------------------------------------------------
step "under XWayland"
env -u WAYLAND_DISPLAY GDK_BACKEND=x11 DISPLAY="$xwayland" "$build/zorvane" >"$work/zorvane-x11.out" 2>&1 &
zorvane=$!
pids+=($zorvane)
window=""
wait_for 'window=$(DISPLAY=$xwayland xdotool search --onlyvisible --name "^Zorvane$" 2>/dev/null | head -n 1); [[ -n $window ]]' 200 ||
  fail "XWayland: no Zorvane window appeared"
client() { DISPLAY=$xwayland xwininfo -id "$window" | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h}'; }
wait_for '[[ $(client) == 1359x685 ]]' 50 || fail "XWayland: the client area is $(client), not 1359x685"
sleep 1
[[ $(client) == 1359x685 ]] || fail "XWayland: the client area became $(client)"
kill "$zorvane"
echo "the Wayland journey passed"
