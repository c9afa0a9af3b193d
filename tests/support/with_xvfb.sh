#!/usr/bin/env bash
# Runs a command under a private X server (1600 x 900, or ZORVANE_XVFB_SCREEN as WIDTHxHEIGHT), also
# when started in a network namespace of its own (in_private_net.sh). The command sees the display
# also as ZORVANE_XVFB_DISPLAY, so a script can tell that it already runs under a server of its own
# rather than on one it inherited. It runs with a session bus of its own (dbus-run-session).
#
# The display number is chosen here, not with Xvfb -displayfd: that option finds a free number by
# binding the abstract socket @/tmp/.X11-unix/X<n>, and abstract sockets belong to a network
# namespace, so servers in different namespaces would all take :0, and then share the socket path
# /tmp/.X11-unix/X0 and what is named after the display (the accessibility bus socket, for one).
# A server given its number takes the lock file /tmp/.X<n>-lock, which all namespaces see, and
# gives up when another live server holds it: then the next number is tried.
set -euo pipefail
screen=${ZORVANE_XVFB_SCREEN:-1600x900}
[[ $screen =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] ||
  { echo "ZORVANE_XVFB_SCREEN: expected WIDTHxHEIGHT, got '$screen'" >&2; exit 2; }
xvfb=
trap '[[ -z $xvfb ]] || { kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; } || true' EXIT

# Ours once it holds the lock, and ready once a client gets in: the socket file appears at bind,
# a moment before the server listens, and a client that comes in that moment is refused.
ready() {
  [[ -S /tmp/.X11-unix/X$1 && $(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null) == "$xvfb" ]] &&
    xdpyinfo -display ":$1" >/dev/null 2>&1
}

display=
for number in $(seq 1 200); do
  # A socket or a lock already there: a server of someone else's, or one that did not clean up.
  [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]] && continue
  # -noreset: by default the server resets each time its last client leaves (the readiness probe
  # below, a bus launcher that only sets a property), and refuses a client that comes meanwhile.
  Xvfb ":$number" -screen 0 "${screen}x24" -nolisten tcp -noreset 2>/dev/null &
  xvfb=$!
  for _ in $(seq 200); do
    ready "$number" && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  if ready "$number"; then
    display=:$number
    break
  fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
done
[[ -n $display ]] || { echo "Xvfb did not start" >&2; exit 1; }
# A session bus of its own too: Zorvane is one window a session, so a run under this server must not
# find (and hand over to) a Zorvane of another test or of the user's desktop on a shared bus.
DISPLAY=$display ZORVANE_XVFB_DISPLAY=$display dbus-run-session -- "$@"
