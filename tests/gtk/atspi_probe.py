import sys, pyatspi
desktop = pyatspi.Registry.getDesktop(0)
found = {}
def walk(node, depth=0):
    try:
        name = node.name
    except Exception:
        return
    if name:
        found[name] = node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None and depth < 30:
            walk(child, depth + 1)
for app in desktop:
    if app is not None:
        walk(app)
for want in sys.argv[1:]:
    node = found.get(want)
    if node is None:
        print("MISSING", want)
        continue
    text = ""
    try:
        t = node.queryText(); text = t.getText(0, -1)
    except Exception:
        pass
    print("FOUND", want, node.getRoleName(), repr(text), repr(node.description))
