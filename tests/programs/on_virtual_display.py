#!/usr/bin/python3
"""Runs a command on a virtual X display of its own.

    on_virtual_display.py COMMAND [ARGUMENT...]

Xvfb picks a free display number itself and tells it once it accepts connections (-displayfd), so two runs
side by side never race for one number and the command never starts before the display is there. The exit
status is the command's; the display ends with it.
"""

import os
import select
import subprocess
import sys
import time

READY_WITHIN_S = 60.0


def start_display():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.close(write_end)
    told = b""
    end = time.monotonic() + READY_WITHIN_S
    while not told.endswith(b"\n"):
        left = end - time.monotonic()
        if left <= 0 or not select.select([read_end], [], [], left)[0]:
            server.kill()
            raise SystemExit(f"Xvfb did not start within {READY_WITHIN_S:.0f} s")
        chunk = os.read(read_end, 16)
        if not chunk:
            raise SystemExit(f"Xvfb ended before it took a display: {server.stderr.read().decode(errors='replace')}")
        told += chunk
    os.close(read_end)
    return server, f":{told.decode().strip()}"


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    server, display = start_display()
    try:
        return subprocess.run(sys.argv[1:], env=dict(os.environ, DISPLAY=display)).returncode
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()


if __name__ == "__main__":
    sys.exit(main())
