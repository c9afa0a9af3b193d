#!/usr/bin/env bash
# Real formats play in the player page's web view: zorvane under its own X server with openbox,
# against zorvane-catalogue --parse-dir, whose parse page is written here. It plays, one after
# another, an H.264/AAC MP4, an HLS stream through hls.js (Media Source Extensions), a VP9 WebM and
# a VP8 WebM, muted, and last an unmuted MP4 that the page starts with play() at load, with no user
# gesture. The page reports the video's events to /webcloud/report, which the service's request
# log keeps; each format must report `playing`, its reported time must advance by a second, and two
# screenshots of the video's area a second apart must differ.
#
# The media are made here with ffmpeg. hls.js comes from the npm registry at a pinned version,
# checked against its published integrity, and is kept in BUILD/test-cache for the next run.
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

hls_version=1.7.4
hls_integrity=sha512-3GlxGdPvT2YHvQYOt+yOzT/DEior/qJVNIylHA77kgeoBTdQQqi70GwefNEUmHQeNGyjC8U62+bruqW/Tpm+tg==
hls_js=$build/test-cache/hls.js-$hls_version/hls.min.js

# Fetched before entering the private network namespace, which reaches nothing outside.
if [[ ! -s $hls_js ]]; then
  command -v npm >/dev/null || { echo "FAIL: npm is missing (scripts/install-deps.sh installs it)"; exit 1; }
  mkdir -p "$build/test-cache"
  fetch=$(mktemp -d "$build/test-cache/fetch.XXXXXX")
  (cd "$fetch" && npm pack --silent "hls.js@$hls_version" >/dev/null) ||
    { rm -rf "$fetch"; echo "FAIL: npm pack hls.js@$hls_version failed"; exit 1; }
  got=sha512-$(python3 -c 'import base64, hashlib, sys; print(base64.b64encode(hashlib.sha512(open(sys.argv[1], "rb").read()).digest()).decode())' \
    "$fetch/hls.js-$hls_version.tgz")
  if [[ $got != "$hls_integrity" ]]; then
    rm -rf "$fetch"
    echo "FAIL: hls.js-$hls_version.tgz has the integrity $got, expected $hls_integrity"
    exit 1
  fi
  tar -xzf "$fetch/hls.js-$hls_version.tgz" -C "$fetch" package/dist/hls.min.js
  mkdir -p "$(dirname "$hls_js")"
  mv "$fetch/package/dist/hls.min.js" "$hls_js.part" && mv "$hls_js.part" "$hls_js"
  rm -rf "$fetch"
fi

source "$here/../support/e2e.sh" playback x "$@"
command -v ffmpeg >/dev/null || fail "ffmpeg is missing (scripts/install-deps.sh installs it)"

# --- the media --------------------------------------------------------------------------------------
# Eight seconds of a pattern that changes every frame, with a tone, at 640 x 360.
step "making the media"
parse=$work/parse
mkdir -p "$parse/media/hls"
source_clip=(-f lavfi -i testsrc2=size=640x360:rate=25:duration=8
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=8)
encode() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@" || fail "ffmpeg could not make ${*: -1}"; }
encode "${source_clip[@]}" -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -c:a aac -b:a 96k \
  -movflags +faststart "$parse/media/clip.mp4"
encode -i "$parse/media/clip.mp4" -c copy -f hls -hls_time 2 -hls_playlist_type vod \
  -hls_segment_filename "$parse/media/hls/segment%d.ts" "$parse/media/hls/stream.m3u8"
encode "${source_clip[@]}" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -row-mt 1 -b:v 600k -g 25 \
  -c:a libopus -b:a 64k "$parse/media/clip-vp9.webm"
encode "${source_clip[@]}" -c:v libvpx -deadline realtime -cpu-used 8 -b:v 600k -g 25 \
  -c:a libvorbis -q:a 2 "$parse/media/clip-vp8.webm"
cp "$hls_js" "$parse/hls.min.js"

# --- the parse page ---------------------------------------------------------------------------------
# The format comes from ?format= when the address has one, otherwise from format.json, which the
# page reads at load and then every half second: when it changes, the page loads again, so each
# format starts in a new document.
cat >"$parse/index.html" <<'EOF'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>playback</title>
<style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
video { display: block; width: 100vw; height: 100vh; object-fit: contain; background: #000; }
</style>
<script src="hls.min.js"></script>
</head><body>
<script>
(async function () {
  const load = Math.random().toString(36).slice(2, 10);
  let format = 'none';
  let video = null;
  function report(event, extra) {
    const query = new URLSearchParams({ event: event, format: format, load: load,
                                        time: video ? video.currentTime.toFixed(3) : '0' });
    for (const [name, value] of Object.entries(extra || {}))
      query.set(name, String(value));
    fetch('report?' + query.toString(), { cache: 'no-store' }).catch(function () {});
  }
  async function formatFile() {
    const answer = await fetch('format.json?at=' + Date.now(), { cache: 'no-store' });
    return (await answer.json()).format;
  }

  const asked = new URLSearchParams(location.search).get('format');
  try {
    format = asked || await formatFile();
  } catch (e) {
    format = 'mp4';
  }
  if (!asked) {
    setInterval(async function () {
      try {
        if (await formatFile() !== format)
          location.reload();
      } catch (e) { /* the service may be between answers */ }
    }, 500);
  }

  video = document.createElement('video');
  const sound = format === 'mp4-sound';
  video.muted = !sound;
  video.defaultMuted = !sound;
  video.playsInline = true;
  video.preload = 'auto';
  let lastTimeReport = -1;
  video.addEventListener('loadedmetadata', function () {
    report('loadedmetadata', { width: video.videoWidth, height: video.videoHeight, duration: video.duration });
  });
  video.addEventListener('playing', function () { report('playing'); });
  video.addEventListener('pause', function () { report('pause'); });
  video.addEventListener('ended', function () { report('ended'); });
  video.addEventListener('waiting', function () { report('waiting'); });
  video.addEventListener('timeupdate', function () {
    const now = performance.now();
    if (now - lastTimeReport < 500)
      return;
    lastTimeReport = now;
    report('timeupdate');
  });
  video.addEventListener('error', function () {
    report('error', { code: video.error ? video.error.code : 0, message: video.error ? video.error.message : '' });
  });
  document.body.appendChild(video);

  const sources = { 'mp4': 'media/clip.mp4', 'mp4-sound': 'media/clip.mp4', 'vp9': 'media/clip-vp9.webm',
                    'vp8': 'media/clip-vp8.webm' };
  if (format === 'hls') {
    if (window.Hls && Hls.isSupported()) {
      const hls = new Hls();
      hls.on(Hls.Events.ERROR, function (event, data) {
        report('hlserror', { fatal: data.fatal, type: data.type, details: data.details });
      });
      hls.loadSource('media/hls/stream.m3u8');
      hls.attachMedia(video);
      report('setup', { path: 'hls.js', hls: Hls.version });
    } else if (video.canPlayType('application/vnd.apple.mpegurl')) {
      video.src = 'media/hls/stream.m3u8';
      report('setup', { path: 'native' });
    } else {
      report('setup', { path: 'none' });
    }
  } else if (sources[format]) {
    video.src = sources[format];
    report('setup', { path: 'file', sound: sound });
  } else {
    report('setup', { path: 'unknown-format' });
  }
  // Started from the page's own script at load: no user gesture comes before it.
  video.play().then(function () { report('play-resolved'); },
                    function (e) { report('rejected', { name: e.name, message: e.message }); });
})();
</script>
</body></html>
EOF

# The page's reports for one format, from the request log: the last load's, as shell assignments
# (state) or as a line a person reads (story).
cat >"$work/reports.py" <<'EOF'
import json, sys, urllib.parse
mode, log, format = sys.argv[1:4]
reports = []
try:
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            try:
                request = json.loads(line)
            except ValueError:
                continue
            if request.get("path") != "/webcloud/report":
                continue
            query = dict(urllib.parse.parse_qsl(request.get("query", ""), keep_blank_values=True))
            if query.get("format") == format:
                reports.append(query)
except FileNotFoundError:
    pass
loads = [r.get("load") for r in reports]
last = reports[-1].get("load") if reports else None
mine = [r for r in reports if r.get("load") == last]
def time(r):
    try:
        return float(r.get("time", "0"))
    except ValueError:
        return 0.0
if mode == "state":
    playing = [i for i, r in enumerate(mine) if r.get("event") == "playing"]
    advanced = 0
    if playing:
        start = time(mine[playing[0]])
        advanced = int(any(time(r) >= start + 1.0 for r in mine[playing[0]:]))
    setup = [r for r in mine if r.get("event") == "setup"]
    rejected = [r.get("name", "") for r in mine if r.get("event") == "rejected"]
    failed = [r for r in mine if r.get("event") == "error" or (r.get("event") == "hlserror" and r.get("fatal") == "true")]
    print(f"playing={int(bool(playing))} advanced={advanced} path={setup[0].get('path', '') if setup else ''} "
          f"rejected={rejected[0] if rejected else ''} failed={int(bool(failed))}")
else:
    def show(r):
        extra = ",".join(f"{k}={v}" for k, v in r.items() if k not in ("event", "format", "load", "time"))
        return f"{r.get('event')}@{r.get('time')}" + (f"({extra})" if extra else "")
    print(f"{len(set(loads))} load(s), the last one's {len(mine)} report(s): " + " ".join(show(r) for r in mine[-24:])
          if mine else "no reports")
EOF
state() { python3 "$work/reports.py" state "$log" "$1"; }
story() { python3 "$work/reports.py" story "$log" "$1"; }

# --- the window ---------------------------------------------------------------------------------
origin() {
  local info
  info=$(xwininfo -id "$window")
  X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
}
# NAME: the web view's area of the player page, in the window's client coordinates.
video_shot() {
  import -window root "$work/$1.full.png"
  origin
  convert "$work/$1.full.png" -crop "800x560+$((X + 110))+$((Y + 80))" +repage "$work/$1.png"
}

echo '{"format":"mp4"}' >"$parse/format.json"
start_service --parse-dir "$parse" --log "$log"
start_openbox

step "start, open the first film"
start_zorvane
expect_requests '^/dianying/list\?.*pageno=1$' 1 "start"
expect_requests '^/poster/dy' 30 "start"
xdotool mousemove --window "$window" 167 159 click 1
expect_requests '^/m/dy' 1 "tile"
expect_requests '^/webcloud/\?v=.*/v/dy[0-9]+/1\.html$' 1 "tile: the parse page"

# --- each format ------------------------------------------------------------------------------------
plays() { # FORMAT WHAT
  local format=$1 what=$2 playing advanced path rejected failed n
  step "$what"
  echo "{\"format\":\"$format\"}" >"$parse/format.json"
  wait_for "eval \"\$(state $format)\"; (( playing && advanced )) || [[ -n \$rejected ]] || (( failed ))" 200 || true
  eval "$(state "$format")"
  [[ -z $rejected ]] || fail "$what: play() was rejected with $rejected; the page reported: $(story "$format")"
  ((!failed)) || fail "$what: the video reported an error; the page reported: $(story "$format")"
  ((playing)) || fail "$what: no 'playing' in 20 s; the page reported: $(story "$format")"
  ((advanced)) || fail "$what: the reported time did not advance by 1 s in 20 s; the page reported: $(story "$format")"
  if [[ $format == hls ]]; then
    [[ $path == hls.js ]] || fail "$what: the page did not play through hls.js but '$path'; it reported: $(story "$format")"
  fi
  video_shot "$format-a"
  sleep 1
  video_shot "$format-b"
  n=$(differing "$format-a" "$format-b")
  ((n >= 1000)) || fail "$what: the video's area did not change in a second ($n pixels differ); the page reported: $(story "$format")"
  echo "   $what plays: $n pixels changed in a second; $(story "$format" | cut -c1-200)"
}

plays mp4 "H.264/AAC MP4"
plays hls "HLS through hls.js"
plays vp9 "VP9 WebM"
plays vp8 "VP8 WebM"
plays mp4-sound "autoplay with sound (an unmuted MP4 started at load)"
echo "playback passed: mp4, hls (hls.js $hls_version), vp9, vp8 and unmuted autoplay played; $(wc -l <"$log") requests logged"
