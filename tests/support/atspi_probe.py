"""Prints, for each accessible name given, the role and text that the desktop's accessibility
layer (AT-SPI) shows for it: one line "FOUND name<TAB>role<TAB>text" or "MISSING name"."""
import sys

import pyatspi


def accessible_names():
    found = {}

    def walk(node, depth=0):
        try:
            name = node.name
        except Exception:
            return
        if name and name not in found:
            found[name] = node
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None and depth < 30:
                walk(child, depth + 1)

    for app in pyatspi.Registry.getDesktop(0):
        if app is not None:
            walk(app)
    return found


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, -1)
    except Exception:
        return ""


found = accessible_names()
for want in sys.argv[1:]:
    node = found.get(want)
    if node is None:
        print("MISSING", want)
    else:
        print("FOUND", want, node.getRoleName(), text_of(node), sep="\t")
