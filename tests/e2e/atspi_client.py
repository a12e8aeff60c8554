#!/usr/bin/python3
"""A small assistive-technology client over AT-SPI, for the accessibility runs of the player.

    atspi_client.py PID walk SCREEN [--expect ROLE=NAME ...] [--dump FILE]
        Walks the whole accessible tree of the program with process id PID and fails (exit 1)
        on every object a user can act on (focusable, or with an action) and every window shown
        that has no name, and on an object one acts on whose role does not fit. --expect: an object of that role (AT-SPI
        role name, "push button", "list item", ...) whose name contains NAME must be showing.
        Everywhere, ROLE==NAME asks for that whole name.
    atspi_client.py PID act ROLE=NAME ACTION
        Runs the named action ("Press", "ShowMenu", "Toggle") of the first showing object of
        that role whose name contains NAME.
    atspi_client.py PID read ROLE=NAME
        Prints "name|description|value|expanded" of the first object of that role whose name
        contains NAME (showing or not), value being the value interface's current value when
        there is one, expanded "expanded", "collapsed" or empty.
    atspi_client.py PID focused
        Prints "role|name" of the object with the keyboard focus.
    atspi_client.py PID text ROLE=NAME
        Prints the whole text of the first object of that role whose name contains NAME, read
        through its text interface (fails when it has none).
    atspi_client.py PID menu [ITEM]
        Prints "listening" once it listens, then waits for a menu item of the program to take
        the focus (a context menu is a popup window of its own, outside the program's tree of
        windows: a screen reader learns of it this way) and prints "role|name" of every entry
        of that menu; with ITEM, then presses the entry whose name contains ITEM.
    atspi_client.py PID quiet ROLE=NAME TICKS
        Reads the description of the first showing object of that role whose name contains NAME
        on request until it has said TICKS + 1 different things (a clock moved TICKS times),
        listening meanwhile to every change of a name, description, value or text in the
        program; fails when any object told of more than one such change (a clock may say a new
        minute, not every second). Prints the readings.
Waits up to 20 s for the program and for an expected object to appear.
"""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The per-interface getters are what python3-pyatspi itself uses; their deprecation is no fault.
warnings.filterwarnings("ignore", category=DeprecationWarning)

# Roles an object a user acts on may have.
ACTIONABLE_ROLES = {
    Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON,
    Atspi.Role.LIST_ITEM, Atspi.Role.SLIDER, Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM,
    Atspi.Role.RADIO_MENU_ITEM, Atspi.Role.ENTRY, Atspi.Role.TEXT, Atspi.Role.PASSWORD_TEXT,
    Atspi.Role.COMBO_BOX, Atspi.Role.SPIN_BUTTON, Atspi.Role.LINK, Atspi.Role.PAGE_TAB,
    Atspi.Role.LIST, Atspi.Role.LIST_BOX, Atspi.Role.TREE_ITEM, Atspi.Role.TABLE_CELL,
    Atspi.Role.SCROLL_BAR, Atspi.Role.DOCUMENT_TEXT, Atspi.Role.DOCUMENT_FRAME, Atspi.Role.MENU,
    Atspi.Role.TABLE, Atspi.Role.TREE_TABLE, Atspi.Role.TREE,
}
# A window one can focus.
WINDOW_ROLES = {Atspi.Role.FRAME, Atspi.Role.WINDOW, Atspi.Role.DIALOG}
# Containers Qt gives a name of their own or none; their children are what one acts on.
NAMELESS_OK = {Atspi.Role.SCROLL_BAR, Atspi.Role.LIST, Atspi.Role.LIST_BOX, Atspi.Role.TABLE,
               Atspi.Role.TREE_TABLE, Atspi.Role.TREE, Atspi.Role.MENU}


def app_of(pid, deadline=60.0):
    end = time.time() + deadline
    seen = []
    while time.time() < end:
        desktop = Atspi.get_desktop(0)
        seen = []
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is None:
                    continue
                seen.append("%s (%d)" % (app.get_name(), app.get_process_id()))
                if app.get_process_id() == pid:
                    return app
            except GLib.Error:
                continue
        time.sleep(0.2)
    sys.exit("no accessible application with process id %d; there are: %s" % (pid, ", ".join(seen) or "none"))


def walk(node, path=(), depth=0, shown_only=False):
    """Every object under node (node included) with its path of names, depth first; with
    shown_only, the children of an object that is not showing are left out."""
    yield node, path
    if depth > 60:
        return
    try:
        if shown_only and depth > 1 and not showing(node):
            return
    except GLib.Error:
        return
    try:
        count = node.get_child_count()
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is None:
            continue
        yield from walk(child, path + (describe(node),), depth + 1, shown_only)


def describe(o):
    try:
        return "%s %r" % (o.get_role_name(), o.get_name())
    except GLib.Error:
        return "(gone)"


def actions(o):
    iface = o.get_action_iface()
    if iface is None:
        return []
    return [iface.get_action_name(i) for i in range(iface.get_n_actions())]


def states(o):
    return o.get_state_set()


def showing(o):
    s = states(o)
    return s.contains(Atspi.StateType.SHOWING) and s.contains(Atspi.StateType.VISIBLE)


def matches(o, role, name):
    if name.startswith("="):   # ROLE==NAME: the whole name
        return o.get_role_name() == role and name[1:] == (o.get_name() or "")
    return o.get_role_name() == role and name in (o.get_name() or "")


def parse_spec(spec):
    role, _, name = spec.partition("=")
    return role, name


def find(app, spec, need_showing, deadline=20.0):
    role, name = parse_spec(spec)
    end = time.time() + deadline
    while True:
        for o, _ in walk(app):
            try:
                if matches(o, role, name) and (not need_showing or showing(o)):
                    return o
            except GLib.Error:
                continue
        if time.time() >= end:
            return None
        time.sleep(0.3)


def check(app, screen, expects, dump):
    problems = []
    lines = []
    for o, path in walk(app):
        try:
            role = o.get_role()
            name = o.get_name() or ""
            acts = actions(o)
            s = states(o)
            focusable = s.contains(Atspi.StateType.FOCUSABLE)
            lines.append("%s%s [%s]%s%s" % ("  " * len(path), describe(o), ",".join(acts),
                                               " focusable" if focusable else "",
                                               "" if showing(o) else " hidden"))
            # A window a screen reader announces when it shows (a dialog) needs a name too.
            if role in WINDOW_ROLES and len(path) == 1 and showing(o) and not name.strip():
                problems.append("a window without a name: " + describe(o))
            # The set-focus action alone is what Qt gives every focusable widget.
            # Only what the screen shows can be reached; hidden panes are walked where they show.
            acted_on = focusable or any(a != "SetFocus" for a in acts)
            if not acted_on or role == Atspi.Role.APPLICATION or not showing(o):
                continue
            where = " / ".join(path[-3:] + (describe(o),))
            if not name.strip() and role not in NAMELESS_OK:
                problems.append("no name: " + where)
            fits = role in ACTIONABLE_ROLES or (role in WINDOW_ROLES and len(path) == 1) \
                or (role == Atspi.Role.LABEL and o.get_text_iface() is not None)
            if not fits:
                problems.append("role %s does not fit an object one acts on: %s" % (o.get_role_name(), where))
        except GLib.Error:
            continue
    if dump:
        with open(dump, "w") as f:
            f.write("\n".join(lines) + "\n")
    for spec in expects:
        if find(app, spec, True, deadline=5.0) is None:
            problems.append("nothing showing as " + spec)
    for p in problems:
        print("%s: %s" % (screen, p))
    print("%s: %d objects, %d problems" % (screen, len(lines), len(problems)))
    return not problems


CHANGE_EVENTS = ("object:property-change:accessible-name", "object:property-change:accessible-description",
                 "object:property-change:accessible-value", "object:text-changed")


MENU_ITEM_ROLES = {Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM}


def menu(pid, item, deadline=20.0):
    heard = []

    def focused(event):
        try:
            if event.detail1 == 1 and event.source.get_role() in MENU_ITEM_ROLES \
                    and event.source.get_process_id() == pid:
                heard.append(event.source)
        except GLib.Error:
            pass

    listener = Atspi.EventListener.new(focused)
    listener.register("object:state-changed:focused")
    print("listening", flush=True)
    context = GLib.MainContext.default()
    end = time.time() + deadline
    while not heard and time.time() < end:
        context.iteration(False) or time.sleep(0.02)
    listener.deregister("object:state-changed:focused")
    if not heard:
        print("no menu item took the focus")
        return False
    owner = heard[0].get_parent()
    entries = [owner.get_child_at_index(i) for i in range(owner.get_child_count())]
    ok = True
    for e in entries:
        print("%s|%s" % (e.get_role_name(), e.get_name()))
        if e.get_role() in MENU_ITEM_ROLES and not (e.get_name() or "").strip():
            print("a menu entry without a name")
            ok = False
    if item:
        chosen = [e for e in entries if item in (e.get_name() or "")]
        if not chosen:
            print("no menu entry " + item)
            return False
        names = actions(chosen[0])
        if not names:
            print("%s has no action" % describe(chosen[0]))
            return False
        chosen[0].get_action_iface().do_action(0)
    return ok


def quiet(app, spec, ticks, deadline=30.0):
    o = find(app, spec, True)
    if o is None:
        print("nothing showing as " + spec)
        return False
    changes = {}   # source object -> [event types]; holding the objects keeps them one each

    def heard(event):
        changes.setdefault(event.source, []).append(event.type)

    listener = Atspi.EventListener.new(heard)
    for kind in CHANGE_EVENTS:
        listener.register(kind)
    context = GLib.MainContext.default()
    readings = []
    end = time.time() + deadline
    while len(readings) <= ticks and time.time() < end:
        while context.pending():
            context.iteration(False)
        reading = o.get_description()
        if not readings or readings[-1] != reading:
            readings.append(reading)
        time.sleep(0.05)
    while context.pending():
        context.iteration(False)
    for kind in CHANGE_EVENTS:
        listener.deregister(kind)
    print("read on request: " + " / ".join(readings))
    ok = len(readings) > ticks
    if not ok:
        print("the reading did not change %d times in %d s" % (ticks, deadline))
    for source, kinds in changes.items():
        print("%d change(s) told by %s: %s" % (len(kinds), describe(source), ", ".join(sorted(set(kinds)))))
        if len(kinds) > 1:
            ok = False
    return ok


def main():
    pid = int(sys.argv[1])
    command = sys.argv[2]
    app = app_of(pid)
    if command == "walk":
        screen = sys.argv[3]
        expects, dump = [], None
        args = sys.argv[4:]
        while args:
            flag = args.pop(0)
            if flag == "--expect":
                expects.append(args.pop(0))
            elif flag == "--dump":
                dump = args.pop(0)
            else:
                sys.exit("unknown option " + flag)
        for spec in expects[:1]:
            find(app, spec, True)   # the screen is there once its first expected object is
        sys.exit(0 if check(app, screen, expects, dump) else 1)
    if command == "act":
        o = find(app, sys.argv[3], True)
        if o is None:
            sys.exit("nothing showing as " + sys.argv[3])
        names = actions(o)
        if sys.argv[4] not in names:
            sys.exit("%s has actions %s, not %s" % (describe(o), names, sys.argv[4]))
        o.get_action_iface().do_action(names.index(sys.argv[4]))
        return
    if command == "read":
        o = find(app, sys.argv[3], False)
        if o is None:
            sys.exit("nothing as " + sys.argv[3])
        value = o.get_value_iface()
        s = states(o)
        expanded = "" if not s.contains(Atspi.StateType.EXPANDABLE) else \
            "expanded" if s.contains(Atspi.StateType.EXPANDED) else "collapsed"
        print("%s|%s|%s|%s" % (o.get_name(), o.get_description(),
                               "" if value is None else "%g" % value.get_current_value(), expanded))
        return
    if command == "focused":
        for o, _ in walk(app, shown_only=True):
            try:
                if states(o).contains(Atspi.StateType.FOCUSED):
                    print("%s|%s" % (o.get_role_name(), o.get_name()))
                    return
            except GLib.Error:
                continue
        print("|")
        return
    if command == "text":
        o = find(app, sys.argv[3], False)
        if o is None:
            sys.exit("nothing as " + sys.argv[3])
        text = o.get_text_iface()
        if text is None:
            sys.exit("%s has no text interface" % describe(o))
        print(text.get_text(0, text.get_character_count()))
        return
    if command == "menu":
        sys.exit(0 if menu(pid, sys.argv[3] if len(sys.argv) > 3 else None) else 1)
    if command == "quiet":
        sys.exit(0 if quiet(app, sys.argv[3], int(sys.argv[4])) else 1)
    sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
