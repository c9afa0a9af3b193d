#!/usr/bin/env bash
# One window a desktop session: with Zorvane's window minimized under openbox, a second start of
# zorvane fetches nothing, brings that window back to the front and exits 0; one window stays.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# with_xvfb.sh gives the run a session bus of its own, on which the two starts meet.
source "$here/../support/e2e.sh" one-instance x "$@"
shown() { xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null || true; }

start_service --log "$log"
start_openbox
start_zorvane
wait_for '(( $(requests "/list") >= 1 ))' || fail "the first zorvane fetched no list page"
xdotool windowminimize "$window"
wait_for '[[ -z $(shown) ]]' || fail "the window did not minimize"
lists_before=$(requests "/list")

"$build/zorvane" >"$work/second.out" 2>&1 &
second=$!
pids+=($second)
wait_for '! kill -0 $second 2>/dev/null' 150 || fail "the second start still runs 15 s later"
status=0
wait "$second" || status=$?
[[ $status == 0 ]] || fail "the second start exited $status: $(cat "$work/second.out")"
echo "ok 1 - a second start exits 0"

wait_for '[[ $(shown) == "$window" ]]' || fail "the first window did not come back: shown '$(shown)'"
wait_for '[[ $(xdotool getactivewindow 2>/dev/null) == "$window" ]]' ||
  fail "the first window is shown but not in front: the active window is $(xdotool getactivewindow 2>/dev/null)"
kill -0 "$zorvane" 2>/dev/null || fail "the first zorvane ended"
echo "ok 2 - the running window comes back to the front, restored"

[[ $(shown | wc -l) == 1 ]] || fail "$(shown | wc -l) Zorvane windows are shown"
[[ $(requests "/list") == "$lists_before" ]] || fail "the second start fetched a list page"
echo "ok 3 - one window, and the second start fetched nothing"
