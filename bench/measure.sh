#!/usr/bin/env bash
# Zorvane's speed and memory figures in one table, each measured against its baseline in this one
# run, against the demo catalogue service answering after 100 ms, in a network namespace and under
# an X server of their own:
#   bench/measure.sh [BUILD_DIR]      (a Release build with the bench targets and zorvane built)
#
# - pages as sent by the service (list, film, series and variety detail, search): converted and
#   scraped, against one memmem scan of the same bytes (zorvane_bench --served);
# - 1 MB hostile pages, the same way (zorvane_bench);
# - the search page shown and the 30th browse poster shown (zorvane_pages_bench);
# - the window shown after start, against a bare GTK window plus one list round trip, timed from
#   outside by the X server's map notification (zorvane_map_watch), with where the time goes, from
#   the service's request log;
# - the window shown after start with the service answering at once, against a bare GTK window, and
#   the first frame drawn into it after the map, against the bare window's, from the X server's
#   damage reports (zorvane_map_watch --first-frame);
# - memory after 50 page changes against after the first (zorvane_memory_bench);
# - peak threads paging past hanging posters, and memory after 30 posters broken off at their cap
#   (bench/poster_stress.sh, in a namespace of its own);
# - the CPU that playing the demo's video costs zorvane and its web processes, against gst-play-1.0
#   playing it at the browser's size (bench/playback_cpu.sh, in a namespace and X server of its
#   own), with the X servers' share and the frames a second beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [[ ${ZORVANE_PRIVATE_NET:-} != "$(readlink /proc/self/ns/net)" ]]; then
  exec bash "$root/tests/support/in_private_net.sh" bash "$root/tests/support/with_xvfb.sh" bash "$0" "$build"
fi
for program in tools/catalogue_service/zorvane-catalogue zorvane bench/zorvane_bench bench/zorvane_pages_bench \
  bench/zorvane_memory_bench bench/zorvane_poster_stress_bench bench/zorvane_bare_window bench/zorvane_map_watch bench/zorvane_frame_watch; do
  [[ -x $build/$program ]] || { echo "missing $build/$program: build it first" >&2; exit 1; }
done

work=$(mktemp -d)
service=
cleanup() {
  [[ -z $service ]] || { kill "$service" 2>/dev/null; wait "$service" 2>/dev/null; } || true
  rm -rf "$work"
}
trap cleanup EXIT
"$build/tools/catalogue_service/zorvane-catalogue" --delay-ms 100 --log "$work/service.log" >/dev/null 2>&1 &
service=$!
for _ in $(seq 100); do
  (exec 3<>/dev/tcp/127.0.0.1/8470) 2>/dev/null && break
  sleep 0.05
done
site=http://127.0.0.1:8470

echo "== pages as sent, and hostile pages: converted and scraped against memmem" >&2
mkdir "$work/served"
curl -sf -o "$work/served/list.html" "$site/dianying/list?rank=rankhot&cat=all&area=all&act=all&year=all&pageno=1"
curl -sf -o "$work/served/detail-film.html" "$site/m/dy0001.html"
curl -sf -o "$work/served/detail-series.html" "$site/m/ds0001.html"
curl -sf -o "$work/served/detail-variety.html" "$site/m/zy0001.html"
curl -sf -o "$work/served/search.html" "$site/index.php?kw=%E5%A4%9C"
"$build/bench/zorvane_bench" --served "$work/served" --table --benchmark_filter='^served' >"$work/scrape.txt" 2>&1

echo "== search page and 30th poster" >&2
"$build/bench/zorvane_pages_bench" >"$work/pages.txt"

echo "== memory over 50 page changes" >&2
"$build/bench/zorvane_memory_bench" >"$work/memory.txt"

echo "== poster workers against hostile poster hosts" >&2
# Its own namespace: its service misbehaves on every poster.
env -u ZORVANE_PRIVATE_NET bash "$root/bench/poster_stress.sh" "$build" >"$work/stress.txt" 2>&1 || true

echo "== window start" >&2
: >"$work/window.txt"
# The first start of each warms the file cache and is not counted.
for run in 0 1 2 3 4 5; do
  line=$("$build/bench/zorvane_map_watch" Zorvane 30000 "$build/zorvane" || true)
  ((run == 0)) || echo "zorvane	$line" >>"$work/window.txt"
  line=$("$build/bench/zorvane_map_watch" "bare window" 30000 "$build/bench/zorvane_bare_window" "bare window" || true)
  ((run == 0)) || echo "bare	$line" >>"$work/window.txt"
  sleep 0.5 # the poster downloads of the ended program are over at the service
done

echo "== window start and first frame, the service answering at once" >&2
kill "$service"
wait "$service" 2>/dev/null || true
service=
"$build/tools/catalogue_service/zorvane-catalogue" --delay-ms 0 >/dev/null 2>&1 &
service=$!
for _ in $(seq 100); do
  (exec 3<>/dev/tcp/127.0.0.1/8470) 2>/dev/null && break
  sleep 0.05
done
: >"$work/first-frame.txt"
# As above, the first start of each is not counted.
for run in $(seq 0 9); do
  line=$("$build/bench/zorvane_map_watch" --first-frame Zorvane 30000 "$build/zorvane" || true)
  ((run == 0)) || echo "zorvane	$line" >>"$work/first-frame.txt"
  line=$("$build/bench/zorvane_map_watch" --first-frame "bare window" 30000 "$build/bench/zorvane_bare_window" "bare window" || true)
  ((run == 0)) || echo "bare	$line" >>"$work/first-frame.txt"
  sleep 0.3
done

echo "== playback CPU against a dedicated player" >&2
# Its own namespace and X server: it starts its own service, and its X server's CPU is then only
# what the playing costs.
env -u ZORVANE_PRIVATE_NET -u ZORVANE_XVFB_DISPLAY bash "$root/bench/playback_cpu.sh" "$build" \
  >"$work/playback.txt" 2>"$work/playback.err" || true

python3 - "$work" <<'EOF'
import json, re, statistics, sys
from datetime import datetime, timezone

work = sys.argv[1]
text = lambda name: open(f"{work}/{name}").read()

rows = []
def row(figure, measured, baseline, ratio, target, met, note=""):
    rows.append((figure, measured, baseline, ratio, target, "met" if met else "MISS", note))

pages = text("pages.txt")
rtt = re.search(r"round trips: list page (\d+) ms, poster (\d+) ms", pages)
list_rtt, poster_rtt = (float(rtt.group(1)), float(rtt.group(2))) if rtt else (0.0, 0.0)

# Pages as sent and hostile pages (CPU time a page, each run as long as the benchmark library
# chooses).
for line in text("scrape.txt").splitlines():
    if not line.startswith("PAGE\t"):
        continue
    _, name, size, scan, whole, convert, halves = line.split("\t")
    size, scan, whole, convert, halves = int(size), float(scan), float(whole), float(convert), float(halves)
    ratio = whole / scan
    note = f"{size / 1024:.0f} KB; conversion {convert * 1e6:.1f} us in one pass, {halves * 1e6:.1f} us through UTF-16 (x{halves / convert:.1f})"
    if name.startswith("served"):
        # "far below one round trip": under 1 % of the list page's round trip.
        row(f"{name[len('served '):]} page as sent, converted+scraped", f"{whole * 1e6:.1f} us", f"{scan * 1e6:.2f} us",
            f"{ratio:.0f}x", f"report; <1% RTT", whole * 1e3 < 0.01 * list_rtt,
            note + f"; {100 * whole * 1e3 / list_rtt:.3f}% of the list round trip" if list_rtt else note)
    else:
        row(name + ", converted+scraped", f"{whole * 1e6:.0f} us", f"{scan * 1e6:.1f} us", f"{ratio:.1f}x", "<= 25x",
            ratio <= 25, note)

for label, target, limit in (("search page shown", ">= 10x", None), ("30th browse poster shown", "<= 1.1x", 1.1)):
    m = re.search(r"\| (" + re.escape(label) + r"[^|]*)\|\s*(\d+) ms \|\s*(\d+) ms \|", pages)
    if not m:
        row(label, "-", "-", "-", target, False, "no figure from zorvane_pages_bench")
        continue
    measured, baseline = float(m.group(2)), float(m.group(3))
    if limit is None:  # a gain: the baseline over the measured time
        gain = baseline / measured
        row(m.group(1).strip(), f"{measured:.0f} ms", f"{baseline:.0f} ms", f"{gain:.1f}x faster", target, gain >= 10)
    else:
        row(m.group(1).strip(), f"{measured:.0f} ms", f"{baseline:.0f} ms", f"{measured / baseline:.2f}x", target,
            measured <= limit * baseline)

# Window start: medians of five starts each.
starts = {"zorvane": [], "bare": []}
ends = []
for line in text("window.txt").splitlines():
    who, *fields = line.split("\t")
    if fields and fields[0] == "MAPPED":
        starts[who].append(float(fields[1]))
        if who == "zorvane":
            ends.append((float(fields[2]), float(fields[3])))
if starts["zorvane"] and starts["bare"]:
    shown = statistics.median(starts["zorvane"])
    bare = statistics.median(starts["bare"])
    baseline = bare + list_rtt
    # Where the time goes, from the service's log: when each start's first list request arrived.
    requests = []
    for line in text("service.log").splitlines():
        entry = json.loads(line)
        if "/list" in entry.get("path", ""):
            when = datetime.strptime(entry["time"].rstrip("Z"), "%Y-%m-%dT%H:%M:%S.%f").replace(tzinfo=timezone.utc)
            requests.append(when.timestamp() * 1000)
    before, after = [], []
    for start, mapped in ends:
        asked = [t for t in requests if start <= t <= mapped]
        if asked:
            before.append(asked[0] - start)
            after.append(mapped - asked[0])
    split = ""
    if before:
        b, a = statistics.median(before), statistics.median(after)
        split = (f"start to the list request at the service {b:.0f} ms (bare window up: {bare:.0f} ms), "
                 f"request to window mapped {a:.0f} ms (the service waits 100 ms)")
    row("window shown after start (bare GTK window + list RTT)", f"{shown:.0f} ms", f"{baseline:.0f} ms",
        f"{shown / baseline:.2f}x", "<= 2x", shown <= 2 * baseline, split)
else:
    row("window shown after start", "-", "-", "-", "<= 2x", False, "a window was not mapped: " + text("window.txt").strip())

# Window start with the service answering at once, and the first frame after the map: medians of
# nine starts each.
mapped = {"zorvane": [], "bare": []}
drawn = {"zorvane": [], "bare": []}
for line in text("first-frame.txt").splitlines():
    who, *fields = line.split("\t")
    if len(fields) >= 2 and fields[0] == "MAPPED":
        mapped[who].append(float(fields[1]))
        if len(fields) >= 5 and fields[4] != "none":
            drawn[who].append(float(fields[4]))
if mapped["zorvane"] and mapped["bare"]:
    shown, bare = statistics.median(mapped["zorvane"]), statistics.median(mapped["bare"])
    row("window shown after start, service at once (bare GTK window)", f"{shown:.0f} ms", f"{bare:.0f} ms",
        f"{shown / bare:.2f}x", "<= 2x", shown <= 2 * bare,
        f"medians of {len(mapped['zorvane'])} and {len(mapped['bare'])} starts")
else:
    row("window shown after start, service at once", "-", "-", "-", "<= 2x", False,
        "a window was not mapped: " + text("first-frame.txt").strip())
if drawn["zorvane"] and drawn["bare"]:
    frame, bare = statistics.median(drawn["zorvane"]), statistics.median(drawn["bare"])
    row("first frame drawn after the map (bare GTK window)", f"{frame:.1f} ms", f"{bare:.1f} ms",
        f"{frame / bare:.1f}x" if bare > 0 else "-", "<= 5 ms", frame <= 5,
        f"from the X server's damage reports; medians of {len(drawn['zorvane'])} and {len(drawn['bare'])} starts")
else:
    row("first frame drawn after the map", "-", "-", "-", "<= 5 ms", False,
        "a window drew nothing after its map: " + text("first-frame.txt").strip())

m = re.search(r"^MEMORY\t(\d+)\t(\d+)\t(\d+)\t(\d+)", text("memory.txt"), re.M)
if m:
    first, last, changes, shown = (int(g) for g in m.groups())
    growth = (last - first) / 1048576
    row(f"memory after {changes} page changes (after the first)", f"{last / 1048576:.1f} MB", f"{first / 1048576:.1f} MB",
        f"{growth:+.1f} MB", "<= +20 MB", growth <= 20, f"{shown} of {changes} changes showed every poster")
else:
    row("memory after 50 page changes", "-", "-", "-", "<= +20 MB", False, "no figure from zorvane_memory_bench")

# Poster workers against hostile poster hosts: threads while paging past hanging posters, and the
# memory that 30 posters broken off at their cap leave behind.
m = re.search(r"^PAGING\t(\d+)\t(\d+)\t(\d+)\t(\d+)\t(\d+)", text("stress.txt"), re.M)
if m:
    before, peak, after, rss_before, rss_after = (int(g) for g in m.groups())
    row("peak threads paging 40x past hanging posters", f"{peak}", f"{before} before", f"{after} after",
        "<= 100", peak <= 100, f"resident {rss_before / 1048576:.1f} MB before, {rss_after / 1048576:.1f} MB after")
else:
    row("peak threads paging past hanging posters", "-", "-", "-", "<= 100", False, "no figure from zorvane_poster_stress_bench")
m = re.search(r"^HUGE\t(\d+)\t(\d+)\t(\d+)", text("stress.txt"), re.M)
if m:
    rss_before, rss_after, failed = (int(g) for g in m.groups())
    growth = (rss_after - rss_before) / 1048576
    row("memory after 30 posters broken off at 16 MiB", f"{rss_after / 1048576:.1f} MB", f"{rss_before / 1048576:.1f} MB",
        f"{growth:+.1f} MB", "<= +20 MB", growth <= 20 and failed == 30, f"{failed} posters tried")
else:
    row("memory after 30 posters broken off at 16 MiB", "-", "-", "-", "<= +20 MB", False, "no figure from zorvane_poster_stress_bench")

# Playback: the CPU of zorvane and its web processes against a dedicated player's, over the same
# window; met only while the video also keeps its frame rate and moves.
m = re.search(r"^PLAYBACK\t" + "\t".join([r"([\d.]+)"] * 9), text("playback.txt"), re.M)
if m and float(m.group(2)) > 0:
    program, player, program_x, player_x, program_fps, player_fps = (float(g) for g in m.groups()[:6])
    changed, player_changed, pairs = (int(g) for g in m.groups()[6:])
    smooth = program_fps >= 0.8 * player_fps and 2 * changed >= pairs
    row("playback CPU, program + web processes (dedicated player)", f"{program:.1f}% core", f"{player:.1f}% core",
        f"{program / player:.1f}x", "<= 1.5x", program <= 1.5 * player and smooth,
        f"X server {program_x:.1f}% (player's {player_x:.1f}%); {program_fps:.0f} frames/s (player {player_fps:.0f}); "
        f"the picture moved in {changed} of {pairs} screenshot pairs (player {player_changed})")
else:
    row("playback CPU, program + web processes (dedicated player)", "-", "-", "-", "<= 1.5x", False,
        "no figure from bench/playback_cpu.sh: " + " ".join(text("playback.err").split()[-30:]))

print(f"Round trips at the service's 100 ms delay: list page {list_rtt:.0f} ms, poster {poster_rtt:.0f} ms\n")
head = ("figure", "measured", "baseline", "ratio", "target", "")
widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(6)]
line = lambda r: "| " + " | ".join(str(r[i]).ljust(widths[i]) for i in range(6)) + " |"
print(line(head))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))
print()
for r in rows:
    if r[6]:
        print(f"- {r[0]}: {r[6]}")
EOF
