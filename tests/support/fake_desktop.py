# A stand-in for the desktop's session manager and screen saver on a test's own session bus: the
# calls that register a program and hold the screen awake (org.gnome.SessionManager's
# RegisterClient, Inhibit, Uninhibit; org.freedesktop.ScreenSaver's Inhibit, UnInhibit) are
# answered and written, one JSON line each with the time, to the log named as the first argument.
# `--held` after the log's name instead prints the inhibitors held now, read from that log, one JSON
# line each.
import json
import sys
import time

LOG = sys.argv[1]


def held_now(path):
    """The inhibitors taken and not yet given back, from the log, as {cookie: entry}."""
    held = {}
    with open(path) as log:
        for line in log:
            entry = json.loads(line)
            if entry["event"] == "inhibit":
                held[(entry["service"], entry["cookie"])] = entry
            elif entry["event"] == "uninhibit":
                held.pop((entry["service"], entry["cookie"]), None)
            elif entry["event"] == "vanished":
                held = {k: v for k, v in held.items() if v["sender"] != entry["sender"]}
    return list(held.values())


if len(sys.argv) > 2 and sys.argv[2] == "--held":
    for entry in held_now(LOG):
        print(json.dumps(entry, ensure_ascii=False))
    sys.exit(0)

from gi.repository import Gio, GLib  # noqa: E402  (only the service needs GLib)

log = open(LOG, "a", buffering=1)


def note(**entry):
    entry["time"] = time.time()
    log.write(json.dumps(entry, ensure_ascii=False) + "\n")


SESSION = """<node><interface name='org.gnome.SessionManager'>
  <method name='RegisterClient'><arg type='s' direction='in'/><arg type='s' direction='in'/>
    <arg type='o' direction='out'/></method>
  <method name='UnregisterClient'><arg type='o' direction='in'/></method>
  <method name='Inhibit'><arg type='s' direction='in'/><arg type='u' direction='in'/>
    <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='u' direction='out'/></method>
  <method name='Uninhibit'><arg type='u' direction='in'/></method>
  <method name='IsInhibited'><arg type='u' direction='in'/><arg type='b' direction='out'/></method>
</interface></node>"""
SAVER = """<node><interface name='org.freedesktop.ScreenSaver'>
  <method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>
    <arg type='u' direction='out'/></method>
  <method name='UnInhibit'><arg type='u' direction='in'/></method>
</interface></node>"""

cookies = {"next": 0}
live = {}  # (service, cookie) -> sender
senders = set()
connection = None


def new_cookie():
    cookies["next"] += 1
    return cookies["next"]


def watch(sender):
    if sender in senders:
        return
    senders.add(sender)

    def gone(*_):
        note(event="vanished", sender=sender)

    Gio.bus_watch_name_on_connection(connection, sender, Gio.BusNameWatcherFlags.NONE, None, gone)


def session_call(conn, sender, path, interface, method, params, invocation):
    args = list(params.unpack())
    if method == "RegisterClient":
        note(event="register", sender=sender, app=args[0])
        invocation.return_value(GLib.Variant("(o)", ("/org/gnome/SessionManager/Client%d" % new_cookie(),)))
    elif method == "Inhibit":
        cookie = new_cookie()
        watch(sender)
        note(event="inhibit", service="session", sender=sender, app=args[0], reason=args[2], flags=args[3],
             cookie=cookie)
        invocation.return_value(GLib.Variant("(u)", (cookie,)))
    elif method == "Uninhibit":
        note(event="uninhibit", service="session", sender=sender, cookie=args[0])
        invocation.return_value(None)
    elif method == "IsInhibited":
        invocation.return_value(GLib.Variant("(b)", (False,)))
    else:
        invocation.return_value(None)


def saver_call(conn, sender, path, interface, method, params, invocation):
    args = list(params.unpack())
    if method == "Inhibit":
        cookie = new_cookie()
        watch(sender)
        note(event="inhibit", service="screensaver", sender=sender, app=args[0], reason=args[1], flags=8,
             cookie=cookie)
        invocation.return_value(GLib.Variant("(u)", (cookie,)))
    else:
        note(event="uninhibit", service="screensaver", sender=sender, cookie=args[0])
        invocation.return_value(None)


def acquired(conn, name):
    note(event="ready", name=name)


def main():
    global connection
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    session_info = Gio.DBusNodeInfo.new_for_xml(SESSION).interfaces[0]
    saver_info = Gio.DBusNodeInfo.new_for_xml(SAVER).interfaces[0]
    connection.register_object("/org/gnome/SessionManager", session_info, session_call, None, None)
    for path in ("/org/freedesktop/ScreenSaver", "/ScreenSaver"):
        connection.register_object(path, saver_info, saver_call, None, None)
    for name in ("org.gnome.SessionManager", "org.freedesktop.ScreenSaver"):
        Gio.bus_own_name_on_connection(connection, name, Gio.BusNameOwnerFlags.NONE, acquired, None)
    GLib.MainLoop().run()


main()
