#!/usr/bin/env bash
# The whole user journey on the real window: zorvane under its own X server with a window manager
# (openbox), against zorvane-catalogue --log, driven with xdotool as a person would. Each step is
# checked by the service's request log and by what the screen shows.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/e2e.sh" journey x "$@"

start_service --log "$log"
start_openbox

# --- what the screen shows ---------------------------------------------------------------------
shots=0
shot() { # NAME: the whole screen
  shots=$((shots + 1))
  import -window root "$work/$1.png"
}
# X, Y, WIDTH and HEIGHT of the window's client area on the screen. (xdotool's own geometry counts
# a window manager's frame twice.)
origin() {
  local info
  info=$(xwininfo -id "$window")
  X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  WIDTH=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  HEIGHT=$(awk '/^ *Height:/ {print $2}' <<<"$info")
}
# NAME SHOT X Y W H: a part of a screenshot, in the window's client coordinates.
crop() {
  origin
  convert "$work/$2.png" -crop "${5}x${6}+$((X + $3))+$((Y + $4))" +repage "$work/$1.png"
}
# How many pixels of two crops differ (ImageMagick's absolute error count).
expect_differ() { # A B WHAT [AT-LEAST-PIXELS]
  local n
  n=$(differing "$1" "$2")
  ((n >= ${4:-200})) || fail "$3: the screen did not change ($n pixels differ)"
}
# The mean brightness (0-100) of a crop.
brightness() { convert "$work/$1.png" -colorspace Gray -format '%[fx:round(100*mean)]' info:; }

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

# --- 1. Start: the films' list page and its 30 posters --------------------------------------------
step "start"
start_zorvane
expect_requests '^/dianying/list\?.*pageno=1$' 1 "start"
expect_requests '^/poster/dy' 30 "start"
sleep 1
shot start
crop tile1_films start 120 95 95 128
crop grid_films start 107 68 1250 500
[[ $(brightness tile1_films) -gt 5 ]] || fail "start: tile 1 shows no poster"

# --- 2. A category link ----------------------------------------------------------------------------
step "category 电视剧"
click 55 90
expect_requests '^/dianshi/list\?.*pageno=1$' 1 "category"
expect_requests '^/poster/ds' 30 "category"
sleep 1
shot series
crop tile1_series series 120 95 95 128
expect_differ tile1_films tile1_series "category: tile 1"

# --- 3. Next, then a jump ----------------------------------------------------------------------------
step "next, then jump to 7"
click 631 648
expect_requests '^/dianshi/list\?.*pageno=2$' 1 "next"
sleep 1
shot page2
crop tile1_page2 page2 120 95 95 128
expect_differ tile1_series tile1_page2 "next: tile 1"
crop label_page2 page2 691 640 146 24
click 877 648
xdotool type --delay 50 7
click 935 648
expect_requests '^/dianshi/list\?.*pageno=7$' 1 "jump"
sleep 1
shot page7
crop label_page7 page7 691 640 146 24
expect_differ label_page2 label_page7 "jump: the paging label" 20

# --- 4. A tile: its detail page, poster and the parse page the browser asks for ----------------------
step "open tile 1"
details=$(requests '^/m/')
click 167 159
expect_requests '^/m/ds' 1 "tile"
expect_requests '^/webcloud/\?v=.*/v/ds[0-9]+/1\.html$' 1 "tile: the parse page"
expect_requests '^/media/sample\.webm' 1 "tile: the video"
sleep 2
shot player
crop synopsis_player player 932 241 216 100
crop grid_player player 107 68 1250 500
expect_differ grid_films grid_player "tile: the player page"
[[ $(brightness synopsis_player) -gt 60 ]] || fail "tile: no synopsis box on the player page"
# The video plays: the browser's area changes from one second to the next.
crop video_a player 110 80 800 560
sleep 1
shot player_later
crop video_b player_later 110 80 800 560
expect_differ video_a video_b "tile: the video"
((details + 1 == $(requests '^/m/'))) || fail "tile: expected exactly one detail request"

# --- 5. An episode row -------------------------------------------------------------------------------
step "episode row 2"
click 1200 131
expect_requests '^/webcloud/\?v=.*/v/ds[0-9]+/2\.html$' 1 "episode row"

# --- 6. A search, with suggestions while typing -------------------------------------------------------
step "search 夜"
shot before_typing
crop dropdown_before before_typing 993 61 280 147
click 1134 49
# Typed as UTF-8 whatever the locale the tests run in.
LC_ALL=C.UTF-8 xdotool type --delay 150 '夜'
expect_requests '^/su\?wd=%E5%A4%9C$' 1 "typing"
sleep 1
shot suggestions
crop dropdown_shown suggestions 993 61 280 147
expect_differ dropdown_before dropdown_shown "typing: the suggestion list"
[[ $(brightness dropdown_shown) -gt 70 ]] || fail "typing: the suggestion list is not shown"
click 1312 50
expect_requests '^/index\.php\?kw=%E5%A4%9C$' 1 "search"
expect_requests '^/poster/' 80 "search: the result posters"
sleep 1
shot search
crop grid_search search 107 68 1250 500
expect_differ grid_player grid_search "search: the search page"
expect_differ grid_films grid_search "search: the search page"

# --- 7. Drag the window by its left strip ----------------------------------------------------------
step "drag"
click 55 90 # back to the browse page, which has free surface at the left
sleep 1
origin
before_x=$X before_y=$Y
xdotool mousemove --window "$window" 10 400 mousedown 1
for _ in 1 2 3 4 5; do
  xdotool mousemove_relative -- 12 8
  sleep 0.05
done
xdotool mouseup 1
sleep 0.5
origin
((X == before_x + 60 && Y == before_y + 40)) ||
  fail "drag: expected the window at $((before_x + 60)),$((before_y + 40)), it is at $X,$Y"

# --- 8. Double-click the free surface: compact player; maximize: the full window again ---------------
step "compact player, then maximize"
origin
full_w=$WIDTH full_h=$HEIGHT
xdotool mousemove --window "$window" 10 400 click --repeat 2 --delay 80 1
frame() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' | tr -d ' '; }
wait_for '[[ -n $(frame) && $(frame) != 0,0,0,0 ]]' 50 || fail "compact: the window got no frame"
sleep 1
origin
IFS=, read -r fl fr ft fb <<<"$(frame)"
((WIDTH + fl + fr == 500 && HEIGHT + ft + fb == 400)) ||
  fail "compact: expected an outer size of 500x400, got $((WIDTH + fl + fr))x$((HEIGHT + ft + fb))"
shot compact
# A person maximizes with a double-click on the caption bar.
xdotool mousemove $((X + 100)) $((Y - ft / 2)) click --repeat 2 --delay 80 1
wait_for '[[ $(frame) == "" || $(frame) == 0,0,0,0 ]]' 50 || fail "maximize: the window keeps its frame"
sleep 1
origin
((WIDTH == full_w && HEIGHT == full_h)) || fail "maximize: expected ${full_w}x$full_h, got ${WIDTH}x$HEIGHT"
shot restored
crop grid_restored restored 107 68 1250 500
expect_differ grid_films grid_restored "maximize: the player page"
crop episodes_restored restored 1148 100 200 400
[[ $(brightness episodes_restored) -gt 70 ]] || fail "maximize: the player page is not shown"

# --- 9. Esc, then Cancel: still running ---------------------------------------------------------------
step "Esc, Cancel"
focus "$window"
xdotool key Escape
wait_for '[[ -n $(other_window) ]]' 50 || fail "Esc: no exit question"
shot question
answer_question Escape
wait_for '[[ -z $(other_window) ]]' 50 || fail "Cancel: the question stays"
sleep 0.5
running || fail "Cancel: zorvane ended"

# --- 10. The exit area, then OK: exit code 0 --------------------------------------------------------
step "exit area, OK"
click 1332 10
wait_for '[[ -n $(other_window) ]]' 50 || fail "exit area: no exit question"
answer_question Return
expect_exit_ok OK
echo "the journey passed: $shots screenshots, $(wc -l <"$log") requests logged"
