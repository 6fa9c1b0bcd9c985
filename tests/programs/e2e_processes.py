"""The child processes of the end-to-end tests: each is ended at the latest when the module's tests end,
passed or failed; the simulated instrument with a settings file that points meter and meter-cli at it."""

import os
import queue
import re
import subprocess
import threading

# Generous: the machine is shared and the programs carry the sanitizers.
LINE_TIMEOUT = 30
GENERATOR_HZ = 30000000

# instrument-sim, as the test script was given it.
SIMULATOR = None

children = []


def swept_hz(start_hz, end_hz):
    """Where the simulated generator is at each of the 512 points of a sweep from start_hz to end_hz, its
    words worked out as the programs do (each division cut): (start word + i x step word) x clock / 2^32."""
    start_word = (start_hz << 32) // GENERATOR_HZ
    step_word = (((end_hz - start_hz) << 32) // GENERATOR_HZ) // 511
    return [((start_word + point * step_word) * GENERATOR_HZ) >> 32 for point in range(512)]


def start(command, **options):
    """A child process that is ended at the latest by stop_all()."""
    process = subprocess.Popen(command, **options)
    children.append(process)
    return process


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            stream.close()


def stop_all():
    for process in children:
        stop(process)


class LineReader:
    """The lines of a child's output as they come, so that a test can wait for one with a time limit."""

    def __init__(self, stream):
        self._lines = queue.Queue()
        threading.Thread(target=self._pump, args=(stream,), daemon=True).start()

    def _pump(self, stream):
        for line in stream:
            self._lines.put(line.rstrip("\n"))
        self._lines.put(None)

    def next(self, timeout=LINE_TIMEOUT):
        try:
            line = self._lines.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError(f"no line within {timeout} s") from None
        if line is None:
            raise AssertionError("the output ended")
        return line

    def until(self, pattern):
        """The lines up to and including the first that matches `pattern`."""
        lines = []
        while not lines or not re.search(pattern, lines[-1]):
            lines.append(self.next())
        return lines


class Simulator:
    """instrument-sim on a fixed link in `folder`, with a settings file for meter-cli that points at it."""

    def __init__(self, folder, *options, name="instrument"):
        self.link = os.path.join(folder, name)
        self.process = start([SIMULATOR, "--link", self.link, *options], stdout=subprocess.PIPE, text=True)
        LineReader(self.process.stdout).next()  # the device path: it is serving
        self.settings = os.path.join(folder, name + ".ini")
        with open(self.settings, "w") as out:
            out.write(f"[COM Setting]\nPort={self.link}\n[Afm]\nGenerator={GENERATOR_HZ}\n")

    def stop(self):
        stop(self.process)
