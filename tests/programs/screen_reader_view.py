#!/usr/bin/python3
"""The built programs as a screen reader sees them: the accessibility tree that they export over AT-SPI,
read with pyatspi (Debian's python3-pyatspi), the library screen readers themselves are built on.

    screen_reader_view.py METER KORVEL INSTRUMENT_SIM CATALOGUE

Runs on an X display with a D-Bus session bus (on_virtual_display.py dbus-run-session -- ...). meter runs connected
to the simulated instrument; each of its pages is chosen through the accessibility interface (no mouse, no
keys), and on each page every control that is showing must have a name. The counter's reading must be
there as text with its unit, and told to the screen reader as it changes while it has the focus (an
accessibility event from the program that carries the text to say, as a screen reader receives it). Korvel's window must name every control too.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

INPUT_HZ = 999994
# The reading as the counter shows it, the input wandering by a few hertz from one gate to the next.
READING = re.compile(r"\b99999\d(\.\d+)? Hz")

# Roles that only hold other controls; a screen reader announces what they hold.
CONTAINERS = {pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL, pyatspi.ROLE_APPLICATION, pyatspi.ROLE_SCROLL_PANE,
              pyatspi.ROLE_VIEWPORT}


def wait_for(what, condition, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        result = condition()
        if result:
            return result
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


class ProgramEnded(AssertionError):
    pass


def application(name, process):
    def find():
        if process.poll() is not None:
            raise ProgramEnded(f"{name} ended with status {process.returncode} before it was on the accessibility bus")
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name.casefold() == name.casefold():
                return app
        return None
    return wait_for(f"{name} on the accessibility bus", find)


def showing(node):
    try:
        if not node.getState().contains(pyatspi.STATE_SHOWING):
            return
    except Exception:  # a node that went away while it was read
        return
    yield node
    for child in node:
        if child is not None:
            yield from showing(child)


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return ""


def describe(node):
    return f"{node.getRoleName()} '{node.name}' {text_of(node)!r}".rstrip()


def unnamed(app):
    """Every showing control without a name, but containers that hold controls and labels showing nothing."""
    found = []
    for node in showing(app):
        if node.name.strip():
            continue
        role = node.getRole()
        if role in CONTAINERS and node.childCount > 0:
            continue
        if role == pyatspi.ROLE_LABEL and not text_of(node).strip():
            continue
        if role in (pyatspi.ROLE_WINDOW, pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG) and node.childCount > 0:
            continue
        found.append(describe(node))
    return found


def named(app, name, role=None):
    """The showing node whose name is `name`, in any case ("CONNECT" or "Connect")."""
    for node in showing(app):
        if node.name.casefold() == name.casefold() and (role is None or node.getRole() == role):
            return node
    return None


def press(app, name):
    button = wait_for(f"button '{name}'", lambda: named(app, name, pyatspi.ROLE_PUSH_BUTTON))
    actions = button.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) in ("Press", "press", "click"):
            actions.doAction(i)
            return
    raise AssertionError(f"button '{name}' offers no press action")


def all_text(app):
    return "\n".join(f"{node.name} {text_of(node)}" for node in showing(app))


def announcements(seconds):
    """What the programs tell a screen reader within `seconds`, as a screen reader can say it: the text that a
    change of name, description or text carries with it, and the name of a notification that shows. A change
    that carries the changed object instead of its text tells a screen reader nothing it can say."""
    heard = []

    def hear(event):
        try:
            if event.type.startswith("object:state-changed:showing"):
                if event.detail1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                    heard.append(event.source.name)
            elif isinstance(event.any_data, str):
                heard.append(event.any_data)
        except Exception:  # the source went away meanwhile
            pass

    kinds = ("object:property-change:accessible-name", "object:text-changed", "object:value-changed",
             "object:property-change:accessible-description", "object:state-changed:showing")
    pyatspi.Registry.registerEventListener(hear, *kinds)
    from gi.repository import GLib
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(hear, *kinds)
    return heard


def focus_reading(app):
    """Gives the keyboard focus to the reading, which is told as it changes while it has the focus."""
    def reading():
        for node in showing(app):
            if READING.fullmatch(node.name):
                return node
        return None
    node = wait_for("the reading", reading)
    node.queryComponent().grabFocus()
    wait_for("the focus on the reading", lambda: node.getState().contains(pyatspi.STATE_FOCUSED))


def main():
    meter, korvel, simulator, catalogue = (os.path.abspath(path) for path in sys.argv[1:5])
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        # The settings file lives beside the program, so the program runs from a copy in the folder.
        program = shutil.copy(meter, os.path.join(folder, "meter"))
        shutil.copy(catalogue, os.path.join(folder, "progr.ini"))
        sim = subprocess.Popen([simulator, "--input-hz", str(INPUT_HZ), "--input-wander", "3", "--time-scale", "0.01"],
                               stdout=subprocess.PIPE, text=True)
        device = sim.stdout.readline().strip()
        with open(os.path.join(folder, "meter.ini"), "w") as settings:
            settings.write(f"[COM Setting]\nPort={device}\n[Counter]\nDevider=1\n")
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", ASAN_OPTIONS="detect_leaks=0")
        for unset in ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME"):
            env.pop(unset, None)
        processes = [sim]
        try:
            app = None
            for attempt in (1, 2):
                processes.append(subprocess.Popen([program], cwd=folder, env=env))
                try:
                    app = application("meter", processes[-1])
                    break
                except ProgramEnded as ended:
                    # A program that could not reach the display says so on its own output; once more tells
                    # a display that was not there for a moment from a program that cannot start.
                    if attempt == 2:
                        raise
                    print(f"{ended}; starting it again", file=sys.stderr)
            for page in ("FREQ", "AFM", "PROG"):
                press(app, page)
                if page == "FREQ":
                    press(app, "Connect")  # a page measures from Connect on
                time.sleep(1.0)  # the page is built and its first readings shown
                if page == "FREQ":
                    try:
                        wait_for("the reading as text", lambda: READING.search(all_text(app)), timeout=15)
                    except AssertionError as error:
                        shown = " | ".join(line for line in all_text(app).split("\n") if line.strip())
                        failures.append(f"FREQ: {error}; the page reads: {shown}")
                    focus_reading(app)
                    # The reading itself, not the chart's summary that quotes it.
                    # After what the connect told, said whole.
                    if not any(READING.match(heard) for heard in announcements(8.0)):
                        failures.append("FREQ: a new reading is not announced")
                failures += [f"{page}: {item}" for item in unnamed(app)]

            processes.append(subprocess.Popen([korvel], cwd=folder, env=env))
            failures += [f"Korvel: {item}" for item in unnamed(application("korvel", processes[-1]))]
        finally:
            for process in reversed(processes):
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
    for failure in failures:
        print(failure)
    print(f"{len(failures)} things a screen reader does not get")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
