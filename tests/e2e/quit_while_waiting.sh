#!/usr/bin/env bash
# The user's way out never waits for the network. While the window waits for a detail page that
# hangs, for one that trickles a byte a second, and for 24 search posters that hang, a close request
# (the exit area, Esc) brings the exit question within 0.5 s, and its OK ends the program within
# 0.5 s more, with exit code 0.
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
[[ ${ZORVANE_PRIVATE_NET:-} == "$(readlink /proc/self/ns/net)" ]] ||
  exec "$here/../support/in_private_net.sh" bash "$0" "$@"
[[ -n ${ZORVANE_XVFB_DISPLAY:-} ]] || exec "$here/../support/with_xvfb.sh" bash "$0" "$@"

source "$here/../support/e2e.sh" quit-waiting
limit_ms=500

now_ms() { echo $(($(date +%s%N) / 1000000)); }
question_window() { xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | grep -vx "$window" | head -n 1 || true; }

# What the window waits for when the user asks to close.
open_title() { # the detail page of tile 1
  xdotool mousemove --window "$window" 167 159 click 1
  wait_for "(( \$(requests '^/m/' $log) >= 1 ))" 100 || fail "$case: no detail request"
}
search_night() { # 24 results, each with its poster
  xdotool mousemove --window "$window" 1134 49 click 1
  LC_ALL=C.UTF-8 xdotool type --delay 100 '夜'
  xdotool mousemove --window "$window" 1312 50 click 1
  wait_for "(( \$(requests '^/index\\.php\\?kw=' $log) >= 1 ))" 100 || fail "$case: no search request"
  # The 30 browse posters of the start, then the 24 of the results.
  wait_for "(( \$(requests '^/poster/' $log) >= 54 ))" 100 ||
    fail "$case: expected 54 poster requests, saw $(requests '^/poster/' "$log")"
}

# How the user asks to close.
exit_area() { xdotool mousemove --window "$window" 1332 10 click 1; }
escape_key() { xdotool key --window "$window" Escape; }

run_case() { # NAME FAULT WAIT-FOR CLOSE
  case=$1
  log=$work/$case.log
  start_service --log "$log" --fault "$2"
  local service=${pids[-1]}
  start_zorvane
  # The start settles: the web engine loads half a second after it, on the user-interface thread.
  sleep 1
  xdotool windowfocus --sync "$window"
  $3
  sleep 0.5 # well inside the wait: the transfer has gone out and hangs
  local asked
  asked=$(now_ms)
  $4
  question=""
  for _ in $(seq 150); do
    question=$(question_window)
    [[ -n $question ]] && break
    sleep 0.02
  done
  [[ -n $question ]] || fail "$case: no exit question within 3 s"
  local shown=$(($(now_ms) - asked))
  ((shown <= limit_ms)) || fail "$case: the exit question came ${shown} ms after the close request"
  xdotool windowfocus --sync "$question"
  local ok
  ok=$(now_ms)
  xdotool key Return
  for _ in $(seq 150); do
    kill -0 "$zorvane" 2>/dev/null || break
    sleep 0.02
  done
  kill -0 "$zorvane" 2>/dev/null && fail "$case: zorvane still runs 3 s after OK"
  local ended=$(($(now_ms) - ok))
  ((ended <= limit_ms)) || fail "$case: zorvane ended ${ended} ms after OK"
  set +e
  wait "$zorvane"
  local code=$?
  set -e
  ((code == 0)) || fail "$case: exit code $code"
  echo "$case: exit question ${shown} ms after the close request, ended ${ended} ms after OK, exit code 0"
  kill "$service"
  wait "$service" 2>/dev/null || true
}

#        case                    fault                  the wait     the close request
run_case hanging-detail          'stall:^/m/'           open_title   exit_area
run_case trickling-detail        'trickle:^/m/'         open_title   escape_key
run_case hanging-search-posters  'stall:^/poster/'      search_night exit_area
