"""Times the user's way out from outside the program, all in this one process, so that starting
helper programs (tens of milliseconds each on a busy machine) is never counted.

    close_watch.py WINDOW PID press X Y   a left press at (X, Y) in WINDOW, through XTest
    close_watch.py WINDOW PID key KEYSYM  that key, through XTest, with the focus on WINDOW
    close_watch.py WINDOW PID settle      only waits for the start to settle (below)

Zorvane makes its first question ready and then loads its web engine on the user-interface thread a
moment after the start, which holds the window for up to a second on a busy machine; a close
request then is no request during a wait. So "settle" returns once process PID has mapped the
engine's library and the window has answered a _NET_WM_PING, which it can only do once both are
over. Prints SETTLED <ms>, or UNSETTLED after 20 s.

Before it sends the close request it selects the root window's SubstructureNotify, so that the X
server tells it of every top-level window made and mapped; it watches each new one's drawing
through the DAMAGE extension. The exit question is the first top-level window mapped with the name
that WINDOW has, other than WINDOW. Then it gives the question the focus, presses Return through
XTest, and waits for process PID to end (on a pidfd, not by polling). Prints, in milliseconds:

    SHOWN <from the close request to the question's map>
    PAINTED <from the close request to the first drawing in the question>
    ENDED <from Return to the end of PID>

or NO-QUESTION / NO-PAINT / STILL-RUNNING, and exits 1, when one of them does not come within
5 s. Needs /usr/bin/python3 with python3-xlib.
"""
import os
import select
import sys
import time

from Xlib import X, XK, display, error
from Xlib.protocol import event as xevent
from Xlib.ext import damage, xtest

GIVE_UP_S = 5.0


def now():
    return time.monotonic()


def ms(since, until):
    return round((until - since) * 1000)


def window_name(d, window):
    try:
        name = window.get_full_text_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
        if not name:
            name = window.get_wm_name()
        if isinstance(name, bytes):
            name = name.decode("utf-8", "replace")
        return name or ""
    except error.XError:
        return ""  # gone again meanwhile


def next_events(d, deadline):
    """The events that have come, waiting for some until the deadline; empty once it has passed."""
    while not d.pending_events():
        left = deadline - now()
        if left <= 0:
            return []
        select.select([d.fileno()], [], [], left)
    events = []
    while d.pending_events():
        events.append(d.next_event())
    return events


def await_question(d, main, name, deadline):
    """(window, time mapped, time first drawn in) of the question, or Nones for what did not come."""
    question = mapped = None
    drawn = {}  # window id -> when it was first drawn in
    while True:
        events = next_events(d, deadline)
        if not events:
            return question, mapped, None
        for event in events:
            arrived = now()
            if event.type == X.CreateNotify:
                # Watched from its making on: the program cannot draw in it before it is mapped.
                event.window.damage_create(damage.DamageReportNonEmpty)
            elif event.type == X.MapNotify and question is None and event.window.id != main.id:
                if window_name(d, event.window) == name:
                    question, mapped = event.window, arrived
            elif event.type == d.extension_event.DamageNotify:
                drawn.setdefault(event.drawable.id, arrived)
            if question is not None and question.id in drawn:
                return question, mapped, max(mapped, drawn[question.id])


def settle(d, root, window, pid):
    """Waits for the web engine to be loaded and the window's thread to be free again."""
    started = now()
    deadline = started + 20
    while not engine_mapped(pid):
        if now() > deadline:
            return None
        time.sleep(0.05)
    protocols, ping = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("_NET_WM_PING")
    stamp = 1
    # The answer goes to the root window, with SubstructureNotify among its masks.
    window.send_event(xevent.ClientMessage(window=window, client_type=protocols, data=(32, [ping, stamp, window.id, 0, 0])))
    d.flush()
    while True:
        events = next_events(d, deadline)
        if not events:
            return None
        for answer in events:
            if (answer.type == X.ClientMessage and answer.client_type == protocols and
                    answer.data[1][0] == ping and answer.data[1][2] == window.id):
                return now() - started


def engine_mapped(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return any("libwebkit2gtk" in line for line in maps)


def key(d, keysym_name):
    code = d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
    xtest.fake_input(d, X.KeyPress, code)
    xtest.fake_input(d, X.KeyRelease, code)


def main():
    args = sys.argv[1:]
    wanted = {"press": 5, "key": 4, "settle": 3}
    if len(args) < 3 or args[2] not in wanted or len(args) < wanted[args[2]]:
        print(__doc__, file=sys.stderr)
        return 2
    window_id, pid, how = int(args[0], 0), int(args[1]), args[2]
    d = display.Display()
    # A window that is gone before its drawing is watched (a tooltip, say) is no error here.
    d.set_error_handler(lambda err, request: None)
    d.damage_query_version()
    root = d.screen().root
    main_window = d.create_resource_object("window", window_id)
    name = window_name(d, main_window)
    process = os.pidfd_open(pid)
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    if how == "settle":
        took = settle(d, root, main_window, pid)
        print("UNSETTLED" if took is None else f"SETTLED {ms(0, took)}")
        return 1 if took is None else 0
    # Ready before the request: the pointer in place, or the focus on the window.
    if how == "press":
        at = root.translate_coords(main_window, int(args[3]), int(args[4]))
        xtest.fake_input(d, X.MotionNotify, x=at.x, y=at.y)
    else:
        main_window.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    time.sleep(0.05)  # the motion or the focus is handled before the request

    asked = now()
    if how == "press":
        xtest.fake_input(d, X.ButtonPress, 1)
        xtest.fake_input(d, X.ButtonRelease, 1)
    else:
        key(d, args[3])
    d.flush()
    question, mapped, painted = await_question(d, main_window, name, asked + GIVE_UP_S)
    if question is None:
        print("NO-QUESTION")
        return 1
    print(f"SHOWN {ms(asked, mapped)}", flush=True)
    if painted is None:
        print("NO-PAINT")
        return 1
    print(f"PAINTED {ms(asked, painted)}", flush=True)

    # OK is the question's default: Return, with the focus on it.
    question.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    time.sleep(0.05)
    answered = now()
    key(d, "Return")
    d.flush()
    ready, _, _ = select.select([process], [], [], GIVE_UP_S)
    if not ready:
        print("STILL-RUNNING")
        return 1
    print(f"ENDED {ms(answered, now())}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
