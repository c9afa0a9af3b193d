#!/usr/bin/env bash
# The real program and the end of the desktop session. A stand-in session manager on a bus of the
# test's own does what the desktop's does when the user logs off: it asks every registered client
# (QueryEndSession), waits for their answers, then either cancels the log-off because an inhibitor
# holds it (CancelEndSession) or ends the session (EndSession).
#  - The program registers with the manager.
#  - Asked, it shows the exit question, and the manager waits for it.
#  - Cancel: it holds the log-off with a logout inhibitor naming its window and itself, and lets it
#    go when the log-off is cancelled; the window stays and the program runs on.
#  - OK: it holds nothing, the session ends, and the program ends with exit code 0.
set -euo pipefail
build=${1:?build directory}
here=$(cd "$(dirname "$0")" && pwd)
# Under an X server of its own, and on a network of its own where the wrapper for that is there:
# the program needs no catalogue here, and then does not reach whatever listens on 127.0.0.1:8470
# outside. The X server starts inside that network (its abstract socket belongs to it).
if [[ ${ZORVANE_SESSION_END_TEST:-} != "$$" ]]; then
  wrappers=()
  [[ -x $here/../support/in_private_net.sh ]] && wrappers+=("$here/../support/in_private_net.sh")
  wrappers+=("$here/../support/with_xvfb.sh")
  exec "${wrappers[@]}" bash -c 'ZORVANE_SESSION_END_TEST=$$ exec bash "$@"' session_end "$0" "$@"
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  # The last started first: the bus goes after its clients.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- session manager's log"
  cat "$tmp/session.jsonl" 2>/dev/null || true
  exit 1
}

# The test's own session bus, on a socket in its own directory: no desktop's manager can answer.
dbus-daemon --session --nofork --address="unix:path=$tmp/bus" --print-address=3 3>"$tmp/address" 2>"$tmp/bus.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $tmp/address ]] && break; sleep 0.05; done
[[ -s $tmp/address ]] || fail "the test's session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$tmp/address")
export DBUS_SESSION_BUS_ADDRESS
# The accessibility bus would register with the manager as a client of its own: kept out.
export NO_AT_BRIDGE=1

cat >"$tmp/manager.py" <<'PY'
# Stand-in for the desktop's session manager: registration (RegisterClient), inhibitors (Inhibit,
# Uninhibit, IsInhibited) and the log-off round (Logout). Each call and step is a JSON line in the log.
import json
import sys

from gi.repository import Gio, GLib

log = open(sys.argv[1], "a", buffering=1)


def note(**entry):
    log.write(json.dumps(entry) + "\n")


MANAGER = """<node><interface name='org.gnome.SessionManager'>
  <method name='RegisterClient'><arg type='s' direction='in'/><arg type='s' direction='in'/>
    <arg type='o' direction='out'/></method>
  <method name='UnregisterClient'><arg type='o' direction='in'/></method>
  <method name='Inhibit'><arg type='s' direction='in'/><arg type='u' direction='in'/>
    <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='u' direction='out'/></method>
  <method name='Uninhibit'><arg type='u' direction='in'/></method>
  <method name='IsInhibited'><arg type='u' direction='in'/><arg type='b' direction='out'/></method>
  <method name='Logout'><arg type='u' direction='in'/></method>
</interface></node>"""
CLIENT = """<node><interface name='org.gnome.SessionManager.ClientPrivate'>
  <method name='EndSessionResponse'><arg type='b' direction='in'/><arg type='s' direction='in'/></method>
  <signal name='QueryEndSession'><arg type='u'/></signal>
  <signal name='EndSession'><arg type='u'/></signal>
  <signal name='CancelEndSession'/>
  <signal name='Stop'/>
</interface></node>"""
LOGOUT = 1  # the inhibitor flag that holds a log-off

manager_info = Gio.DBusNodeInfo.new_for_xml(MANAGER).interfaces[0]
client_info = Gio.DBusNodeInfo.new_for_xml(CLIENT).interfaces[0]
connection = None
clients = {}     # object path -> (bus name, registration id)
inhibitors = {}  # cookie -> (app id, toplevel, reason, flags, bus name)
counters = {"client": 0, "cookie": 0}
phase = None     # None, "query" or "end"
waiting = set()  # clients whose EndSessionResponse this phase still awaits


def emit(path, signal, args=None):
    connection.emit_signal(clients[path][0], path, "org.gnome.SessionManager.ClientPrivate", signal, args)


def start_phase(name, signal, args):
    global phase
    phase = name
    waiting.clear()
    waiting.update(clients)
    note(event="phase", phase=name, clients=sorted(clients))
    for path in list(clients):
        emit(path, signal, args)
    if not waiting:
        phase_done()


def phase_done():
    global phase
    if phase == "query":
        held = [{"cookie": c, "app": i[0], "toplevel": i[1], "reason": i[2], "flags": i[3]}
                for c, i in inhibitors.items() if i[3] & LOGOUT]
        if held:
            # The desktop shows who holds the log-off; the user cancels it there.
            note(event="logout-inhibited", inhibitors=held)
            phase = None
            for path in list(clients):
                emit(path, "CancelEndSession")
            note(event="cancelled")
        else:
            start_phase("end", "EndSession", GLib.Variant("(u)", (0,)))
    elif phase == "end":
        phase = None
        note(event="session-ended")


def forget(path):
    connection.unregister_object(clients.pop(path)[1])
    waiting.discard(path)
    if phase and not waiting:
        phase_done()


def client_call(conn, sender, path, interface, method, params, invocation):
    note(event="call", method=method, path=path, args=list(params.unpack()))
    invocation.return_value(None)
    if method == "EndSessionResponse" and path in waiting:
        waiting.discard(path)
        if not waiting:
            phase_done()


def manager_call(conn, sender, path, interface, method, params, invocation):
    args = list(params.unpack())
    note(event="call", method=method, sender=sender, args=args)
    if method == "RegisterClient":
        counters["client"] += 1
        client = "/org/gnome/SessionManager/Client%d" % counters["client"]
        clients[client] = (sender, conn.register_object(client, client_info, client_call, None, None))
        note(event="registered", app=args[0], path=client)
        invocation.return_value(GLib.Variant("(o)", (client,)))
    elif method == "UnregisterClient":
        invocation.return_value(None)
        if args[0] in clients:
            forget(args[0])
    elif method == "Inhibit":
        counters["cookie"] += 1
        inhibitors[counters["cookie"]] = tuple(args) + (sender,)
        invocation.return_value(GLib.Variant("(u)", (counters["cookie"],)))
    elif method == "Uninhibit":
        if inhibitors.pop(args[0], None) is None:
            invocation.return_dbus_error("org.gnome.SessionManager.NotInInhibitor", "no such cookie")
        else:
            invocation.return_value(None)
    elif method == "IsInhibited":
        invocation.return_value(GLib.Variant("(b)", (any(i[3] & args[0] for i in inhibitors.values()),)))
    elif method == "Logout":
        invocation.return_value(None)
        start_phase("query", "QueryEndSession", GLib.Variant("(u)", (0,)))


def owner_changed(conn, sender, path, interface, signal, params):
    name, old, new = params.unpack()
    if new:
        return
    for cookie in [c for c, i in inhibitors.items() if i[4] == name]:
        del inhibitors[cookie]
    for client in [p for p, c in clients.items() if c[0] == name]:
        note(event="client-gone", path=client)
        forget(client)


def bus_acquired(conn, name):
    global connection
    connection = conn
    conn.register_object("/org/gnome/SessionManager", manager_info, manager_call, None, None)
    conn.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                          "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, owner_changed)


Gio.bus_own_name(Gio.BusType.SESSION, "org.gnome.SessionManager", Gio.BusNameOwnerFlags.NONE,
                 bus_acquired, lambda conn, name: note(event="ready"),
                 lambda conn, name: sys.exit("org.gnome.SessionManager is taken"))
GLib.MainLoop().run()
PY
touch "$tmp/session.jsonl"
/usr/bin/python3 "$tmp/manager.py" "$tmp/session.jsonl" &
pids+=($!)
for _ in $(seq 100); do grep -q '"ready"' "$tmp/session.jsonl" && break; sleep 0.05; done
grep -q '"ready"' "$tmp/session.jsonl" || fail "the stand-in session manager did not start"

# Questions about the manager's log, as Python expressions over `log` (the entries), `me` (the
# program's client path, None before it registered) and `calls(method)` (the calls of a method):
# `logged EXPR` is true when EXPR holds, `show EXPR` prints its value.
evaluate() {
  /usr/bin/python3 - "$tmp/session.jsonl" "$1" "$2" <<'PY'
import json, sys
log = [json.loads(line) for line in open(sys.argv[1])]
me = next((e["path"] for e in log if e["event"] == "registered" and e["app"] == "org.zorvane.Zorvane"), None)
def calls(method):
    return [e for e in log if e.get("method") == method]
value = eval(sys.argv[3])
if sys.argv[2] == "show":
    print(value)
sys.exit(0 if value else 1)
PY
}
logged() { evaluate test "$1"; }
show() { evaluate show "$1" || true; }
waitFor() { # EXPR WHAT
  for _ in $(seq 150); do
    logged "$1" && return 0
    sleep 0.1
  done
  fail "$2"
}
answers="[e for e in calls('EndSessionResponse') if e['path'] == me]"
held="[i for e in log if e['event'] == 'logout-inhibited' for i in e['inhibitors']]"

"$build/zorvane" &
pid=$!
pids+=($pid)
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | head -n 1 || true)
  [[ -n $window ]] && break
  kill -0 $pid 2>/dev/null || fail "zorvane ended before showing its window"
  sleep 0.1
done
[[ -n $window ]] || fail "no Zorvane window appeared"
waitFor "me is not None" "the program did not register with the session manager as org.zorvane.Zorvane"
echo "registered; window $window"

# The exit question, a second window with the program's caption (no window manager runs here, so
# each window is given the keyboard focus directly before a key is typed).
question() { xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | grep -vx "$window" | head -n 1 || true; }
logOff() { # ANSWERS-SO-FAR
  gdbus call --session --dest org.gnome.SessionManager --object-path /org/gnome/SessionManager \
    --method org.gnome.SessionManager.Logout 1 >/dev/null
  asked=""
  for _ in $(seq 100); do
    asked=$(question)
    [[ -n $asked ]] && break
    kill -0 $pid 2>/dev/null || fail "zorvane ended on the session's question without asking"
    sleep 0.1
  done
  [[ -n $asked ]] || fail "no exit question when the session asked to end"
  # The manager waits while the question is open: the program has not answered it yet.
  sleep 0.5
  logged "len($answers) == $1" || fail "the program answered the session before the user answered the question"
}

# Log-off, Cancel.
logOff 0
xdotool windowfocus --sync "$asked"
xdotool key Escape
waitFor "any(e['event'] == 'cancelled' for e in log)" "the log-off was not held"
logged "len($answers) == 1" || fail "the program did not answer the session's question once"
logged "[(i['app'], i['flags'] & 1, i['toplevel']) for i in $held] == [('org.zorvane.Zorvane', 1, $window)]" ||
  fail "the log-off was not held by one logout inhibitor of org.zorvane.Zorvane naming window $window"
echo "held with the reason: $(show "$held[0]['reason']")"
logged "all(i['reason'].startswith('Zorvane ') and len(i['reason']) > len('Zorvane ') for i in $held)" ||
  fail "the inhibitor's reason does not say that Zorvane holds the log-off"
waitFor "[e['args'] for e in calls('Uninhibit')] == [[i['cookie']] for i in $held]" \
  "the program did not release its inhibitor when the log-off was cancelled"
kill -0 $pid 2>/dev/null || fail "zorvane ended although the exit question was cancelled"
[[ -z $(question) ]] || fail "the exit question stays after Cancel"
xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | grep -qx "$window" ||
  fail "the window is gone although the exit question was cancelled"
echo "Cancel: the log-off was held and then let go; the program runs on"

# Log-off, OK.
logOff 1
xdotool windowfocus --sync "$asked"
xdotool key Return
waitFor "any(e['event'] == 'session-ended' for e in log)" "the session did not end after OK"
logged "len($answers) == 3" || fail "the program did not answer both the second question and the session's end"
logged "len(calls('Inhibit')) == 1" || fail "the program held the log-off although OK was chosen"
for _ in $(seq 100); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
kill -0 $pid 2>/dev/null && fail "zorvane still runs after the session ended"
set +e
wait $pid
code=$?
set -e
echo "exit code $code"
[[ $code == 0 ]] || fail "zorvane ended with exit code $code"
echo "OK: the session ended, and the program with it"
echo "--- session manager's log"
cat "$tmp/session.jsonl"
