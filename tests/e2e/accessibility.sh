#!/usr/bin/env bash
# The real program seen through the desktop's accessibility layer (AT-SPI), as a screen reader
# hears it: each control called by what a person reads, in a role that fits, with its form name as
# its accessible ID; a tile by its title once the list has arrived; and what has the keyboard focus
# as Tab moves it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The program's endpoints are 127.0.0.1:8470: it runs on a network of its own, and so do its X server
# and its buses (their abstract sockets belong to a network namespace).
source "$here/../support/e2e.sh" accessibility x-bus "$@"
/usr/libexec/at-spi-bus-launcher --launch-immediately &
pids+=($!)
start_service --log "$log"
start_zorvane
wait_for "(( \$(requests '^/poster/dy') >= 30 ))" 150 || fail "the first list's posters did not arrive"

# The first two tiles' titles as the catalogue gives them, read by the inspector from the same service.
titles=$("$build/tools/inspect/zorvane-inspect" list dianying 1 |
  /usr/bin/python3 -c 'import json, sys; print(*[i["title"] for i in json.load(sys.stdin)["items"][:2]], sep="\n")')
title=$(sed -n 1p <<<"$titles")
second=$(sed -n 2p <<<"$titles")
[[ -n $title && -n $second ]] || fail "the inspector found no first titles"

probe() { /usr/bin/python3 "$here/../support/atspi_probe.py" "$@" 2>/dev/null || true; }

# ID | role | name | action ("" for none expected)
expected=(
  "超级链接框_电影|link|电影|click"
  "超级按钮1|push button|片库|click"
  "超级按钮_搜索|push button|搜索|click"
  "编辑框_搜索|text|搜索|"
  "标签1|push button|最小化|click"
  "透明标签_退出|push button|退出|click"
  "透明标签39|label|Zorvane|"
  "图片框1|panel|片库|"
  "画板 1|image|$title|click"
  "超级链接框2|link|下一页|click"
  "编辑框_跳页|text|跳转页码|"
  "超级链接框7|link|跳转|click"
  "组合框1|combo box|播放源|"
  "超级列表框_列表|list|播放列表|"
  "简介|text|简介|"
  "海报|image|海报|"
  "超文本浏览框1|panel|播放器|"
  "列表框1|list|搜索建议|"
)
ids=()
for row in "${expected[@]}"; do ids+=("${row%%|*}"); done

report=""
for _ in $(seq 20); do
  report=$(probe --all "${ids[@]}")
  grep -q MISSING <<<"$report" || break
  sleep 0.5
done
grep -v '^NODE' <<<"$report"

failed=0
for row in "${expected[@]}"; do
  IFS='|' read -r id role name action <<<"$row"
  line=$(grep -P "^FOUND\t\Q$id\E\t" <<<"$report" || true)
  if [[ -z $line ]]; then
    echo "not reachable by its ID: $id"
    failed=1
    continue
  fi
  IFS=$'\t' read -r _ _ gotRole gotName gotActions <<<"$line"
  [[ $gotRole == "$role" ]] || { echo "$id: role '$gotRole', expected '$role'"; failed=1; }
  [[ $gotName == "$name" ]] || { echo "$id: name '$gotName', expected '$name'"; failed=1; }
  [[ -z $action || ,$gotActions, == *",$action,"* ]] || { echo "$id: actions '$gotActions', no '$action'"; failed=1; }
done

# No object is called by a form name: those are the program's, not what anyone reads.
internal=$(grep -P '^NODE\t' <<<"$report" | cut -f4 |
  grep -E '超级按钮|超级链接框|透明标签|画板|图片框|编辑框|组合框|列表框|选择夹|浏览框|标签[0-9_]' || true)
[[ -z $internal ]] || { echo "objects called by form names:"; echo "$internal"; failed=1; }

# What the reader hears as the focus moves: the window opens on the first category link; nine
# Tabs on (the other categories, the page buttons, the search box and button) the first tile.
xdotool windowfocus --sync "$window"
expect_focus() { # ID ROLE NAME
  local got=""
  for _ in $(seq 20); do
    got=$(probe --focused | grep '^FOCUSED' || true)
    [[ $got == "$(printf 'FOCUSED\t%s\t%s\t%s' "$1" "$2" "$3")" ]] && return 0
    sleep 0.25
  done
  echo "focus: expected $1 ($2 '$3'), the reader hears: ${got:-nothing}"
  failed=1
}
expect_focus 超级链接框_电视剧 link 电视剧
for _ in $(seq 9); do xdotool key --delay 80 Tab; done
expect_focus "画板 1" image "$title"
xdotool key --delay 80 Right
expect_focus "画板 2" image "$second"
exit $failed
