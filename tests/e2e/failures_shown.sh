#!/usr/bin/env bash
# Failed loads on the real window, against the catalogue service's faults: the screen never shows a
# failure as a success. A next page that breaks off leaves the label on the page shown and its
# tiles; a search answered with an error page shows no older results; a title whose detail page
# breaks off opens and plays nothing. Each time a notice says what failed and why; a screen reader
# finds it in the accessibility tree and is told it as it shows; it goes by itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/e2e.sh" failures x-bus "$@"
/usr/libexec/at-spi-bus-launcher --launch-immediately &
pids+=($!)

# The first list page's first two titles and detail pages, from a service without faults.
start_service
firsts=$("$build/tools/inspect/zorvane-inspect" list dianying 1 | /usr/bin/python3 -c '
import json, sys
for item in json.load(sys.stdin)["items"][:2]:
    print(item["title"], item["detailUrl"].rsplit("/", 1)[-1], sep="\t")')
IFS=$'\t' read -r title1 detail1 <<<"$(sed -n 1p <<<"$firsts")"
IFS=$'\t' read -r title2 detail2 <<<"$(sed -n 2p <<<"$firsts")"
[[ -n $title2 && $detail1 == *.html && $detail2 == *.html ]] || fail "the inspector found no first titles"
kill "${pids[-1]}"
wait_for '! listening' || fail "the first service did not stop"

# Page 2 of the films and the second title's detail page break off half-way; a search for "zz" is
# answered with an error page.
detail2_pattern="^/m/${detail2%.html}\\.html$"
start_service --log "$log" --fault 'reset:^/dianying/list.*pageno=2$' --fault "reset:$detail2_pattern" \
  --fault 'status500:^/index\.php\?kw=%7A%7A$'
/usr/bin/python3 "$here/../support/atspi_listen.py" >"$work/heard.txt" 2>/dev/null &
pids+=($!)
start_zorvane
wait_for "(( \$(requests '^/poster/dy') >= 30 ))" 150 || fail "the first list's posters did not arrive"

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
probe() { /usr/bin/python3 "$here/../support/atspi_probe.py" --showing "$@" 2>/dev/null || true; }
# The name a screen reader hears for the control with this ID, or "" when it is not on screen.
heard() { # ID
  local report
  report=$(probe "$1")
  grep -qP "^SHOWING\t\Q$1\E\tyes$" <<<"$report" || return 0
  grep -P "^FOUND\t\Q$1\E\t" <<<"$report" | cut -f4
}
# Waits until the control is heard as NAME ("" for not on screen).
expect_heard() { # ID NAME WHAT
  local got=""
  for _ in $(seq 40); do
    got=$(heard "$1")
    [[ $got == "$2" ]] && return 0
    sleep 0.25
  done
  fail "$3: $1 is heard as '$got', expected '$2'"
}
notice=透明标签_提示
label_of() { echo "共有： 24页/当前：第$1页"; }

expect_heard "$notice" "" "at start"
role=$(probe "$notice" | grep -P '^FOUND' | cut -f3 || true)
[[ -z $role || $role == notification ]] || fail "the notice's role is '$role', not notification"

# --- A next page that breaks off ----------------------------------------------------------------
click 631 648
wait_for '(( $(requests "pageno=2$") >= 1 ))' || fail "next: no request for page 2"
expect_heard "$notice" "第2页没能载入：传输中途断开了。" "next"
expect_heard 透明标签26 "$(label_of 1)" "next: the paging label"
expect_heard "画板 1" "$title1" "next: tile 1"
role=$(probe "$notice" | grep -P '^FOUND' | cut -f3)
[[ $role == notification ]] || fail "the notice's role is '$role', not notification"
grep -qP "^SHOWN\t\Q$notice\E\t第2页没能载入" "$work/heard.txt" || fail "next: the notice was not announced as it showed"
import -window root "$work/next_failed.png"
# Next again tries page 2 again.
click 631 648
wait_for '(( $(requests "pageno=2$") >= 2 ))' || fail "next again: page 2 was not asked for again"
expect_heard 透明标签26 "$(label_of 1)" "next again: the paging label"
echo "next page: label stays on page 1, notice heard and announced"

# --- The notice goes by itself ------------------------------------------------------------------
start=$(date +%s)
expect_heard "$notice" "" "a few seconds later"
echo "the notice went $(($(date +%s) - start)) s after the last failure was seen"

# --- A search answered with an error page -------------------------------------------------------
click 1312 50 # the box is empty: every title answers
wait_for '(( $(requests "^/index\.php\?kw=$") >= 1 ))' || fail "search: no request"
wait_for '[[ -n $(heard "图片_搜索 1") ]]' 100 || fail "search: no first result heard"
click 1134 49
xdotool type --delay 80 zz
click 1312 50
wait_for '(( $(requests "kw=%7A%7A$") >= 1 ))' || fail "failed search: no request"
expect_heard "$notice" "搜索“zz”没能完成：服务器出错（500）。" "failed search"
expect_heard "图片_搜索 1" "" "failed search: the earlier results"
import -window root "$work/search_failed.png"
echo "search: the earlier results are not shown for the new keyword, notice heard"

# --- A title whose detail page breaks off -------------------------------------------------------
click 163 45 # 片库
click 167 159 # tile 1 opens
expect_heard "$notice" "" "tile 1"
wait_for '(( $(requests "^/webcloud/") >= 1 ))' || fail "tile 1: nothing played"
played=$(requests '^/webcloud/')
click 163 45
click 292 159 # tile 2's detail page breaks off
wait_for '(( $(requests "$detail2_pattern") >= 1 ))' || fail "tile 2: no detail request"
expect_heard "$notice" "《$title2》没能打开：传输中途断开了。" "tile 2"
expect_heard "画板 2" "$title2" "tile 2: the browse page stays"
sleep 1
(($(requests '^/webcloud/') == played)) || fail "tile 2: the browser was sent to a page"
import -window root "$work/detail_failed.png"
echo "detail: nothing else shown or played under the pressed title, notice heard"
[[ ${keep_shots:-} != 1 ]] || { keep_work=1; echo "screenshots kept in $work"; }
