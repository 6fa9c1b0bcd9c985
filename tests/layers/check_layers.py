#!/usr/bin/env python3
"""Fails when an include reaches where its room may not: a room above it, a room beside it that it does
not stand on, or Qt in a room whose folder name does not allow it. The rules are the table of
docs/layers.md; this script holds none of its own, so the table people read is the one that is checked.

Run as: check_layers.py [--root CHECKOUT] [--qt-headers QT_INCLUDE_FOLDER]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
from dataclasses import dataclass, field

TABLE = "docs/layers.md"
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx")
# Where the compiler looks after the including file's own folder; the libraries and tests name these.
INCLUDE_ROOTS = ("", "meter", "tools", "tests")

# How much of Qt a room may use; a room may include a room of the same level or a lower one.
QT_LEVELS = {"none": 0, "QtCore": 1, "Widgets": 2}
# The modules of QtCore's event loop: timers, notifiers, sockets; nothing that draws.
EVENT_LOOP_MODULES = {"QtCore", "QtNetwork"}

INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
TABLE_ROW = re.compile(r"^\|\s*`([^`]+)`\s*\|\s*([A-Za-z]+)\s*\|(.*)\|\s*$")
ROOM_NAME = re.compile(r"`([^`]+)`")
QT_CLASS_HEADER = re.compile(r"^Q[A-Za-z0-9_]*$")
QT_MODULE_HEADER = re.compile(r"^(Qt[A-Za-z0-9]+)(/|$)")
QT_FILE_HEADER = re.compile(r"^q[a-z0-9_]*\.h$")


@dataclass
class Room:
    folder: str  # relative to the checkout, ending in "/"; "tests/**" covers every folder below tests/
    qt: str
    includes: list = field(default_factory=list)
    anything: bool = False
    row: int = 0

    @property
    def subtree(self):
        return self.folder.endswith("**")

    @property
    def prefix(self):
        return self.folder[:-2] if self.subtree else self.folder


def read_table(root):
    """The rooms of docs/layers.md, and what is wrong with the table itself."""
    rooms, problems = {}, []
    path = os.path.join(root, TABLE)
    if not os.path.isfile(path):
        return rooms, [f"{path}: the table of rooms is missing"]
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            match = TABLE_ROW.match(line.rstrip("\n"))
            if not match:
                continue
            folder, qt, included = match.groups()
            where = f"{TABLE}:{number}"
            if qt not in QT_LEVELS:
                problems.append(f"{where}: `{folder}`: Qt must be one of {', '.join(QT_LEVELS)}, not {qt}")
                continue
            if folder in rooms:
                problems.append(f"{where}: `{folder}` is named twice")
            room = Room(folder, qt, ROOM_NAME.findall(included), included.strip() == "anything", number)
            rooms[folder] = room
    if not rooms:
        problems.append(f"{TABLE}: no table of rooms found")
    return rooms, problems


def qt_by_name(folder):
    """The Qt a folder's name allows: Qt only in or under a ui/ folder, and there only QtCore's event loop in
    an event_loop/ folder, any of Qt elsewhere."""
    parts = folder.rstrip("/*").split("/")
    if "ui" not in parts:
        return "none"
    return "QtCore" if "event_loop" in parts else "Widgets"


def check_table(rooms):
    problems = []
    for room in rooms.values():
        where = f"{TABLE}:{room.row}: `{room.folder}`"
        if room.anything:
            continue
        if room.qt != qt_by_name(room.folder):
            problems.append(f"{where}: its folder's name allows Qt {qt_by_name(room.folder)}, the table says "
                            f"{room.qt}")
        for name in room.includes:
            other = rooms.get(name)
            if other is None:
                problems.append(f"{where}: may include `{name}`, which is no room of the table")
            elif other.anything:
                problems.append(f"{where}: may include `{name}`, which stands above every room")
            elif QT_LEVELS[other.qt] > QT_LEVELS[room.qt]:
                problems.append(f"{where}: may include `{name}`, which uses Qt {other.qt}, more than its own "
                                f"{room.qt}")
    # Rooms that may include each other, directly or round a circle, are no layers.
    state = {}

    def visit(name, trail):
        state[name] = "open"
        for other in rooms[name].includes:
            if other not in rooms or rooms[other].anything or other == name:
                continue
            if state.get(other) == "open":
                circle = trail[trail.index(other):] + [other]
                problems.append(f"{TABLE}: rooms include each other: {' -> '.join(circle)}")
            elif other not in state:
                visit(other, trail + [other])
        state[name] = "done"

    for name in rooms:
        if name not in state:
            visit(name, [name])
    return problems


def room_of(rooms, folder):
    """The room that holds the files of a folder (relative, ending in "/"), or None."""
    if folder in rooms:
        return rooms[folder]
    best = None
    for room in rooms.values():
        if room.subtree and folder.startswith(room.prefix):
            if best is None or len(room.prefix) > len(best.prefix):
                best = room
    return best


def source_files(root):
    """Every source file of the checkout, relative to it, build trees and hidden folders left out."""
    found = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(s for s in subfolders if not s.startswith(".")
                               and not os.path.exists(os.path.join(folder, s, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return found


def find_qt_headers(given):
    """Qt's include folder (holding QtCore/, QtWidgets/, ...), or None when Qt is not installed."""
    candidates = [given] if given else []
    for program, arguments in (("qtpaths6", ["--query", "QT_INSTALL_HEADERS"]),
                               ("qmake6", ["-query", "QT_INSTALL_HEADERS"])):
        if not given and shutil.which(program):
            try:
                answer = subprocess.run([program] + arguments, capture_output=True, text=True, timeout=10)
                candidates.append(answer.stdout.strip())
            except (OSError, subprocess.SubprocessError):
                pass
    for candidate in candidates:
        if candidate and os.path.isfile(os.path.join(candidate, "QtCore", "QObject")):
            return candidate
    return None


class QtModules:
    """Which Qt module a header belongs to, from the names of Qt's own header folders."""

    def __init__(self, headers):
        self.headers = headers
        self.modules = []
        if headers:
            self.modules = sorted((m for m in os.listdir(headers) if m.startswith("Qt")),
                                  key=lambda m: (m not in ("QtCore", "QtNetwork", "QtGui", "QtWidgets"), m))
        self.cache = {}

    def module_of(self, name):
        """The module of an include that names Qt, "" when it is Qt of an unknown module, None if no Qt."""
        module = QT_MODULE_HEADER.match(name)
        if module:
            return module.group(1)
        if not QT_CLASS_HEADER.match(name) and not QT_FILE_HEADER.match(name):
            return None
        if name not in self.cache:
            found = next((m for m in self.modules if os.path.isfile(os.path.join(self.headers, m, name))), "")
            # A lower-case name is Qt only where Qt has it (<queue.h> is not); a Q-class name always is.
            self.cache[name] = found if found or QT_CLASS_HEADER.match(name) else None
        return self.cache[name]


def resolve(root, including, kind, name):
    """Where an include is in the checkout: (the file, relative, whether it exists), or None for a file from
    elsewhere (the system's or Qt's headers)."""
    own = os.path.dirname(including)
    candidates = []
    for base in ([own] if kind == '"' else []) + list(INCLUDE_ROOTS):
        candidate = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if candidate.startswith("../") or candidate == "..":
            continue
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate, True
        candidates.append(candidate)
    if kind == '"':
        # A header not written yet (or made by the build) in a folder that exists is still in that room.
        for candidate in candidates:
            folder = os.path.dirname(candidate)
            if folder and os.path.isdir(os.path.join(root, folder)):
                return candidate, False
    return None


def check(root, qt_headers=None, notes=None):
    """Every broken rule, one line each; an empty list when the layers hold. What could not be checked is
    added to `notes`."""
    rooms, failures = read_table(root)
    if failures:
        return failures
    failures = check_table(rooms)
    qt = QtModules(qt_headers)
    notes = [] if notes is None else notes
    unknown = []  # Qt includes of the event loop's room whose module Qt's headers would tell
    files = source_files(root)
    if not files:
        failures.append(f"{root}: no source files")
    for path in files:
        room = room_of(rooms, os.path.dirname(path) + "/")
        if room is None:
            failures.append(f"{path}: its folder is no room: add it to the table of {TABLE}")
            continue
        if room.anything:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            lines = source.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE_LINE.match(line)
            if not match:
                continue
            kind, name = match.groups()
            where = f"{path}:{number}: {kind}{name}{'>' if kind == '<' else kind}"
            found = resolve(root, path, kind, name)
            module = qt.module_of(name) if found is None or not found[1] else None
            if module is not None:
                if room.qt == "none":
                    failures.append(f"{where}: `{room.folder}` includes no Qt")
                elif room.qt == "QtCore" and module not in EVENT_LOOP_MODULES:
                    if module:
                        failures.append(f"{where}: is {module}; `{room.folder}` uses only QtCore's event loop "
                                        f"({', '.join(sorted(EVENT_LOOP_MODULES))})")
                    elif qt_headers:
                        failures.append(f"{where}: is in none of Qt's modules; `{room.folder}` uses only "
                                        f"QtCore's event loop")
                    else:
                        unknown.append(where)
                continue
            if found is None:
                continue
            target = found[0]
            other = room_of(rooms, os.path.dirname(target) + "/")
            if other is None:
                failures.append(f"{where}: is {target}, in no room of {TABLE}")
            elif other is not room and other.folder not in room.includes:
                failures.append(f"{where}: is in `{other.folder}`, which `{room.folder}` may not include")
    if unknown:
        notes.append(f"Qt's headers not found: the modules of {len(unknown)} Qt includes of QtCore-only rooms "
                     f"are not checked")
    return failures


def read_arguments(description):
    """The checkout and Qt's include folder (None without Qt) from the command line."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--qt-headers", default="")
    arguments = parser.parse_args()
    return os.path.abspath(arguments.root), find_qt_headers(arguments.qt_headers)


def report(notes, failures, failed, held):
    """Prints what was found; the exit status CTest reads: 1 with failures, else 0."""
    for line in notes + failures + [failed if failures else held]:
        print(line)
    return 1 if failures else 0


def main():
    root, qt_headers = read_arguments(__doc__.splitlines()[0])
    notes = []
    failures = check(root, qt_headers, notes)
    return report(notes, failures, f"{len(failures)} break(s) of the layers of {TABLE}",
                  f"layers hold: {len(source_files(root))} files")


if __name__ == "__main__":
    sys.exit(main())
