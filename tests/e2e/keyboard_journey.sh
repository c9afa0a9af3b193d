#!/usr/bin/env bash
# The user journey with the keyboard alone: zorvane under its own X server with a window manager,
# against zorvane-catalogue --log, driven with xdotool key presses and nothing else once the window
# is up. Each step is checked in the service's request log.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/e2e.sh" keyboard x "$@"
# Key presses, a little apart, as a person types them.
keys() { xdotool key --delay 80 "$@"; }
tabs() { # COUNT [shift]
  local k=Tab
  [[ ${2:-} == shift ]] && k=shift+Tab
  for _ in $(seq "$1"); do keys "$k"; done
}

start_service --log "$log"
start_openbox
start_zorvane
expect_requests '^/dianying/list\?.*pageno=1$' 1 "start"
expect_requests '^/poster/dy' 30 "start"
# The window manager gives the new window the keyboard; the pointer is never used.
focus "$window"
sleep 0.5

# The window opens with the focus on the first stop of the tab order: the first category link.
step "category 电视剧: Enter on its link"
keys Return
expect_requests '^/dianshi/list\?.*pageno=1$' 1 "category"
expect_requests '^/poster/ds' 30 "category"

# Tab: the three other categories, the three page buttons, the search box and its button, then the
# grid, entered at its first tile. The arrows go two tiles right and a row down: tile 13.
step "tile 13 by the arrow keys, opened with Enter"
tabs 9
keys Right Right Down
keys Return
expect_requests '^/m/ds0013\.html$' 1 "tile 13"
expect_requests '^/webcloud/\?v=.*/v/ds0013/1\.html$' 1 "tile 13: the parse page"
(($(requests '^/m/') == 1)) || fail "tile 13: expected exactly one detail request, saw $(requests '^/m/')"

# A series has no sources to choose from: the focus went on to the episode list, on its first row.
step "episode 2 played with Enter"
sleep 1
keys Down Return
expect_requests '^/webcloud/\?v=.*/v/ds0013/2\.html$' 1 "episode row 2"

# Back through the search button and box and the page buttons to 片库; from there to 下一页.
step "the next page"
tabs 5 shift
keys Return
sleep 0.5
tabs 7
keys Return
expect_requests '^/dianshi/list\?.*pageno=2$' 1 "next page"

step "a jump to 7: the jump box and Enter"
tabs 1
keys 7 Return
expect_requests '^/dianshi/list\?.*pageno=7$' 1 "jump"

# Back from the jump box over the paging links and the grid to the search box. 夜 is typed as its
# keysym; Down takes the first suggestion, and the focus comes back to the box, so Tab reaches the
# search button.
step "a search typed, a suggestion taken with Down, and the search run"
tabs 5 shift
keys U591C
expect_requests '^/su\?wd=%E5%A4%9C$' 1 "typing"
sleep 1
keys Down
sleep 0.5
tabs 1
keys Return
expect_requests '^/index\.php\?kw=' 1 "search"
keyword=$(grep -o '"target":"/index\.php?kw=[^"]*"' "$log" | head -n 1 | cut -d= -f2 | tr -d '"')
[[ $keyword == *%E5%A4%9C* && $keyword != %E5%A4%9C ]] ||
  fail "search: expected the first suggestion for 夜 as the keyword, got '$keyword'"
# The result tiles' posters, asked for after the search.
after_search() { sed -n '/"target":"\/index\.php?kw=/,$p' "$log" >"$work/after_search.log"; requests "$1" "$work/after_search.log"; }
wait_for "(( \$(after_search '^/poster/') >= 1 ))" 150 || fail "search: no result poster was asked for"
kill -0 "$zorvane" 2>/dev/null || fail "zorvane ended"
echo "the keyboard journey passed: $(wc -l <"$log") requests logged"
