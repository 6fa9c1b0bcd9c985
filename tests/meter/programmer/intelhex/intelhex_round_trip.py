#!/usr/bin/python3
"""The image files' Intel HEX against a reader and writer that nobody here wrote (Debian's python3-intelhex):
what SAVE writes reads back whole there, what it writes LOAD reads as it does, and the two agree on which
files to refuse. Usage: intelhex_round_trip.py HEX_FILE_TOOL"""

import os
import subprocess
import sys
import tempfile

from intelhex import IntelHex

TOOL = sys.argv[1]
FILL = 0xEE
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def our_load(text, size, folder):
    """LOAD of `text` into a `size`-byte image of FILL bytes: the image, or None when refused."""
    hex_file = os.path.join(folder, "in.hex")
    image_file = os.path.join(folder, "out.bin")
    with open(hex_file, "wb") as out:
        out.write(text)
    run = subprocess.run([TOOL, "load", hex_file, str(size), str(FILL), image_file], capture_output=True)
    if run.returncode == 1:
        return None
    assert run.returncode == 0, run.stderr
    with open(image_file, "rb") as image:
        return image.read()


def their_load(text, size, folder):
    """The same with intelhex's reader: the image, or None when it refuses the file."""
    hex_file = os.path.join(folder, "theirs.hex")
    with open(hex_file, "wb") as out:
        out.write(text)
    try:
        theirs = IntelHex(hex_file)
    except Exception:  # every refusal of the reader is one of its record errors
        return None
    return image_of(theirs, size)


def image_of(theirs, size):
    """intelhex's image of `size` bytes from 0, FILL where the file gives nothing (which it cannot pad when
    the file gives nothing at all)."""
    if len(theirs) == 0:
        return bytes([FILL]) * size
    theirs.padding = FILL
    return theirs.tobinarray(start=0, size=size).tobytes()


def saved_reads_back(folder):
    # Past 64 KiB SAVE needs extended linear address records.
    for size in (1, 256, 70000):
        image = bytes((i * 131 + i // 256) & 0xFF | 1 for i in range(size))
        image_file = os.path.join(folder, "image.bin")
        hex_file = os.path.join(folder, "image.hex")
        with open(image_file, "wb") as out:
            out.write(image)
        run = subprocess.run([TOOL, "save", image_file, hex_file], capture_output=True)
        check(run.returncode == 0, f"save {size}: {run.stderr}")
        theirs = IntelHex(hex_file)
        check(theirs.segments() == [(0, size)], f"save {size}: intelhex finds {theirs.segments()}")
        check(theirs.tobinarray(start=0, size=size).tobytes() == image, f"save {size}: intelhex reads other bytes")
    # An empty image: the end record alone, which both read as nothing.
    with open(image_file, "wb"):
        pass
    subprocess.run([TOOL, "save", image_file, hex_file], check=True)
    check(len(IntelHex(hex_file)) == 0, "save of an empty image: intelhex finds data")


def written_by_intelhex_loads(folder):
    theirs = IntelHex()
    for offset in range(100):
        theirs[offset] = offset ^ 0x5A
    for offset in range(0x10000, 0x10010):
        theirs[offset] = 0xC3
    theirs.start_addr = {"EIP": 0x1234}
    size = 0x10020
    expected = image_of(theirs, size)
    for byte_count, eol in ((16, "native"), (32, "CRLF"), (255, "native")):
        hex_file = os.path.join(folder, "written.hex")
        theirs.write_hex_file(hex_file, byte_count=byte_count, eolstyle=eol)
        with open(hex_file, "rb") as text:
            ours = our_load(text.read(), size, folder)
        check(ours == expected, f"intelhex's file with {byte_count}-byte records and {eol} line ends loads otherwise")


# Files that the two must judge alike; a record that only repeats earlier bytes is left out, since LOAD
# takes it with a warning where intelhex refuses any overlap.
VERDICTS = [
    ("well-formed", b":0400000001020304F2\n:0400040005060708DE\n:00000001FF\n"),
    ("carriage return and line feed", b":0400000001020304F2\r\n:0400040005060708DE\r\n:00000001FF\r\n"),
    ("carriage returns alone", b":0400000001020304F2\r:0400040005060708DE\r:00000001FF\r"),
    ("lower case", b":0400000001020304f2\n:0400040005060708de\n:00000001ff\n"),
    ("end record alone", b":00000001FF\n"),
    ("above 64 KiB", b":020000040001F9\n:0400000001020304F2\n:00000001FF\n"),
    ("garbage line", b":0400000001020304F2\ngarbage\n:0400040005060708DE\n:00000001FF\n"),
    ("record behind blanks", b":0400000001020304F2\n  :0400040005060708DE\n:00000001FF\n"),
    ("colon damaged", b":0400000001020304F2\n;0400040005060708DE\n:00000001FF\n"),
    ("one address twice", b":0100000011EE\n:0100000022DD\n:00000001FF\n"),
    ("bad checksum", b":0400000001020304F3\n:00000001FF\n"),
    ("end record with a data byte", b":0400000001020304F2\n:0100000100FE\n"),
    ("address record without its address", b":00000004FC\n:0400000001020304F2\n:00000001FF\n"),
]


def verdicts_agree(folder):
    size = 0x20000
    for what, text in VERDICTS:
        ours = our_load(text, size, folder)
        theirs = their_load(text, size, folder)
        check((ours is None) == (theirs is None),
              f"{what}: LOAD {'refuses' if ours is None else 'takes'} it, "
              f"intelhex {'refuses' if theirs is None else 'takes'} it")
        check(ours == theirs, f"{what}: the images differ")


with tempfile.TemporaryDirectory() as folder:
    saved_reads_back(folder)
    written_by_intelhex_loads(folder)
    verdicts_agree(folder)

print(f"{len(failures)} failed" if failures else "all agree")
sys.exit(1 if failures else 0)
