#!/usr/bin/env bash
# While a handler waits on the network the window still paints, and what the user does meanwhile
# runs once, after the handler. The service answers the TV series' list 3 s late; during that wait
# the window is covered and uncovered, and "next" is pressed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/e2e.sh" wait x "$@"
# The time (seconds since midnight, fractional) of the first request matching the pattern.
request_time() {
  grep -E "\"target\":\"$1\"" "$log" | head -n 1 | grep -o '"time":"[^"]*"' | cut -d'"' -f4 |
    awk -FT '{split($2, t, ":"); printf "%.3f\n", t[1] * 3600 + t[2] * 60 + t[3]}'
}

start_service --log "$log" --fault 'slow:^/dianshi/list'
start_zorvane
for _ in $(seq 100); do (($(requests '^/poster/dy') >= 30)) && break; sleep 0.1; done
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
# The grid's middle, which the covering window hides.
region="400x300+$((X + 400))+$((Y + 150))"
import -window root "$work/before.png"
convert "$work/before.png" -crop "$region" +repage "$work/grid_before.png"

xdotool mousemove --window "$window" 55 90 click 1 # 电视剧: its list comes 3 s late
started=$(date +%s%N)
sleep 0.3
xmessage -geometry 700x500+$((X + 300))+$((Y + 100)) -bg red "covering the window" 2>/dev/null &
cover=$!
pids+=($cover)
sleep 0.5
kill $cover
sleep 0.5
xdotool mousemove --window "$window" 631 648 click 1 # 下一页, pressed during the wait
sleep 0.4
import -window root "$work/during.png"
convert "$work/during.png" -crop "$region" +repage "$work/grid_during.png"
during_ms=$((($(date +%s%N) - started) / 1000000))
((during_ms < 2900)) || fail "the screenshot came too late ($during_ms ms) to fall inside the wait"
differing=$(compare -metric AE "$work/grid_before.png" "$work/grid_during.png" null: 2>&1 | cut -d' ' -f1 || true)
((differing < 100)) ||
  fail "the uncovered window was not repainted during the wait ($differing pixels differ from before)"

for _ in $(seq 100); do (($(requests '^/dianshi/list\?.*pageno=2$') >= 1)) && break; sleep 0.1; done
sleep 3.5 # the second list is slow too: let it arrive, and anything else that would follow
(($(requests '^/dianshi/list\?.*pageno=1$') == 1)) || fail "expected one request for the series' page 1"
(($(requests '^/dianshi/list\?.*pageno=2$') == 1)) || fail "the press during the wait did not run exactly once"
(($(requests '^/dianying/list\?.*pageno=2$') == 0)) || fail "the press ran before the category had changed"
first=$(request_time '/dianshi/list\?[^"]*pageno=1')
second=$(request_time '/dianshi/list\?[^"]*pageno=2')
awk -v a="$first" -v b="$second" 'BEGIN { exit !(b - a >= 2.9) }' ||
  fail "the press ran inside the waiting handler: page 2 was asked for $(awk -v a="$first" -v b="$second" 'BEGIN { print b - a }') s after page 1"
echo "repainted during the wait ($differing pixels differ); the press ran once, $(awk -v a="$first" -v b="$second" 'BEGIN { print b - a }') s after the first request"
