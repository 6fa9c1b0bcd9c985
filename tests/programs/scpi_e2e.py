#!/usr/bin/python3
"""`meter-cli serve` driven as a lab script drives it: PyVISA with its pure-Python back-end on a TCP socket,
against instrument-sim on a pseudo-terminal. PyVISA is Debian's python3-pyvisa and python3-pyvisa-py, which
only Debian's own python3 sees; it frames the blocks and the lines, so that the server is checked against a
client nobody here wrote.

    scpi_e2e.py METER_CLI INSTRUMENT_SIM CATALOGUE [unittest options]

Every process started here is ended when its test or class ends, passed or failed.
"""

import json
import os
import random
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import pyvisa

import e2e_processes
from e2e_processes import GENERATOR_HZ, LINE_TIMEOUT, LineReader, Simulator, start, stop, swept_hz

METER_CLI = CATALOGUE = None

# Generous: the machine is shared and the programs carry the sanitizers.
RUN_TIMEOUT = 60
VISA_TIMEOUT_MS = 60000

CHIP_24C02 = 256
REFUSAL = '-200,"Execution error;another client is connected"'
SERVING = re.compile(r"^serving SCPI on 127\.0\.0\.1:(\d+)$")


def tearDownModule():
    e2e_processes.stop_all()


def random_bytes(size, seed):
    return random.Random(seed).randbytes(size)


def read_file(path):
    with open(path, "rb") as image:
        return image.read()


class Server:
    """`meter-cli serve` on a free loopback port; what it says on standard error is kept in a file."""

    def __init__(self, folder, sim, catalogue=None, **options):
        """`catalogue`: the options that name one, the test's unless given."""
        if catalogue is None:
            catalogue = ("--catalogue", CATALOGUE)
        self.log = os.path.join(folder, "serve-stderr.txt")
        with open(self.log, "w") as errors:
            self.process = start([METER_CLI, "serve", "--listen", "127.0.0.1:0", "--settings", sim.settings,
                                  *catalogue],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=errors, text=True,
                                 **options)
        line = LineReader(self.process.stdout).next()
        serving = SERVING.match(line)
        if not serving:
            raise AssertionError(f"not serving: {line!r}\n{self.errors()}")
        self.port = int(serving[1])
        self.resource = f"TCPIP::127.0.0.1::{self.port}::SOCKET"

    def errors(self):
        with open(self.log) as errors:
            return errors.read()

    def stop(self):
        stop(self.process)


def open_client(manager, server):
    client = manager.open_resource(server.resource)
    client.read_termination = client.write_termination = "\n"
    client.timeout = VISA_TIMEOUT_MS
    return client


def numbers(text):
    return [float(value) for value in text.split(",")]


class ServeTest(unittest.TestCase):
    """One server and one client for the class, as a lab script holds its instrument."""

    IDENTITY = "E2E 4.2"
    INPUT_HZ = 999994
    CORNER_HZ = 455000

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.folder.cleanup)
        cls.chip = os.path.join(cls.folder.name, "chip.bin")
        with open(cls.chip, "wb") as out:
            out.write(random_bytes(CHIP_24C02, 1))
        # A narrow band-pass, so that its peak stands out of the detector's steps by more than a point.
        cls.sim = Simulator(cls.folder.name, "--identity", cls.IDENTITY, "--input-hz", str(cls.INPUT_HZ),
                            "--time-scale", "0.01", "--chip-image", cls.chip, "--model", "band-pass",
                            "--corner-hz", str(cls.CORNER_HZ), "--q", "200")
        cls.addClassCleanup(cls.sim.stop)
        cls.server = Server(cls.folder.name, cls.sim)
        cls.addClassCleanup(cls.server.stop)
        cls.manager = pyvisa.ResourceManager("@py")
        cls.addClassCleanup(cls.manager.close)
        cls.client = open_client(cls.manager, cls.server)
        cls.addClassCleanup(cls.client.close)

    def setUp(self):
        # The error queue belongs to the server: each test starts it empty.
        self.client.write("*CLS")

    def assertNoError(self):
        self.assertEqual(self.client.query("SYST:ERR?"), '0,"No error"', self.server.errors())

    def assertStillAnswers(self):
        self.assertEqual(self.client.query("*OPC?"), "1")

    def test_identification(self):
        fields = self.client.query("*IDN?").split(",")
        self.assertEqual(len(fields), 4, fields)
        self.assertEqual(fields[2], self.IDENTITY)
        self.assertTrue(all(fields), fields)

    def test_frequency_within_the_gate_resolution(self):
        self.client.write("CONF:FREQ:GATE 0.1")
        self.assertEqual(float(self.client.query("CONF:FREQ:GATE?")), 0.1)
        # A 0.1 s gate counts in steps of 10 Hz.
        self.assertAlmostEqual(float(self.client.query("MEAS:FREQ?")), self.INPUT_HZ, delta=10)
        # The reading just taken, and a fresh one, in one message.
        fresh, latest = numbers(self.client.query("READ:FREQ?;:FETC:FREQ?").replace(";", ","))
        self.assertAlmostEqual(fresh, self.INPUT_HZ, delta=10)
        self.assertEqual(latest, fresh)
        self.assertNoError()

    def test_sweep_peak_at_the_band_pass_centre(self):
        self.client.write("FREQ:STAR 400 kHz")
        self.client.write("FREQ:STOP 0.51M")
        # The generator's words are cut, not rounded: the start lands up to a hertz low, the end, 511 steps
        # of a word cut to a unit of clock / 2^32, up to 511 such units lower.
        edges = self.client.query("FREQ:STAR?;STOP?")
        start, stop = (int(edge) for edge in edges.split(";"))
        self.assertAlmostEqual(start, 400000, delta=1)
        self.assertAlmostEqual(stop, 510000, delta=1 + 511 * GENERATOR_HZ / 2**32)
        # Setting an edge again, or the other edge, leaves each where it was.
        for again in ("FREQ:STOP 510k", "FREQ:STAR 400k", "FREQ:STOP 510k", "FREQ:STAR 400k"):
            self.client.write(again)
            self.assertEqual(self.client.query("FREQ:STAR?;STOP?"), edges, again)
        self.client.write("INIT")
        volts = numbers(self.client.query("FETC:SWE?"))
        hertz = [int(value) for value in self.client.query("FETC:SWE:FREQ?").split(",")]
        self.assertEqual((len(volts), len(hertz)), (512, 512))
        # The frequencies are where the simulator's generator was at each point; the last is the stop.
        self.assertEqual(hertz, swept_hz(400000, 510000))
        self.assertEqual(hertz[-1], stop)
        peak = max(range(512), key=lambda point: volts[point])
        self.assertGreater(volts[peak], min(volts) + 1, "no peak in the sweep")
        # The generator steps 511 times from start to stop: the maximum is within a step of the centre.
        spacing = (stop - start) / 511
        self.assertAlmostEqual(hertz[peak], self.CORNER_HZ, delta=spacing)
        self.assertNoError()

    def test_chip_read_write_verify(self):
        self.client.write('PROG:CHIP "24C02"')
        self.assertEqual(self.client.query("PROG:CHIP?"), '"24C02"')
        read = self.client.query_binary_values("PROG:READ?", datatype="B", container=bytes)
        self.assertEqual(read, read_file(self.chip))

        # Every byte value, newlines among them, inside the block.
        image = bytes(range(256))[::-1]
        self.client.write_binary_values("PROG:WRITE ", image, datatype="B")
        self.assertEqual(self.client.query("PROG:VER?"), "1")
        self.assertEqual(read_file(self.chip), image)

        # A shorter image leaves the rest of the chip blank.
        self.client.write_binary_values("PROG:WRITE ", b"\x01\x02\n\x04", datatype="B")
        self.assertEqual(self.client.query("PROG:VER?"), "1")
        self.assertEqual(read_file(self.chip), b"\x01\x02\n\x04" + b"\xFF" * (CHIP_24C02 - 4))
        self.assertEqual(self.client.query_binary_values("PROG:READ?", datatype="B", container=bytes),
                         read_file(self.chip))
        self.assertNoError()

    def test_errors_come_back_in_order(self):
        self.client.write("FOO:BAR")
        self.client.write("CONF:FREQ:GATE 0.5")
        self.client.write("FREQ:STAR 455 V")
        errors = [self.client.query("SYST:ERR?") for _ in range(4)]
        codes = [int(error.split(",")[0]) for error in errors]
        self.assertEqual(codes, [-113, -222, -131, 0], errors)
        self.assertTrue(errors[0].startswith('-113,"Undefined header'), errors[0])
        self.assertEqual(errors[3], '0,"No error"')

    def test_second_client_is_refused(self):
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=LINE_TIMEOUT) as second:
            received = b""
            while chunk := second.recv(4096):
                received += chunk
        # The line, then the connection is closed.
        self.assertEqual(received.decode(), REFUSAL + "\n")
        self.assertStillAnswers()
        self.assertNoError()

    def test_too_much_data_leaves_the_connection_answering(self):
        self.client.write('PROG:CHIP "24C02"')
        before = read_file(self.chip)
        # A block over the largest chip ends its connection instead: scpi_conformance_e2e.py has it.
        cases = [
            ("line", lambda: self.client.write("SYST:ERR? " + "A" * 5000)),
            ("block over the chosen chip",
             lambda: self.client.write_binary_values("PROG:WRITE ", bytes(CHIP_24C02 + 1), datatype="B")),
        ]
        for name, send in cases:
            with self.subTest(name=name):
                send()
                self.assertTrue(self.client.query("SYST:ERR?").startswith("-223,"))
                self.assertStillAnswers()
                self.assertNoError()
        self.assertEqual(read_file(self.chip), before)


class OverRangeTest(unittest.TestCase):
    """A 5 MHz input fills the 24-bit count in the 10 s gate: SCPI's overflow value, with an error to say so."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.sim = Simulator(folder.name, "--input-hz", "5e6", "--time-scale", "0.01")
        self.addCleanup(self.sim.stop)
        self.server = Server(folder.name, self.sim)
        self.addCleanup(self.server.stop)
        manager = pyvisa.ResourceManager("@py")
        self.addCleanup(manager.close)
        self.client = open_client(manager, self.server)
        self.addCleanup(self.client.close)

    def test_full_scale_answers_the_overflow_value_and_queues_an_error(self):
        self.client.write("CONF:FREQ:GATE 10;INP 1")
        self.assertEqual(self.client.query("MEAS:FREQ?"), "9.9E37")
        self.assertEqual(self.client.query("READ:FREQ?;:FETC:FREQ?"), "9.9E37;9.9E37")
        errors = [self.client.query("SYST:ERR?") for _ in range(4)]
        self.assertEqual([error.split(",")[0] for error in errors], ["-231"] * 3 + ["0"], errors)
        self.assertTrue(errors[0].startswith('-231,"Data questionable;over range'), errors[0])
        # A shorter gate counts it.
        self.client.write("CONF:FREQ:GATE 1")
        self.assertEqual(float(self.client.query("MEAS:FREQ?")), 5e6)
        self.assertEqual(self.client.query("SYST:ERR?"), '0,"No error"')


class NoCatalogueTest(unittest.TestCase):
    """A server that finds no chip catalogue says so as it starts, and its PROGram commands fail at once."""

    def test_the_programmer_commands_answer_the_error(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        # Nothing in the current folder or the user's: only an installed catalogue could be found.
        environment = dict(os.environ, HOME=folder.name, XDG_DATA_HOME=os.path.join(folder.name, "data"))
        chips = subprocess.run([METER_CLI, "chips"], cwd=folder.name, env=environment, capture_output=True,
                               text=True, timeout=RUN_TIMEOUT)
        if chips.stdout:
            self.skipTest("a catalogue is installed on this computer")
        sim = Simulator(folder.name)
        self.addCleanup(sim.stop)
        server = Server(folder.name, sim, catalogue=(), cwd=folder.name, env=environment)
        self.addCleanup(server.stop)
        self.assertIn("no chip catalogue was found", server.errors())
        manager = pyvisa.ResourceManager("@py")
        self.addCleanup(manager.close)
        client = open_client(manager, server)
        self.addCleanup(client.close)
        client.timeout = 10000
        client.write('PROG:CHIP "24C02"')
        failed = '-200,"Execution error;no chip catalogue was found'
        for query in ("PROG:READ?", "PROG:VER?", "PROG:CHIP?"):
            with self.subTest(query=query):
                self.assertTrue(client.query(query).startswith(failed))
        errors = [client.query("SYST:ERR?") for _ in range(5)]
        self.assertEqual([error[:len(failed)] for error in errors[:4]], [failed] * 4, errors)
        self.assertEqual(errors[4], '0,"No error"')


class ServerLifeTest(unittest.TestCase):
    """A server of its own for each test: clients coming and going, and the end of serving."""

    IDENTITY = "LIFE 1.0"

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.transcript = os.path.join(folder.name, "transcript.txt")
        self.sim = Simulator(folder.name, "--identity", self.IDENTITY, "--transcript", self.transcript)
        self.addCleanup(self.sim.stop)
        self.server = Server(folder.name, self.sim)
        self.addCleanup(self.server.stop)
        self.manager = pyvisa.ResourceManager("@py")
        self.addCleanup(self.manager.close)

    def test_a_client_may_follow_one_that_just_closed(self):
        # A script that closes its session and opens the next at once: the server may see the new connection
        # before the old one's end.
        for attempt in range(100):
            client = open_client(self.manager, self.server)
            try:
                self.assertEqual(client.query("*OPC?"), "1", f"attempt {attempt}")
            finally:
                client.close()

    def test_a_client_that_leaves_in_a_reading_abandons_it(self):
        count_read = "PC>SIM 84"
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=LINE_TIMEOUT) as first:
            first.sendall(b"CONF:FREQ:GATE 10;:MEAS:FREQ?\n")
            deadline = time.monotonic() + LINE_TIMEOUT
            while count_read not in read_file(self.transcript).decode() and time.monotonic() < deadline:
                time.sleep(0.05)
        client = open_client(self.manager, self.server)
        self.addCleanup(client.close)
        self.assertEqual(client.query("*IDN?").split(",")[2], self.IDENTITY)
        # Answered while the count of 10 s that the first client left is still on the line.
        on_the_line = read_file(self.transcript).decode().rsplit(count_read, 1)[-1]
        self.assertNotIn("SIM>PC", on_the_line)
        # The next reading is one of its own, after the count under way.
        client.write("CONF:FREQ:GATE 0.01")
        self.assertEqual(float(client.query("MEAS:FREQ?")), 1e6)
        self.assertEqual(client.query("SYST:ERR?"), '0,"No error"')

    def test_sigterm_ends_serving_and_frees_the_device(self):
        client = open_client(self.manager, self.server)
        self.addCleanup(client.close)
        self.assertEqual(client.query("*IDN?").split(",")[2], self.IDENTITY)

        self.server.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.server.process.wait(timeout=RUN_TIMEOUT), 0, self.server.errors())
        run = subprocess.run([METER_CLI, "identify", "--settings", self.sim.settings], stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=RUN_TIMEOUT)
        self.assertEqual((run.returncode, run.stdout), (0, self.IDENTITY + "\n"), run.stderr)


class ServeEndTest(unittest.TestCase):
    """How serving ends: with its own status when it cannot listen, and with 0 when it is stopped, even in the
    middle of a chip write."""

    CHIP_24C256 = 32768

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.chip = os.path.join(self.folder, "chip.bin")
        self.transcript = os.path.join(self.folder, "transcript.txt")
        # Paced so that a 24C256 takes half a minute to write.
        self.sim = Simulator(self.folder, "--baud", "9600", "--chip-image", self.chip,
                             "--transcript", self.transcript)
        self.addCleanup(self.sim.stop)

    def test_a_port_taken_is_its_own_status(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            run = subprocess.run([METER_CLI, "serve", "--listen", f"127.0.0.1:{port}", "--settings",
                                  self.sim.settings], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                 timeout=RUN_TIMEOUT)
        self.assertEqual(run.returncode, 5, run.stderr)
        self.assertIn(f"cannot listen on 127.0.0.1:{port}", run.stderr)

    def test_stopped_in_a_chip_write_ends_with_zero(self):
        image = random_bytes(self.CHIP_24C256, 2)
        for stop_signal in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=stop_signal.name):
                server = Server(self.folder, self.sim)
                self.addCleanup(server.stop)
                with socket.create_connection(("127.0.0.1", server.port), timeout=LINE_TIMEOUT) as client:
                    client.sendall(b'PROG:CHIP "24C256"\n')
                    length = str(len(image)).encode()
                    client.sendall(b"PROG:WRITE #" + str(len(length)).encode() + length + image + b"\n")
                    deadline = time.monotonic() + LINE_TIMEOUT
                    while time.monotonic() < deadline:
                        with open(self.transcript) as transcript:
                            if transcript.read().count("PC>SIM") >= 200:
                                break
                        time.sleep(0.1)
                    server.process.send_signal(stop_signal)
                    status = server.process.wait(timeout=RUN_TIMEOUT)
                self.assertEqual(status, 0, server.errors())
                self.assertIn("the write was stopped: the chip is incomplete", server.errors())
                with open(self.transcript, "w"):
                    pass  # the next round counts its own bytes


if __name__ == "__main__":
    METER_CLI, e2e_processes.SIMULATOR, CATALOGUE = (os.path.abspath(path) for path in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]])
