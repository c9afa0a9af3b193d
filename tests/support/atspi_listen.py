"""What a screen reader is told as it happens: for every notice (an object in the notification role)
that comes on screen, one line "SHOWN<TAB>id<TAB>name", written at once. Runs until it is ended."""
import pyatspi


def on_showing(event):
    try:
        source = event.source
        if event.detail1 != 1 or source.getRoleName() != "notification":
            return
        print("SHOWN", source.get_accessible_id() or "", source.name or "", sep="\t", flush=True)
    except Exception:
        pass


pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
pyatspi.Registry.start()
