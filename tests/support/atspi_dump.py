#!/usr/bin/python3
"""Dumps a program's accessibility tree, as a screen reader reads it over
AT-SPI, as JSON: role, name, description, states, actions, relations,
children, where it is on the screen (x, y, width, height) when showing, and
for a focusable text its first selection (start, end).

Usage: atspi_dump.py PID [TIMEOUT_SECONDS]
Waits until an application with that process id is on the accessibility bus
and has at least one window; exits 2 when none shows up in time.

Usage: atspi_dump.py --focus PID SECONDS
Prints "ready", then one JSON line (role, name, description) for every object
of that process that takes the focus, as a screen reader hears it (menus are
only met this way: they are no children of the application), for SECONDS.
"""
import json
import sys
import time

import pyatspi


def actions(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def dump(acc, depth=0):
    if acc is None or depth > 60:
        return None
    try:
        states = acc.getState().getStates()
        node = {
            "role": acc.getRoleName(),
            "name": acc.name or "",
            "description": acc.description or "",
            "states": sorted(pyatspi.stateToString(s) for s in states),
            "actions": actions(acc),
            "children": [],
        }
        relations = []
        for relation in acc.getRelationSet():
            targets = [relation.getTarget(i).name for i in range(relation.getNTargets())]
            relations.append({"type": pyatspi.relationToString(relation.getRelationType()), "targets": targets})
        if relations:
            node["relations"] = relations
        if "showing" in node["states"]:
            try:
                box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                node["extents"] = [box.x, box.y, box.width, box.height]
            except NotImplementedError:
                pass
        if "focusable" in node["states"]:
            try:
                text = acc.queryText()
                if text.getNSelections() > 0:
                    node["selection"] = list(text.getSelection(0))
            except NotImplementedError:
                pass
        for i in range(acc.childCount):
            child = dump(acc.getChildAtIndex(i), depth + 1)
            if child is not None:
                node["children"].append(child)
        return node
    except Exception as error:  # an object that went away while being read
        return {"role": "gone", "name": "", "description": str(error), "states": [], "actions": [],
                "children": []}


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app
        except Exception:
            continue
    return None


def follow_focus(pid, seconds):
    def on_focus(event):
        try:
            if not event.detail1 or event.source.get_process_id() != pid:
                return
            acc = event.source
            print(json.dumps({"role": acc.getRoleName(), "name": acc.name or "",
                              "description": acc.description or ""}, ensure_ascii=False), flush=True)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    from gi.repository import GLib
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    GLib.idle_add(lambda: print("ready", flush=True) and False)
    pyatspi.Registry.start()
    return 0


def main():
    if sys.argv[1] == "--focus":
        return follow_focus(int(sys.argv[2]), float(sys.argv[3]))
    pid = int(sys.argv[1])
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    deadline = time.monotonic() + timeout
    app = application(pid)
    while app is None and time.monotonic() < deadline:
        time.sleep(0.2)
        app = application(pid)
    if app is None:
        print("no application with process id %d on the accessibility bus" % pid, file=sys.stderr)
        return 2
    json.dump(dump(app), sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
