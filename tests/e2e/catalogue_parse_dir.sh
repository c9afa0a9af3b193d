#!/bin/bash
# zorvane-catalogue --parse-dir: the parse page and its files come from a folder of the test's own,
# with content types by extension and range requests, and /webcloud/report answers 204 so that a
# page can report events through the request log. Runs in a network namespace of its own.
set -u

build=${1:?usage: catalogue_parse_dir.sh BUILD_DIR}
[[ ${ZORVANE_PRIVATE_NET:-} == "$(readlink /proc/self/ns/net)" ]] ||
  exec "$(dirname "$0")/../support/in_private_net.sh" bash "$0" "$@"
service=$build/tools/catalogue_service/zorvane-catalogue
base=http://127.0.0.1:8470

source "$(dirname "$0")/../support/service_checks.sh" parse-dir 300

# get NAME PATH [CURL OPTIONS...]: the body goes to NAME.body; sets status and type.
get() {
  local name=$1 path=$2
  shift 2
  local out
  out=$(curl -s --path-as-is -o "$tmp/$name.body" -D "$tmp/$name.head" -w '%{http_code} %{content_type}' \
    "$@" "$base$path") || fail "GET $path: curl failed"
  status=${out%% *}
  type=${out#* }
}

# ---- options -----------------------------------------------------------------------------------
"$service" --help | grep -q -- '--parse-dir DIR' || fail "--help does not describe --parse-dir"
"$service" --parse-dir "$tmp/none" 2>"$tmp/missing.err"
[[ $? == 2 ]] || fail "--parse-dir with a folder that does not exist should exit 2"
grep -q -- "--parse-dir" "$tmp/missing.err" || fail "the error for a missing folder does not name the option"
"$service" --parse-dir 2>/dev/null
[[ $? == 2 ]] || fail "--parse-dir without a value should exit 2"
pass "--help describes --parse-dir; a missing folder or value exits 2"

# ---- the folder ----------------------------------------------------------------------------------
dir=$tmp/parse
mkdir -p "$dir/hls"
echo 'secret beside the folder' >"$tmp/secret.txt"
printf '<!doctype html><title>first</title>' >"$dir/index.html"
printf 'console.log(1);' >"$dir/page.js"
printf '{"format":"mp4"}' >"$dir/format.json"
printf '#EXTM3U\n' >"$dir/hls/stream.m3u8"
head -c 5000 /dev/urandom >"$dir/hls/segment0.ts"
head -c 3000 /dev/urandom >"$dir/clip.webm"
head -c 100000 /dev/urandom >"$dir/clip.mp4"
head -c 100 /dev/urandom >"$dir/init.m4s"
printf 'x' >"$dir/blob.xyz"

start_service --parse-dir "$dir" --log "$tmp/requests.jsonl"

get page '/webcloud/?v=http://127.0.0.1:8470/v/dy0001/1.html'
[[ $status == 200 && $type == text/html* ]] || fail "/webcloud/?v=… answered $status $type"
cmp -s "$tmp/page.body" "$dir/index.html" || fail "/webcloud/?v=… is not the folder's index.html"
get page_bare /webcloud
{ [[ $status == 200 ]] && cmp -s "$tmp/page_bare.body" "$dir/index.html"; } || fail "/webcloud is not the folder's index.html"
pass "/webcloud/?v=ADDRESS and /webcloud answer the folder's index.html"

# Each file is read when asked for, so a test may change it while the service runs.
printf '<!doctype html><title>second</title>' >"$dir/index.html"
get page2 '/webcloud/?v=http://127.0.0.1:8470/v/dy0002/1.html'
cmp -s "$tmp/page2.body" "$dir/index.html" || fail "a changed index.html is not served: $(cat "$tmp/page2.body")"
printf '{"format":"hls"}' >"$dir/format.json"
get format /webcloud/format.json
[[ $(cat "$tmp/format.body") == '{"format":"hls"}' ]] || fail "a changed format.json is not served"
pass "a file changed while the service runs is served as it is now"

check_type() { # PATH FILE TYPE-PREFIX
  get file "$1"
  [[ $status == 200 ]] || fail "$1 answered $status"
  [[ $type == "$3"* ]] || fail "$1 has the content type '$type', expected $3"
  cmp -s "$tmp/file.body" "$2" || fail "$1 is not the bytes of $2"
}
check_type /webcloud/page.js "$dir/page.js" text/javascript
check_type /webcloud/format.json "$dir/format.json" application/json
check_type /webcloud/hls/stream.m3u8 "$dir/hls/stream.m3u8" application/vnd.apple.mpegurl
check_type /webcloud/hls/segment0.ts "$dir/hls/segment0.ts" video/mp2t
check_type /webcloud/clip.webm "$dir/clip.webm" video/webm
check_type /webcloud/clip.mp4 "$dir/clip.mp4" video/mp4
check_type /webcloud/init.m4s "$dir/init.m4s" video/iso.segment
check_type /webcloud/blob.xyz "$dir/blob.xyz" application/octet-stream
check_type /webcloud/index.html "$dir/index.html" text/html
pass "files and files in subfolders come with a content type by extension"

get range /webcloud/clip.mp4 -H 'Range: bytes=1000-1999'
[[ $status == 206 ]] || fail "a range request answered $status, not 206"
grep -qi '^content-range: bytes 1000-1999/100000' "$tmp/range.head" ||
  fail "a range request's Content-Range: $(grep -i '^content-range' "$tmp/range.head")"
cmp -s "$tmp/range.body" <(tail -c +1001 "$dir/clip.mp4" | head -c 1000) || fail "a range request's bytes are not the file's"
get tail /webcloud/clip.mp4 -H 'Range: bytes=99990-'
[[ $status == 206 && $(stat -c %s "$tmp/tail.body") == 10 ]] || fail "an open range answered $status with $(stat -c %s "$tmp/tail.body") bytes"
pass "range requests answer 206 with the file's bytes"

get report '/webcloud/report?event=playing&time=1.25&format=mp4'
[[ $status == 204 && ! -s $tmp/report.body ]] || fail "/webcloud/report answered $status with $(stat -c %s "$tmp/report.body") bytes"
get report_bare /webcloud/report
[[ $status == 204 ]] || fail "/webcloud/report without a query answered $status"
grep -q '"path":"/webcloud/report","query":"event=playing&time=1.25&format=mp4"' "$tmp/requests.jsonl" ||
  fail "the report is not in the request log"
pass "/webcloud/report answers 204 with no body and its query is in the request log"

for path in /webcloud/../secret.txt /webcloud/%2e%2e/secret.txt /webcloud/hls/../../secret.txt \
  /webcloud//etc/passwd /webcloud/missing.js /webcloud/hls /webcloud/./page.js; do
  get outside "$path"
  [[ $status == 404 ]] || fail "$path answered $status, not 404"
  ! grep -q "secret beside" "$tmp/outside.body" || fail "$path served the file beside the folder"
done
pass "names with '..', '.' or empty parts, folders and missing files answer 404"

get poster /poster/dy0001.png
[[ $status == 200 && $type == image/png ]] || fail "the catalogue's posters are no longer served ($status $type)"
pass "the rest of the catalogue is served as before"
stop_service

# ---- without the option, the built-in parse page -------------------------------------------------
start_service
get builtin '/webcloud/?v=http://127.0.0.1:8470/v/dy0001/1.html'
{ [[ $status == 200 ]] && grep -q 'sample.webm' "$tmp/builtin.body"; } || fail "without --parse-dir the built-in page does not play the sample"
get builtin_report /webcloud/report
[[ $status != 204 ]] || fail "without --parse-dir /webcloud/report answers 204"
pass "without --parse-dir the built-in parse page is served"
stop_service
echo "$passed passed, 0 failed"
