#!/usr/bin/env bash
# The user's way out never waits for the network. While the window waits for a detail page that
# hangs, for one that trickles a byte a second, and for 24 search posters that hang, a close request
# (the exit area, Esc) brings the exit question on screen within 0.5 s, and its OK ends the program
# within 0.5 s more, with exit code 0.
# The times are taken by one process (tests/support/close_watch.py): the request and the Return go
# through XTest, the question counts as shown once the X server reports it mapped and drawn in, and
# the program as ended once its pidfd says so. Starting helper programs under load is not counted.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/e2e.sh" quit-waiting x "$@"
# 0.5 s for each step. A sanitizer build runs the program several times slower: there the limit is
# scaled, and the release build is what holds the 0.5 s.
limit_ms=500
sanitizers=$(build_sanitizers)
[[ -z $sanitizers ]] || limit_ms=$((limit_ms * 4))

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

# How the user asks to close: arguments of close_watch.py.
exit_area=(press 1332 10)
escape_key=(key Escape)

run_case() { # NAME FAULT WAIT-FOR CLOSE
  case=$1
  log=$work/$case.log
  local -n close=$4
  start_service --log "$log" --fault "$2"
  local service=${pids[-1]}
  start_zorvane
  # The start settles: the first question is made ready and the web engine is loaded, both on the
  # user-interface thread, a moment after the window shows (close_watch.py's "settle").
  /usr/bin/python3 "$here/../support/close_watch.py" "$window" "$zorvane" settle >"$work/$case.settled" ||
    fail "$case: the start did not settle"
  # No thread of the program runs at a lowered priority: the last thread to go at exit tears the
  # process down, and at nice 19 on a busy machine that took over a second after OK.
  local task
  for task in /proc/"$zorvane"/task/*; do
    local nice
    nice=$(awk '{print $19}' "$task/stat" 2>/dev/null) || continue
    [[ -z $nice || $nice -le 0 ]] || fail "$case: thread $(cat "$task/comm" 2>/dev/null) of zorvane runs at nice $nice"
  done
  xdotool windowfocus --sync "$window"
  $3
  sleep 0.5 # well inside the wait: the transfer has gone out and hangs
  # One process sends the request through XTest and takes the times from the X server's map and
  # damage notifications and from the program's end: no helper program starts while a clock runs.
  /usr/bin/python3 "$here/../support/close_watch.py" "$window" "$zorvane" "${close[@]}" >"$work/$case.times" ||
    fail "$case: $(tail -n 1 "$work/$case.times")"
  local shown painted ended
  shown=$(sed -n 's/^SHOWN //p' "$work/$case.times")
  painted=$(sed -n 's/^PAINTED //p' "$work/$case.times")
  ended=$(sed -n 's/^ENDED //p' "$work/$case.times")
  ((painted <= limit_ms)) ||
    fail "$case: the exit question was mapped ${shown} ms and painted ${painted} ms after the close request (limit $limit_ms)"
  ((ended <= limit_ms)) || fail "$case: zorvane ended ${ended} ms after OK (limit $limit_ms)"
  set +e
  wait "$zorvane"
  local code=$?
  set -e
  ((code == 0)) || fail "$case: exit code $code"
  echo "$case: exit question mapped ${shown} ms and painted ${painted} ms after the close request, zorvane ended ${ended} ms after OK, exit code 0${sanitizers:+ (limit $limit_ms ms under $sanitizers)}"
  kill "$service"
  wait "$service" 2>/dev/null || true
}

#        case                    fault                  the wait     the close request
run_case hanging-detail          'stall:^/m/'           open_title   exit_area
run_case trickling-detail        'trickle:^/m/'         open_title   escape_key
run_case hanging-search-posters  'stall:^/poster/'      search_night exit_area
