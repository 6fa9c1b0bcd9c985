#!/usr/bin/env python3
"""Proves the layer check on a copy of what it reads (every source file and the table): the copy passes as
it is, and fails, naming the file and line, when one forbidden include is added to any room: a header of
a room it may not include (a room above it where there is one), Qt in a Qt-free room, Qt Widgets in the
room of QtCore's event loop. A table that breaks its own rules and a file in a folder of no room fail too.

Run as: check_layers_test.py [--root CHECKOUT] [--qt-headers QT_INCLUDE_FOLDER]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers as layers  # noqa: E402


def copy_tree(root, copy):
    for path in layers.source_files(root) + [layers.TABLE]:
        os.makedirs(os.path.join(copy, os.path.dirname(path)), exist_ok=True)
        shutil.copyfile(os.path.join(root, path), os.path.join(copy, path))


def spelling(path):
    """An include of a file as the code writes it: from meter/ or tools/ for theirs, else from the top."""
    for base in ("meter/", "tools/"):
        if path.startswith(base):
            return path[len(base):]
    return path


class Copy:
    def __init__(self, folder, qt_headers):
        self.folder = folder
        self.qt_headers = qt_headers
        self.rooms, _ = layers.read_table(folder)
        self.files = {}
        for path in layers.source_files(folder):
            room = layers.room_of(self.rooms, os.path.dirname(path) + "/")
            if room is not None:
                self.files.setdefault(room.folder, []).append(path)

    def file_of(self, room):
        """A file of the room to add an include to; a room with no files yet gets one."""
        files = self.files.get(room.folder)
        return files[0] if files else room.prefix + "layer_probe.cpp"

    def header_of(self, room):
        headers = [f for f in self.files.get(room.folder, []) if f.endswith(".h")]
        return headers[0] if headers else None

    def failures_with(self, path, text, prepend=True):
        """The check's failures with `text` put first into `path` (or as its whole text), then undone."""
        full = os.path.join(self.folder, path)
        old = None
        if os.path.exists(full):
            with open(full, encoding="utf-8") as f:
                old = f.read()
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text + (old or "") if prepend else text)
        try:
            return layers.check(self.folder, self.qt_headers)
        finally:
            if old is None:
                os.remove(full)
            else:
                with open(full, "w", encoding="utf-8") as f:
                    f.write(old)

    def table_with(self, folder, change):
        """The table's text with the row of `folder` changed by `change`."""
        with open(os.path.join(self.folder, layers.TABLE), encoding="utf-8") as f:
            lines = f.read().split("\n")
        row = next(i for i, line in enumerate(lines) if line.startswith(f"| `{folder}` |"))
        lines[row] = change(lines[row])
        return "\n".join(lines)


def forbidden_room(copy, room):
    """A room `room` may not include: one that stands on it where there is one, else any other."""
    candidates = [r for r in copy.rooms.values()
                  if not r.anything and r is not room and r.folder not in room.includes and copy.header_of(r)]
    above = [r for r in candidates if room.folder in r.includes]
    return (above or candidates or [None])[0]


def room_cases(copy, notes):
    """(what, file, include line) for each room: one include of a room it may not include, one of Qt."""
    cases = []
    for room in copy.rooms.values():
        if room.anything:
            continue
        path = copy.file_of(room)
        other = forbidden_room(copy, room)
        if other is not None:
            cases.append((f"`{room.folder}` includes `{other.folder}`", path,
                          f'#include "{spelling(copy.header_of(other))}"'))
        if room.qt == "none":
            cases.append((f"`{room.folder}` includes QtCore", path, "#include <QString>"))
        elif room.qt == "QtCore":
            if copy.qt_headers:
                cases.append((f"`{room.folder}` includes Qt Widgets", path, "#include <QWidget>"))
            else:
                notes.append(f"Qt's headers not found: Qt Widgets in `{room.folder}` not tried")
    return cases


# What the check missed before it read every room, and includes written so as to slip past a simpler one.
# Those marked need Qt's headers to tell a module by a header's name.
NAMED_CASES = [
    ("<QString> in the SCPI layer", "meter/scpi/scpi_error.h", "#include <QString>"),
    ("<QObject> in the SCPI session", "meter/cli/scpi_session.cpp", "#include <QObject>"),
    ("the state machine in production", "meter/production/serial_spec.h",
     '#include "session/protocol_engine.h"'),
    ("the state machine in the SCPI layer", "meter/scpi/command_table.cpp",
     '#include "session/protocol_engine.h"'),
    ("a page's window from its core, beside it", "meter/afm/sweep_data.h", '#include "ui/afm_dlg.h"'),
    ("the main window by a relative path", "meter/afm/sweep_data.h", '#include "../control/ui/meter_dlg.h"'),
    ("a header not written yet in a room above", "meter/protocol/protocol.h", '#include "control/not_yet.h"'),
    ("the tests' helpers from the product", "meter/link/comm_link.h", '#include "support/temp_folder.h"'),
    ("Qt by its file name", "meter/scpi/error_queue.h", "#include <qstring.h>", "needs Qt's headers"),
    ("Qt in quotes", "meter/scpi/error_queue.h", '#include "QString"'),
    ("Qt Widgets by its module", "meter/cli/ui/event_loop/cli_host.h", "#include <QtWidgets/QLabel>"),
    ("QtGui in the event loop", "meter/cli/ui/event_loop/cli_host.h", "#include <QImage>", "needs Qt's headers"),
    ("Qt in the simulator", "tools/instrument-sim/instrument.h", "#include <QByteArray>"),
]


def table_cases(copy):
    """(what, the table's changed text, a text its failure names)."""
    def add(room):
        return lambda row: row[:-1].rstrip() + f" `{room}` |"

    def qt(level):
        return lambda row: row.replace("| none |", f"| {level} |")

    return [
        ("a Qt-free room may include a window", copy.table_with("meter/scpi/", add("meter/afm/ui/")),
         "may include `meter/afm/ui/`, which uses Qt Widgets"),
        ("two rooms may include each other", copy.table_with("meter/protocol/", add("meter/control/")),
         "include each other"),
        ("a room may include one not in the table", copy.table_with("meter/scpi/", add("meter/nowhere/")),
         "which is no room of the table"),
        ("a folder's Qt is not what its name says", copy.table_with("tools/instrument-sim/", qt("QtCore")),
         "its folder's name allows"),
        ("a room may include the tests", copy.table_with("meter/scpi/", add("tests/**")),
         "which stands above every room"),
    ]


def main():
    root, qt_headers = layers.read_arguments(__doc__.splitlines()[0])
    started = time.monotonic()
    missed, notes, tried = [], [], 0
    with tempfile.TemporaryDirectory(prefix="layers-") as folder:
        copy_tree(root, folder)
        copy = Copy(folder, qt_headers)
        unchanged = layers.check(folder, qt_headers)
        if unchanged:
            print("the unchanged copy fails:\n" + "\n".join(unchanged))
            return 1

        cases = room_cases(copy, notes)
        for what, path, line, *needs in NAMED_CASES:
            if needs and not qt_headers:
                notes.append(f"Qt's headers not found: {what} not tried")
            else:
                cases.append((what, path, line))
        for what, path, line in cases:
            failures = copy.failures_with(path, line + "\n")
            if not any(f.startswith(f"{path}:1: ") for f in failures):
                told = "passed" if not failures else "failed elsewhere: " + "; ".join(failures)
                missed.append(f"{what}: {path} with {line}: {told}")
        for what, table, named in table_cases(copy):
            failures = copy.failures_with(layers.TABLE, table, prepend=False)
            if not any(f.startswith(layers.TABLE) and named in f for f in failures):
                missed.append(f"a table where {what}: " + ("passed" if not failures else "; ".join(failures)))
        failures = copy.failures_with("meter/nowhere/probe.h", "#pragma once\n")
        if not any(f.startswith("meter/nowhere/probe.h: ") for f in failures):
            missed.append("a file in a folder of no room passed")
        tried = len(cases) + len(table_cases(copy)) + 1

        # The program as CTest runs it: its exit status on the unchanged copy and on a broken one.
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")
        command = [sys.executable, "-B", script, "--root", folder]
        command += ["--qt-headers", qt_headers] if qt_headers else []
        if subprocess.run(command, capture_output=True).returncode != 0:
            missed.append("check_layers.py fails on the unchanged copy")
        with open(os.path.join(folder, "meter/scpi/scpi_error.h"), "a", encoding="utf-8") as f:
            f.write("#include <QString>\n")
        if subprocess.run(command, capture_output=True).returncode == 0:
            missed.append("check_layers.py ends well with Qt in the SCPI layer")
        tried += 1

    return layers.report(notes, missed, f"the check let {len(missed)} of {tried} broken copies pass",
                         f"{len(copy.rooms)} rooms: the unchanged copy passes, and {tried} broken copies fail, "
                         f"in {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    sys.exit(main())
