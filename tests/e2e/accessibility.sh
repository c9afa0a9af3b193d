#!/usr/bin/env bash
# The real program seen through the desktop's accessibility layer (AT-SPI), as a screen reader or
# a UI automation tool sees it: every control by its form name, with its role and its text.
set -euo pipefail
build=${1:?build directory}
here=$(cd "$(dirname "$0")" && pwd)
# The program's endpoints are 127.0.0.1:8470: it runs on a network of its own, and so do its X server
# and its buses (their abstract sockets belong to a network namespace).
[[ ${ZORVANE_PRIVATE_NET:-} == "$(readlink /proc/self/ns/net)" ]] ||
  exec "$here/../support/in_private_net.sh" bash "$0" "$@"
[[ -n ${ZORVANE_XVFB_DISPLAY:-} ]] || exec "$here/../support/with_xvfb.sh" dbus-run-session -- bash "$0" "$@"

/usr/libexec/at-spi-bus-launcher --launch-immediately &
bus=$!
"$build/zorvane" &
pid=$!
trap 'kill $pid $bus 2>/dev/null || true' EXIT
for _ in $(seq 200); do
  xdotool search --onlyvisible --name '^Zorvane$' >/dev/null 2>&1 && break
  sleep 0.1
done

# name, role, text as the accessibility layer should report them
expected=(
  "超级按钮_搜索|push button|"
  "标签1|label|—"
  "编辑框_搜索|text|"
  "高级选择夹1|page tab list|"
  "超级链接框_电影|link|电影"
  "透明标签39|label|Zorvane"
  "简介|text|暂无"
  "画板|image|"
  "超级列表框_列表|table|"
  "组合框1|combo box|"
)
names=()
for row in "${expected[@]}"; do names+=("${row%%|*}"); done

report=""
for _ in $(seq 20); do
  report=$(/usr/bin/python3 "$here/../support/atspi_probe.py" "${names[@]}" 2>/dev/null || true)
  grep -q MISSING <<<"$report" || break
  sleep 0.5
done
echo "$report"

failed=0
for row in "${expected[@]}"; do
  IFS='|' read -r name role text <<<"$row"
  line=$(grep -P "^FOUND\t\Q$name\E\t" <<<"$report" || true)
  if [[ -z $line ]]; then
    echo "not reachable: $name"
    failed=1
    continue
  fi
  IFS=$'\t' read -r _ _ gotRole gotText <<<"$line"
  if [[ $gotRole != "$role" ]]; then
    echo "$name: role '$gotRole', expected '$role'"
    failed=1
  fi
  if [[ -n $text && $gotText != "$text" ]]; then
    echo "$name: text '$gotText', expected '$text'"
    failed=1
  fi
done
exit $failed
