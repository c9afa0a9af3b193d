#!/bin/bash
# End to end: the system's own catalogue client (zorvane-inspect) against the local catalogue
# service (zorvane-catalogue), for every operation, plus the service's request log, fault modes
# and clean stop.
#
# The inspector's endpoints are compiled in (127.0.0.1:8470 by default), so this test starts its
# own service on that port, in a network namespace of its own (tests/support/in_private_net.sh):
# a demo service or another test holding the port outside does not disturb it.
set -u

build=${1:?usage: catalogue_inspect.sh BUILD_DIR}
[[ ${ZORVANE_PRIVATE_NET:-} == "$(readlink /proc/self/ns/net)" ]] ||
  exec "$(dirname "$0")/../support/in_private_net.sh" bash "$0" "$@"
service=$build/tools/catalogue_service/zorvane-catalogue
inspect=$build/tools/inspect/zorvane-inspect
port=8470
base=http://127.0.0.1:$port
export base

source "$(dirname "$0")/../support/service_checks.sh" e2e 540
[[ -x $inspect ]] || fail "$inspect is missing: build the target zorvane-inspect"
grep -q "127.0.0.1:$port" "$build/generated/endpoints.h" 2>/dev/null ||
  fail "this build's endpoints do not point at 127.0.0.1:$port (see $build/generated/endpoints.h)"

# Nothing else runs in this namespace, so the port is free unless the namespace is not private.
if python3 -c "import socket,sys; s=socket.socket(); s.settimeout(1); sys.exit(s.connect_ex(('127.0.0.1', $port)) != 0)"; then
  fail "something already listens on 127.0.0.1:$port inside this test's own network namespace:" \
    "$(ss -ltnpH "sport = :$port" 2>/dev/null | head -n 1)"
fi

# run NAME ARGS...: runs the inspector, which must exit 0, and keeps its output as NAME.json.
run() {
  local name=$1
  shift
  "$inspect" "$@" >"$tmp/$name.json" 2>"$tmp/$name.err"
  local rc=$?
  [[ $rc == 0 ]] || fail "zorvane-inspect $* exited $rc: $(head -c 400 "$tmp/$name.err")"
}

# check NAME PYTHON-CODE MESSAGE: the code sees the inspector's output as d (and the other outputs
# through load(name)), the reasons its failed loads give as reasons, and must leave ok true.
check() {
  python3 - "$tmp" "$1" "$2" <<'EOF' || fail "$1: $3 (output: $(head -c 600 "$tmp/$1.json"))"
import json, os, re, sys
folder, name, code = sys.argv[1:4]
base = os.environ["base"]
# What a command found, without its report of failed loads (the reasons are given apart).
def load(n):
    with open(os.path.join(folder, n + ".json"), encoding="utf-8") as f:
        found = json.load(f)
    found.pop("failures", None)
    found.pop("ok", None)
    return found
d = load(name)
with open(os.path.join(folder, name + ".json"), encoding="utf-8") as f:
    failures = json.load(f).get("failures", [])
reasons = [f["reason"] for f in failures]
ok = False
exec(code)
sys.exit(0 if ok else 1)
EOF
  pass "$1: $3"
}

# ---- the service alone -----------------------------------------------------------------------
"$service" --help | grep -q -- '--fault' || fail "zorvane-catalogue --help does not describe --fault"
"$service" --port nonsense 2>/dev/null
[[ $? == 2 ]] || fail "zorvane-catalogue --port nonsense should exit 2"
"$service" --fault explode:/list 2>/dev/null
[[ $? == 2 ]] || fail "zorvane-catalogue --fault explode:/list should exit 2"
pass "service options: --help, bad values exit 2"

start_service --log "$tmp/requests.jsonl"

# ---- list pages ------------------------------------------------------------------------------
run list1 list dianying 1
check list1 '
items = d["items"]
ok = (len(items) == 30
      and all(i["category"] == "" and i["title"] and "?" not in i["title"] for i in items)
      and all(re.fullmatch(re.escape(base) + r"/m/dy\d{4}\.html", i["detailUrl"]) for i in items)
      and all(re.fullmatch(re.escape(base) + r"/poster/dy\d{4}\.(png|jpg|gif)", i["posterUrl"]) for i in items)
      and len({i["title"] for i in items}) == 30)' "list dianying 1 gives 30 entries with absolute detail and poster addresses"

for category in dianshi dongman zongyi; do
  for page in 1 24; do
    run "list_${category}_$page" list "$category" "$page"
    check "list_${category}_$page" 'ok = len(d["items"]) == 30' "list $category $page gives 30 entries"
  done
done

run list_two list dianying 1 dianshi 2
check list_two '
ok = (len(d["items"]) == 30 and d["items"][0]["detailUrl"].endswith("/m/ds0031.html")
      and not set(i["title"] for i in d["items"]) & set(i["title"] for i in load("list1")["items"]))' \
  "two loads: the second page replaces the first"

run list_past list dianying 1 dianying 25
check list_past 'ok = d["items"] == []' "a page past the end has the markers and no entries, so the list ends empty"

for format in png jpg gif; do
  url=$(python3 -c "import json,sys; print([i['posterUrl'] for i in json.load(open(sys.argv[1]))['items'] if i['posterUrl'].endswith('.$format')][0])" "$tmp/list1.json")
  magic=$(curl -s "$url" | head -c 4 | od -An -tx1 | tr -d ' \n')
  case $format in
    png) [[ $magic == 89504e47 ]] ;;
    jpg) [[ $magic == ffd8ff* ]] ;;
    gif) [[ $magic == 47494638 ]] ;;
  esac || fail "poster $url is not a $format image (starts with $magic)"
done
pass "posters come as PNG, JPEG and GIF"

# ---- detail pages ----------------------------------------------------------------------------
film=$(python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['items'][0]['detailUrl'])" "$tmp/list1.json")
run film detail dianying "$film"
check film '
first = load("list1")["items"][0]
s = d["sources"]
ok = (d["title"] == first["title"] and d["posterUrl"] == first["posterUrl"] and len(d["synopsis"]) > 10
      and 1 <= len(s) <= 4 and all(x["name"] and len(x["episodes"]) == 1 and x["episodes"][0]["name"] == "" for x in s)
      and [x["episodes"][0]["url"] for x in s] == [base + "/v/dy0001/%d.html" % k for k in range(1, len(s) + 1)]
      and d["playUrl"] == s[0]["episodes"][0]["url"])' "film detail: title, poster, synopsis and 1 to 4 play sites"

run series detail dianshi "$base/m/ds0001.html"
check series '
s = d["sources"]
e = s[0]["episodes"]
ok = (len(s) == 1 and s[0]["name"] == "" and 1 <= len(e) <= 60 and all(x["name"] == "" for x in e)
      and [x["url"] for x in e] == [base + "/v/ds0001/%d.html" % k for k in range(1, len(e) + 1)]
      and d["title"] and d["synopsis"])' "series detail: one source holding up to 60 episodes in order"

run animation detail dongman "$base/m/dm0002.html"
check animation 'ok = len(d["sources"]) == 1 and 1 <= len(d["sources"][0]["episodes"]) <= 60' \
  "animation detail takes the series layout"

run variety detail zongyi "$base/m/zy0001.html"
check variety '
e = d["sources"][0]["episodes"]
ok = (len(d["sources"]) == 1 and len(e) >= 4
      and all(re.fullmatch(r"\d{4}-\d{2}-\d{2} 第\d+期：\S+", x["name"]) for x in e)
      and all(x["url"].startswith(base + "/v/zy0001/") for x in e))' "variety detail: dated episodes named DATE TITLE"

run film_then_variety detail dianying "$film" zongyi "$base/m/zy0001.html"
check film_then_variety '
f, v = load("film"), load("variety")
s = d["sources"]
ok = (d["title"] == v["title"] and len(s) == len(f["sources"]) and s[0]["name"] == f["sources"][0]["name"]
      and s[0]["episodes"] == v["sources"][0]["episodes"] and s[1:] == f["sources"][1:])' \
  "variety after film: only source 1 gets new episodes, the film's site names stay"

run film_then_failure detail dianying "$film" dianying "http://127.0.0.1:1/m/dy0001.html"
check film_then_failure 'ok = d == load("film") and reasons == ["connection refused"]' "a failed later detail load leaves the record as it was"

run unknown_detail detail dianying "$base/m/dy9999.html"
check unknown_detail 'ok = d["title"] == "" and len(d["sources"]) == 1 and d["sources"][0]["episodes"] == [{"name": "", "url": ""}]' \
  "an unknown title gives a page without a head, so the new record stays empty"

# ---- search and suggestions ------------------------------------------------------------------
run search_title search 星河
check search_title '
items = d["items"]
ok = (d["result"] == len(items) > 0 and all("星河" in i["title"] for i in items)
      and all(i["category"] in ("dianying", "dianshi", "dongman", "zongyi") for i in items)
      and all(i["detailUrl"].startswith(base + "/m/") and i["posterUrl"].startswith(base + "/poster/") for i in items))' \
  "search by title: main layout, categories set, absolute addresses"

run search_synopsis search 邮递员
check search_synopsis '
items = d["items"]
ok = d["result"] == 0 and len(items) > 0 and all(i["category"] == "" and i["title"] and i["detailUrl"].startswith(base + "/m/") for i in items)' \
  "a word found only in synopses: fallback layout, result 0, entries without category"

run search_none search 不存在的词语
check search_none 'ok = d == {"result": 0, "items": []} and reasons == ["no match"]' "a word found nowhere: result 0, no entries, named no match"

run suggest suggest 星
check suggest 'ok = 0 < len(d["suggestions"]) <= 10 and all("星" in s for s in d["suggestions"])' \
  "suggestions for a Chinese keyword arrive in GBK and come back as UTF-8 titles"

run suggest_none suggest 不存在的词语
check suggest_none 'ok = d == {"suggestions": []} and reasons == ["no match"]' "no suggestions for a word found nowhere, named no match"

# ---- parse page and sample video ----------------------------------------------------------------
play=$(python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['playUrl'])" "$tmp/film.json")
page=$(curl -s "$base/webcloud/?v=$play")
grep -q '<video src="/media/sample.webm" autoplay muted loop' <<<"$page" ||
  fail "the parse page for $play has no autoplaying video: $page"
curl -s "$base/webcloud/?v=http://elsewhere.invalid/a.html" | grep -q 'http://elsewhere.invalid/a.html' ||
  fail "the parse page does not name an address it has no video for"
[[ $(curl -s "$base/media/sample.webm" | head -c 4 | od -An -tx1 | tr -d ' \n') == 1a45dfa3 ]] ||
  fail "the sample video is not a WebM file"
[[ $(curl -s -o /dev/null -w '%{http_code} %{size_download}' -H 'Range: bytes=0-99' "$base/media/sample.webm") == "206 100" ]] ||
  fail "the sample video does not answer range requests"
pass "parse page plays the sample video (with range support) or names an unknown address"

# ---- request log ---------------------------------------------------------------------------------
python3 - "$tmp/requests.jsonl" <<'EOF' || fail "the request log does not show the client's requests as sent"
import json, os, sys
base = os.environ["base"]
lines = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
assert all({"time", "method", "path", "query", "headers"} <= set(l) for l in lines)
def find(path, query=None):
    for l in lines:
        if l["path"] == path and (query is None or l["query"] == query):
            return l
    raise AssertionError("no request for %s %s" % (path, query))
page_agent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"
fetch_agent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"
l = find("/dianying/list", "rank=rankhot&cat=all&area=all&act=all&year=all&pageno=1")
assert l["method"] == "GET" and l["headers"]["User-Agent"] == page_agent, l
assert l["headers"].get("Referer") == base + "/dianying/list?" + l["query"], l
assert find("/dianying/list", "rank=rankhot&cat=all&area=all&act=all&year=all&pageno=25")
assert find("/m/dy0001.html")["headers"]["User-Agent"] == fetch_agent
assert find("/index.php", "kw=%E6%98%9F%E6%B2%B3")["headers"]["User-Agent"] == page_agent
assert find("/su", "wd=%E6%98%9F")["headers"]["User-Agent"] == page_agent
EOF
pass "the request log names every request with its query and headers"

# ---- a catalogue of the user's own (--data) -------------------------------------------------------
mkdir -p "$tmp/own"
curl -s -o "$tmp/own/cover.png" "$base/poster/dy0001.png"
stop_service
cat >"$tmp/own/catalogue.json" <<'JSON'
{
  "titles": {
    "dianying": [{"title": "自制影片甲", "synopsis": "只在这份目录里出现的影片。", "sites": ["站点一", "站点二"], "poster": "gif"}],
    "dianshi": [{"title": "自制剧集", "synopsis": "一共十集。", "episodes": 10, "posterFile": "cover.png"}],
    "zongyi": [{"title": "自制综艺", "synopsis": "每周一期。",
                "episodes": [{"date": "2026-03-14", "name": "第2期：开场"}, {"date": "2026-03-07", "name": "第1期：试播"}]}]
  }
}
JSON
start_service --data "$tmp/own" --delay-ms 20
run own_list list dianying 1
check own_list 'ok = [(i["title"], i["detailUrl"], i["posterUrl"]) for i in d["items"]] == [("自制影片甲", base + "/m/dy0001.html", base + "/poster/dy0001.gif")]' \
  "--data: the list holds exactly the user's titles"
run own_film detail dianying "$base/m/dy0001.html"
check own_film 'ok = d["synopsis"] == "只在这份目录里出现的影片。" and [s["name"] for s in d["sources"]] == ["站点一", "站点二"]' \
  "--data: a film with its own play sites"
run own_variety detail zongyi "$base/m/zy0001.html"
check own_variety 'ok = [e["name"] for e in d["sources"][0]["episodes"]] == ["2026-03-14 第2期：开场", "2026-03-07 第1期：试播"]' \
  "--data: a variety show with its own dated episodes"
run own_series detail dianshi "$base/m/ds0001.html"
check own_series 'ok = len(d["sources"][0]["episodes"]) == 10 and d["posterUrl"] == base + "/poster/ds0001.png"' \
  "--data: a series with ten episodes and its own poster file"
cmp -s "$tmp/own/cover.png" <(curl -s "$base/poster/ds0001.png") || fail "--data: the poster file is not served as it is"
pass "--data: a poster file is served as it is"
run own_empty list dongman 1
check own_empty 'ok = d["items"] == []' "--data: a category without titles lists nothing"
stop_service

# ---- fault modes and a clean stop ----------------------------------------------------------------
# Keywords whose requests fail: 月 (%E6%9C%88) is cut off half-way, 雨 (%E9%9B%A8) answers with an
# error status, on the search page (kw=) and at the suggestion service (wd=).
start_service --log "$tmp/faults.jsonl" --fault 'status500:/dianying/list' --fault 'empty:/dianshi/list.*pageno=2$' \
  --fault 'reset:/dongman/list.*pageno=2$' --fault 'garbage:/zongyi/list.*pageno=2$' \
  --fault 'status500:/dianshi/list.*pageno=3$' --fault 'status503:/dongman/list.*pageno=3$' \
  --fault 'stall:/m/dy0002' --fault 'huge:/m/dy0003' --fault 'trickle:/m/dy0004' \
  --fault 'reset:/m/ds0002' --fault 'status500:/m/dm0003' \
  --fault 'reset:kw=%E6%9C%88' --fault 'status500:kw=%E9%9B%A8' --fault 'reset:wd=%E6%9C%88' \
  --fault 'status503:wd=%E9%9B%A8'

[[ $(curl -s -o /dev/null -w '%{http_code}' "$base/dianying/list?pageno=1") == 500 ]] || fail "status500 does not answer 500"
run fault500 list dianying 1
check fault500 'ok = d["items"] == [] and reasons == ["HTTP status 500"]' "status500 on the list: an error page, no entries, the status named, exit 0"
python3 - "$tmp/faults.jsonl" <<'EOF' || fail "the request log does not name the fault applied"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
assert [l.get("fault") for l in lines if l["path"] == "/dianying/list"] == ["status500", "status500"], lines
assert all("fault" not in l for l in lines if l["path"] == "/")
EOF
pass "the request log names the fault applied"

run fault_empty list dianshi 1 dianshi 2
check fault_empty 'ok = len(d["items"]) == 30 and d["items"][0]["detailUrl"].endswith("/m/ds0001.html") and reasons == ["no match"]' \
  "a later load that fetches nothing keeps the earlier entries and is named no match"

run fault_reset list dongman 1 dongman 2
check fault_reset 'ok = d["items"] == load("list_dongman_1")["items"] and reasons == ["cut off"]' \
  "a later list load reset mid-body keeps the earlier entries and is named cut off"
run fault_list500 list dianshi 1 dianshi 3
check fault_list500 'ok = d["items"] == load("list_dianshi_1")["items"] and reasons == ["HTTP status 500"]' \
  "a later list load answered with status 500 keeps the earlier entries"
run fault_list503 list dongman 1 dongman 3
check fault_list503 'ok = d["items"] == load("list_dongman_1")["items"] and reasons == ["HTTP status 503"]' \
  "a later list load answered with status 503 keeps the earlier entries"
run fault_garbage list zongyi 1 zongyi 2
check fault_garbage 'ok = isinstance(d["items"], list) and len(d["items"]) <= 30' "random bytes: the inspector survives"

[[ $(curl -s -o /dev/null -w '%{size_download}' "$base/m/dy0003.html") == 83886080 ]] || fail "huge does not send 80 MiB"
pass "huge sends an 80 MiB body"

# ---- later loads that fail leave what the earlier ones left ------------------------------------
run fault_series_reset detail dianshi "$base/m/ds0001.html" dianshi "$base/m/ds0002.html"
check fault_series_reset 'ok = d == load("series") and reasons == ["cut off"]' "a later series page cut off mid-transfer leaves the record as it was"
run fault_detail500 detail dongman "$base/m/dm0002.html" dongman "$base/m/dm0003.html"
check fault_detail500 'ok = d == load("animation") and reasons == ["HTTP status 500"]' "a later detail page with status 500 leaves the record as it was"
run fault_huge_detail detail dianying "$film" dianying "$base/m/dy0003.html"
check fault_huge_detail 'ok = d == load("film") and reasons == ["size cap"] and "8 MiB" in failures[0]["detail"]' "a later detail page past 8 MiB is broken off and leaves the record as it was"

run fault_search_reset search 星河 月
check fault_search_reset 'ok = d == {"result": -1, "items": load("search_title")["items"]} and reasons == ["cut off"]' \
  "a later search page cut off mid-transfer answers -1 and keeps the earlier results"
run fault_search500 search 星河 雨
check fault_search500 'ok = d == {"result": -1, "items": load("search_title")["items"]} and reasons == ["HTTP status 500"]' \
  "a later search page with status 500 answers -1 and keeps the earlier results"
run fault_suggest503 suggest 雨
check fault_suggest503 'ok = d == {"suggestions": []} and reasons == ["HTTP status 503"]' "suggestions answered with status 503: none (not the error page's quoted texts)"
run fault_suggest_reset suggest 月
check fault_suggest_reset 'ok = d == {"suggestions": []} and reasons == ["cut off"]' "suggestions cut off mid-transfer: none"

# The budgets, in real time: 15 s without a byte, 30 s in all.
curl -s -o "$tmp/trickled" -m 3 "$base/m/dy0004.html"
[[ $? == 28 ]] && (($(stat -c %s "$tmp/trickled") >= 2 && $(stat -c %s "$tmp/trickled") <= 4)) ||
  fail "trickle does not send one byte a second ($(stat -c %s "$tmp/trickled") bytes in 3 s)"
pass "trickle sends the body one byte a second"
start=$SECONDS
run fault_stall detail dianying "$film" dianying "$base/m/dy0002.html"
took=$((SECONDS - start))
check fault_stall 'ok = d == load("film") and reasons == ["time-out"] and "15 s" in failures[0]["detail"]' "a detail page that stalls is given up and leaves the record as it was"
((took >= 14 && took <= 25)) || fail "a stalled detail page was given up after ${took} s, not after 15 s without a byte"
pass "a stalled detail page is given up after 15 s without a byte (${took} s)"
start=$SECONDS
run fault_trickle detail dianying "$film" dianying "$base/m/dy0004.html"
took=$((SECONDS - start))
check fault_trickle 'ok = d == load("film") and reasons == ["time-out"] and "30 s" in failures[0]["detail"]' "a detail page that trickles is given up and leaves the record as it was"
((took >= 29 && took <= 40)) || fail "a trickling detail page was given up after ${took} s, not after 30 s"
pass "a trickling detail page is given up after 30 s in all (${took} s)"

curl -s -o "$tmp/stalled" -m 2 "$base/m/dy0002.html"
[[ $? == 28 && -s $tmp/stalled ]] || fail "stall does not send part of the page and then stop"
pass "stall sends part of the page, then nothing"

# A stalled answer is still pending when the service is told to stop: it must end promptly.
curl -s -o /dev/null -m 60 "$base/m/dy0002.html" &
stalled_client=$!
sleep 0.5
kill -TERM "$service_pid"
for _ in $(seq 100); do
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$service_pid" 2>/dev/null && fail "zorvane-catalogue is still running 10 s after SIGTERM"
wait "$service_pid"
rc=$?
service_pid=
wait "$stalled_client" 2>/dev/null
[[ $rc == 0 ]] || fail "zorvane-catalogue exited $rc on SIGTERM"
pass "SIGTERM stops the service cleanly, also with a stalled answer pending"

# ---- usage errors ------------------------------------------------------------------------------
for args in "list dianying" "list dianying one" "detail dianying" "search" "suggest a b" "frobnicate" "" \
  "list nosuchcat 1" "list dianying 1 nosuchcat 2" "detail nosuchcat $base/m/dy0001.html" "--budget 0 check" \
  "--budget soon check" "--base" "--frobnicate x check"; do
  # shellcheck disable=SC2086
  "$inspect" $args >/dev/null 2>"$tmp/usage.err"
  rc=$?
  [[ $rc == 2 && -s $tmp/usage.err ]] || fail "zorvane-inspect $args should exit 2 with a message (exit $rc)"
done
pass "usage errors exit 2 with a message"

echo "all $passed checks passed"
