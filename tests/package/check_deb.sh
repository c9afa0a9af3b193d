#!/usr/bin/env bash
# Checks the Debian package the way a packager and a user meet it: packs it with cpack from a build
# folder and runs lintian (-I --pedantic: no error, no warning), installs it with apt-get into a
# clean Debian 12 (bookworm, minbase) chroot, where nothing but its dependencies comes with it, checks
# the copyright file, the manual pages, the desktop entry, the AppStream metainfo and the icon it
# brings, and opens Zorvane there as a user of the chroot with a session bus of its own, with the
# desktop entry's Exec command under a private X server, in a network namespace where nothing
# listens on 127.0.0.1:8470 yet. The installed launcher must start the installed catalogue service,
# pass its output on, and the window must show the demo catalogue's posters; a second start must
# exit 0 and leave one window and the service; when Zorvane ends the service must stop.
#
#   tests/package/check_deb.sh [BUILD_DIR [OUT_DIR]]
#
# BUILD_DIR (default build/) is built first. OUT_DIR (default /tmp/zorvane-package-check) receives
# the package, the logs, shot.png (the X screen) and window.png (Zorvane's window).
# Needs root (debootstrap, chroot, mounts) and, on this machine, Xvfb, ImageMagick, xdotool,
# desktop-file-validate and appstreamcli (scripts/packages.txt). It is slow (a few minutes, more
# when the base system is not cached yet), so it is not one of ctest's tests.
# The bootstrapped base system is kept as a tarball: ZORVANE_DEBIAN_BASE, default
# /tmp/fresh-bookworm.tar.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
out=${2:-/tmp/zorvane-package-check}
base=${ZORVANE_DEBIAN_BASE:-/tmp/fresh-bookworm.tar}

fail() {
  echo "FAIL: $*"
  exit 1
}
step() { echo "== $*"; }
[[ $(id -u) == 0 ]] || fail "run as root (debootstrap, chroot and mounts need it)"
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y debootstrap >/dev/null
for tool in cpack dpkg-deb lintian man desktop-file-validate appstreamcli Xvfb import convert identify xdotool unshare ip ss curl; do
  command -v "$tool" >/dev/null || fail "'$tool' is missing (scripts/install-deps.sh installs it)"
done
mkdir -p "$out"
rm -rf "$out/cpack"

# ---- the package -------------------------------------------------------------------------------
step "building $build and packing it"
cmake --build "$build" >"$out/build.log" 2>&1 || fail "the build failed: see $out/build.log"
(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out/cpack") >"$out/cpack.log" 2>&1 ||
  fail "cpack failed: see $out/cpack.log"
debs=("$out"/cpack/zorvane_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made no single zorvane_*.deb: ${debs[*]}"
deb=${debs[0]}
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
# The shared libraries' packages come from the binaries: the toolkit's and the web view's must be there.
for package in libgtk-3-0 libwebkit2gtk-4.1-0 libcurl4; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] || fail "Depends lacks $package"
done
# The web engine's video decoders are GStreamer plugins that no binary links: named by hand, H.264
# and AAC (libav) needed, HLS demuxing (bad) recommended.
for package in gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav; do
  [[ ", $depends," == *", $package,"* ]] || fail "Depends lacks $package"
done
recommends=$(dpkg-deb --field "$deb" Recommends)
[[ ", $recommends," == *", gstreamer1.0-plugins-bad,"* ]] || fail "Recommends lacks gstreamer1.0-plugins-bad: $recommends"

step "lintian -I --pedantic"
# As root lintian wants to be told that it may unpack the package.
lintian -I --pedantic --allow-root "$deb" >"$out/lintian.log" 2>&1 || true
cat "$out/lintian.log"
! grep -Eq '^[EW]: ' "$out/lintian.log" || fail "lintian finds errors or warnings: see $out/lintian.log"
grep -Eq '^(internal error|lintian: )' "$out/lintian.log" && fail "lintian did not run through: see $out/lintian.log"

# ---- a clean Debian 12 -------------------------------------------------------------------------
if [[ ! -f $base ]]; then
  step "bootstrapping Debian 12 into $base"
  dir=$(mktemp -d /tmp/zorvane-debian-base.XXXXXX)
  # The Debian mirror this machine's apt uses.
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
  [[ -n $mirror ]] || mirror=$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
  [[ -n $mirror ]] || mirror=http://deb.debian.org/debian
  debootstrap --variant=minbase bookworm "$dir" "$mirror" >"$out/debootstrap.log" 2>&1 ||
    fail "debootstrap failed: see $out/debootstrap.log"
  tar -C "$dir" -cf "$base.part" . && mv "$base.part" "$base" && rm -rf "$dir"
fi

root=$(mktemp -d /tmp/zorvane-package-root.XXXXXX)
x11_dir=/tmp/.X11-unix
cleanup() {
  for mount in tmp/.X11-unix dev sys proc; do umount -l "$root/$mount" 2>/dev/null || true; done
  # Never remove through a mount that is left: it would reach this machine's /dev or X sockets.
  if grep -q " $root/" /proc/self/mounts; then
    echo "left $root in place: something is still mounted under it"
  else
    rm -rf "$root"
  fi
}
trap cleanup EXIT
tar -C "$root" -xf "$base"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
  cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/" && rm -f "$root/etc/apt/sources.list"
fi
cp /etc/apt/apt.conf.d/* "$root/etc/apt/apt.conf.d/" 2>/dev/null || true
in_root() { chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }

step "apt-get install ./$(basename "$deb") in the chroot"
cp "$deb" "$root/root/"
in_root bash -c "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y /root/$(basename "$deb")" \
  </dev/null >"$out/apt.log" 2>&1 || fail "apt-get could not install the package: see $out/apt.log"
grep -E '^(Need to get|[0-9]+ upgraded)' "$out/apt.log" || true
[[ $(in_root dpkg-query -W -f '${Status}' zorvane) == "install ok installed" ]] || fail "zorvane is not installed"
for program in zorvane zorvane-catalogue zorvane-inspect; do
  missing=$(in_root ldd "/usr/bin/$program" | grep 'not found' || true)
  [[ -z $missing ]] || fail "/usr/bin/$program misses libraries: $missing"
done

step "copyright and manual pages as installed"
copyright=$root/usr/share/doc/zorvane/copyright
[[ -f $copyright ]] || fail "no /usr/share/doc/zorvane/copyright"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
  fail "the copyright file is not machine-readable"
grep -qx 'License: GPL-3.0+' "$copyright" || fail "the copyright file does not name GPL-3.0+"
grep -q '/usr/share/common-licenses/GPL-3' "$copyright" || fail "the copyright file does not point at the GPL-3 text"
[[ -f $root/usr/share/doc/zorvane/changelog.gz ]] || fail "no /usr/share/doc/zorvane/changelog.gz"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$root/usr/share/metainfo/org.zorvane.Zorvane.metainfo.xml" ||
  fail "the metainfo names no project licence"
for program in zorvane zorvane-catalogue zorvane-inspect zorvane-launch; do
  page=$root/usr/share/man/man1/$program.1.gz
  [[ -f $page ]] || fail "no manual page for $program"
  # Rendered as man shows it, with every warning of groff: none is allowed.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || echo failed)
  [[ -z $warnings ]] || fail "the manual page of $program: $warnings"
  name_line=$(zcat "$page" | sed -n '/^\.SH "\{0,1\}NAME/{n;p;q}' | tr -d '\\')
  [[ $name_line == "$program - "* ]] || fail "the manual page of $program names '$name_line'"
done
echo "copyright, changelog and the manual pages of the four programs are there"

# ---- what the desktop sees -----------------------------------------------------------------------
step "desktop entry, metainfo and icons as installed"
entry=$root/usr/share/applications/org.zorvane.Zorvane.desktop
metainfo=$root/usr/share/metainfo/org.zorvane.Zorvane.metainfo.xml
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -qx 'Categories=AudioVideo;Video;Player;' "$entry" || fail "the desktop entry's categories are not AudioVideo;Video;Player;"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
grep -q '<screenshot' "$metainfo" || fail "the metainfo shows no screenshot"
icon=$(sed -n 's/^Icon=//p' "$entry")
# The theme holds the icon at exactly the sizes of the program's .ico, each picture at its size.
ico_sizes=$(identify -format '%w\n' "$build/generated/form_pictures/program_icon.ico" | sort -n | tr '\n' ' ')
theme_sizes=()
for png in "$root"/usr/share/icons/hicolor/*/apps/"$icon".png; do
  [[ -f $png ]] || fail "no $icon.png in the hicolor theme"
  folder=$(basename "$(dirname "$(dirname "$png")")")
  size=$(identify -format '%wx%h' "$png")
  [[ $folder == "$size" ]] || fail "$png is $size, in the folder for $folder"
  theme_sizes+=("${size%x*}")
done
theme_sizes=$(printf '%s\n' "${theme_sizes[@]}" | sort -n | tr '\n' ' ')
echo "icon sizes: .ico ${ico_sizes}; hicolor ${theme_sizes}"
[[ $theme_sizes == "$ico_sizes" ]] || fail "the theme's icon sizes ($theme_sizes) are not the .ico's ($ico_sizes)"

exec_command=$(sed -n 's/^Exec=//p' "$entry")
[[ -x $root$exec_command ]] || fail "the desktop entry runs $exec_command, which is not an installed program"

# A user of the desktop, not root, with a session bus of its own: on it the two starts meet.
step "a user with a session bus in the chroot"
in_root bash -c "DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends dbus-daemon" \
  </dev/null >>"$out/apt.log" 2>&1 || fail "apt-get could not install dbus-daemon: see $out/apt.log"
in_root useradd --create-home --user-group zorvane-user
user_id=$(in_root id -u zorvane-user)

# ---- opening it from the menu --------------------------------------------------------------------
step "opening '$exec_command' under Xvfb, with nothing on 127.0.0.1:8470"
mkdir -p "$x11_dir" "$root$x11_dir"
mount --bind "$x11_dir" "$root$x11_dir"
export ROOT=$root OUT=$out EXEC_COMMAND=$exec_command USER_ID=$user_id
# A network namespace of its own (root needs no user namespace), so that a catalogue service running
# on this machine does not answer in the installed one's place; the X server starts inside it too.
cat >"$out/open.sh" <<'EOF'
set -euo pipefail
fail() {
  echo "FAIL: $*"
  exit 1
}
listening() { (exec 3<>/dev/tcp/127.0.0.1/8470) 2>/dev/null; }
listener() { ss -ltnpH 'sport = :8470' | grep -o 'pid=[0-9]*' | head -n 1 | cut -d= -f2; }
listening && fail "127.0.0.1:8470 is taken in the check's own network namespace"
shown() { xdotool search --onlyvisible --class zorvane 2>/dev/null || true; }

as_user() {
  chroot --userspec="$USER_ID:$USER_ID" "$ROOT" /usr/bin/env -i HOME=/home/zorvane-user USER=zorvane-user \
    LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$DISPLAY" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/zorvane-check-bus "$@"
}
bus=$(as_user dbus-daemon --session --fork --print-pid --address=unix:path=/tmp/zorvane-check-bus)
[[ -n $bus ]] || fail "the session bus did not start"
as_user sh -c "exec $EXEC_COMMAND" </dev/null >"$OUT/zorvane.log" 2>&1 &
launcher=$!
stop() {
  kill -TERM "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  kill -TERM "$bus" 2>/dev/null || true
}
trap stop EXIT

for _ in $(seq 300); do
  listening && break
  kill -0 "$launcher" 2>/dev/null || fail "the launcher ended: $(cat "$OUT/zorvane.log")"
  sleep 0.1
done
service=$(listener)
[[ -n $service ]] || fail "nothing listens on 127.0.0.1:8470 30 s after the launcher started"
[[ $(readlink "/proc/$service/exe") == "$ROOT/usr/bin/zorvane-catalogue" ]] ||
  fail "127.0.0.1:8470 is served by $(readlink "/proc/$service/exe"), not the installed zorvane-catalogue"
# The installed service serves the installed demo: its list pages and the sample video.
curl -sf -o /dev/null "http://127.0.0.1:8470/dianying/list?pageno=1" || fail "the service answers no film list"
video=$(curl -sf "http://127.0.0.1:8470/media/sample.webm" | wc -c)
[[ $video == $(stat -c %s "$ROOT/usr/share/zorvane/sample.webm") ]] ||
  fail "the service serves a sample video of $video bytes, not the installed one"
echo "the installed zorvane-catalogue (pid $service) serves the installed demo and its sample video"

window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --class zorvane 2>/dev/null | head -n 1 || true)
  [[ -n $window ]] && break
  kill -0 "$launcher" 2>/dev/null || fail "the launcher ended before a window showed: $(cat "$OUT/zorvane.log")"
  sleep 0.1
done
[[ -n $window ]] || fail "no Zorvane window 30 s after the launcher started: $(cat "$OUT/zorvane.log")"
zorvane=$(xdotool getwindowpid "$window")
[[ $(readlink "/proc/$zorvane/exe") == "$ROOT/usr/bin/zorvane" ]] || fail "the window is not the installed zorvane's"
[[ $(stat -c %u "/proc/$zorvane") == "$USER_ID" ]] || fail "zorvane does not run as the chroot's user"
# The first page's 30 posters come one by one: wait until the window stops changing.
previous=
for _ in $(seq 30); do
  sleep 1
  import -window "$window" "$OUT/window.png"
  current=$(convert "$OUT/window.png" -format '%#' info:)
  [[ $current == "$previous" ]] && break
  previous=$current
done
import -window root "$OUT/shot.png"
colours=$(convert "$OUT/window.png" -format '%k' info:)
echo "window $(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p'), $colours colours"
# An empty or unpainted window has a handful of colours; the grid of posters and captions has thousands.
((colours > 1000)) || fail "the window shows $colours colours: no posters"
grep -q '^zorvane-catalogue: serving ' "$OUT/zorvane.log" ||
  fail "the service's output did not reach the launcher's standard error: $(cat "$OUT/zorvane.log")"
echo "the service's output reaches the launcher's standard error"

# Opened from the menu a second time: one window, the same service, and the second start ends with 0.
as_user sh -c "exec $EXEC_COMMAND" </dev/null >"$OUT/second.log" 2>&1 &
second=$!
for _ in $(seq 150); do
  kill -0 "$second" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$second" 2>/dev/null && fail "the second start still runs 15 s later: $(cat "$OUT/second.log")"
status=0
wait "$second" || status=$?
[[ $status == 0 ]] || fail "the second start exited $status: $(cat "$OUT/second.log")"
sleep 1
[[ $(shown | wc -l) == 1 ]] || fail "$(shown | wc -l) Zorvane windows are shown after the second start"
kill -0 "$zorvane" 2>/dev/null || fail "the first zorvane ended when the second started"
[[ $(listener) == "$service" ]] || fail "the service is no longer the one the first launcher started"
curl -sf -o /dev/null "http://127.0.0.1:8470/dianying/list?pageno=2" || fail "the service answers no list page after the second start"
echo "a second start exits 0; one window and the same service remain"

# Zorvane ends (as when its window is closed): the launcher stops the service it started and ends.
kill -TERM "$zorvane"
for _ in $(seq 100); do
  kill -0 "$launcher" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$launcher" 2>/dev/null && fail "the launcher still runs 10 s after zorvane ended"
trap - EXIT
wait "$launcher" || true
kill -0 "$service" 2>/dev/null && fail "the service the launcher started still runs after zorvane ended"
listening && fail "something still listens on 127.0.0.1:8470 after zorvane ended"
echo "zorvane ended; the launcher stopped the service it had started"
EOF
# mktemp made the chroot's root for root alone: the user must get through it, and write in /tmp.
chmod 755 "$root"
chmod 1777 "$root/tmp"
unshare --net -- bash -c 'ip link set lo up && exec "$0" bash "$1"' "$repo/tests/support/with_xvfb.sh" "$out/open.sh"
cp "$deb" "$out/"
echo "ok - $(basename "$deb") is lintian-clean, installs on a clean Debian 12 with its licence and manual pages, and opens from its menu entry once; screenshots in $out"
