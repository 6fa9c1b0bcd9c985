#!/usr/bin/python3
"""Runs a command on a virtual X display of its own.

    on_virtual_display.py COMMAND [ARGUMENT...]

Xvfb picks a free display number itself and tells it once it accepts connections (-displayfd), so two runs
side by side never race for one number and the command never starts before the display is there. The exit
status is the command's; the display ends with it.
"""

import os
import select
import socket
import subprocess
import sys
import time

READY_WITHIN_S = 60.0
ATTEMPTS = 3


def accepts_connections(display):
    """Whether the server of `display` takes a connection on its socket now."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        probe.settimeout(5)
        try:
            probe.connect(f"/tmp/.X11-unix/X{display.lstrip(':')}")
            return True
        except OSError:
            return False


def start_display():
    read_end, write_end = os.pipe()
    # The server's complaints go where the test's output goes: they explain a display that went away.
    # -noreset: without it the server starts over when its last client leaves, and a program started just
    # then, as the next of a test's runs one after another is, finds no display.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                               "-noreset"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL)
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
            raise SystemExit(f"Xvfb ended before it took a display (status {server.wait()})")
        told += chunk
    os.close(read_end)
    display = f":{told.decode().strip()}"
    # Told, it should take connections; a server that does not is replaced rather than blamed on the test.
    while time.monotonic() < end:
        if server.poll() is not None:
            return None, display
        if accepts_connections(display):
            return server, display
        time.sleep(0.1)
    server.kill()
    return None, display


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    for attempt in range(1, ATTEMPTS + 1):
        server, display = start_display()
        if server:
            break
        print(f"on_virtual_display: Xvfb on {display} took no connection (attempt {attempt})", file=sys.stderr)
    else:
        raise SystemExit(f"no virtual display after {ATTEMPTS} attempts")
    try:
        return subprocess.run(sys.argv[1:], env=dict(os.environ, DISPLAY=display)).returncode
    finally:
        if server.poll() is not None:
            print(f"on_virtual_display: Xvfb on {display} ended early with status {server.returncode}", file=sys.stderr)
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()


if __name__ == "__main__":
    sys.exit(main())
