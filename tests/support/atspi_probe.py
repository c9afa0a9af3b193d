"""What the desktop's accessibility layer (AT-SPI) tells a screen reader about the program's controls.

For each accessible ID given (a control's form name; a clone's is its template's name, a space and
its number) it prints one line "FOUND id<TAB>role<TAB>name<TAB>actions" (actions comma-separated)
or "MISSING id". Options, before the IDs: --focused also prints "FOCUSED id<TAB>role<TAB>name" for
the object that has the keyboard focus, or "FOCUSED -" when none has; --all prints
"NODE id<TAB>role<TAB>name" for every object that has an ID; --showing also prints "SHOWING id<TAB>yes"
or "SHOWING id<TAB>no" for each ID given, by whether it is on screen (a missing one is not)."""
import sys

import pyatspi


def walk(node, visit, depth=0):
    try:
        visit(node)
        count = node.childCount
    except Exception:
        return
    if depth >= 30:
        return
    for i in range(count):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, visit, depth + 1)


def actions_of(node):
    try:
        action = node.queryAction()
        return ",".join(action.getName(i) for i in range(action.nActions))
    except Exception:
        return ""


def identity(node):
    return node.get_accessible_id() or "", node.getRoleName(), node.name or ""


args = sys.argv[1:]
options = [a for a in args if a.startswith("--")]
args = [a for a in args if not a.startswith("--")]
want_focus = "--focused" in options
want_all = "--all" in options
want_showing = "--showing" in options

by_id = {}
focused = []
every = []


def visit(node):
    ident = node.get_accessible_id()
    if ident and ident not in by_id:
        by_id[ident] = node
        every.append(node)
    if want_focus and node.getState().contains(pyatspi.STATE_FOCUSED):
        focused.append(node)


for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == "zorvane":
        walk(app, visit)

if want_all:
    for node in every:
        print("NODE", *identity(node), sep="\t")
if want_focus:
    print("FOCUSED", *identity(focused[-1]), sep="\t") if focused else print("FOCUSED -")
for want in args:
    node = by_id.get(want)
    if node is None:
        print("MISSING", want)
    else:
        print("FOUND", want, node.getRoleName(), node.name or "", actions_of(node), sep="\t")
    if want_showing:
        shown = node is not None and node.getState().contains(pyatspi.STATE_SHOWING)
        print("SHOWING", want, "yes" if shown else "no", sep="\t")
