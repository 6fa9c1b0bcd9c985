#!/usr/bin/python3
"""`meter-cli serve` held to IEEE 488.2's common commands and status model, and to what a lab script needs of
overlapped commands and bad input: a table of rows, each sent through PyVISA (Debian's python3-pyvisa and
python3-pyvisa-py) to a server on instrument-sim, with the answers, the errors and the status each leaves.

    scpi_conformance_e2e.py METER_CLI INSTRUMENT_SIM CATALOGUE [unittest options]
"""

import json
import os
import random
import re
import subprocess
import sys
import tempfile
import unittest

import pyvisa

import e2e_processes
from e2e_processes import LineReader, Simulator, start, stop

METER_CLI = CATALOGUE = None

VISA_TIMEOUT_MS = 60000
SERVING = re.compile(r"^serving SCPI on 127\.0\.0\.1:(\d+)$")
IDENTITY = re.compile(r"meter,meter-cli,CONF 1,[^,]+")
INPUT_HZ = 200000
BLANK = "0,\"No error\""


def tearDownModule():
    e2e_processes.stop_all()


class Match:
    """An answer that matches a pattern rather than equals a text."""

    def __init__(self, pattern):
        self.pattern = re.compile(pattern)

    def __eq__(self, answer):
        return isinstance(answer, str) and self.pattern.fullmatch(answer) is not None

    def __repr__(self):
        return f"Match({self.pattern.pattern!r})"


SWEEP_FREQUENCIES = Match(r"\d+(,\d+){511}")

# Each row starts from an empty queue and event register with both enables clear (*CLS;*ESE 0;*SRE 0).
# Steps are (command, answer): answer None writes the command and reads nothing. The codes are those the
# error queue holds after the steps, oldest first.
ROWS = [
    # The common commands.
    ("*IDN? identifies", [("*IDN?", Match(IDENTITY.pattern))], []),
    ("*RST restores the settings", [("FREQ:STAR 1M", None), ("*RST", None), ("FREQ:STAR?", "STARTED")], []),
    ("*CLS empties the queue and the events", [("FOO", None), ("*CLS", None), ("*ESR?", "0"), ("*STB?", "0")], []),
    ("*ESE sets the event enable", [("*ESE 36", None), ("*ESE?", "36")], []),
    ("*ESE rounds its value", [("*ESE 254.6", None), ("*ESE?", "255")], []),
    ("*ESE beyond 255 is refused", [("*ESE 256", None), ("*ESE?", "0"), ("*ESR?", "16")], [-222]),
    ("*ESE takes a number", [("*ESE ON", None), ("*ESR?", "32")], [-104]),
    ("*ESR? reads and clears", [("FOO", None), ("*ESR?", "32"), ("*ESR?", "0")], [-113]),
    ("*SRE sets the service request enable, bit 6 aside", [("*SRE 255", None), ("*SRE?", "191")], []),
    ("*STB? has the error queue in bit 2", [("FOO", None), ("*STB?", "4")], [-113]),
    ("*STB? has the enabled events in bit 5", [("*ESE 32", None), ("FOO", None), ("*STB?", "36")], [-113]),
    ("*STB? has no disabled event", [("*ESE 16", None), ("FOO", None), ("*STB?", "4")], [-113]),
    ("*STB? summarises the enabled summaries in bit 6",
     [("*ESE 32", None), ("*SRE 32", None), ("FOO", None), ("*STB?", "100")], [-113]),
    ("*STB? has an answer waiting in bit 4", [("*IDN?;*STB?", Match(IDENTITY.pattern + ";16"))], []),
    ("*OPC sets operation complete", [("*OPC", None), ("*ESR?", "1")], []),
    ("*OPC? answers 1", [("*OPC?", "1"), ("*ESR?", "0")], []),
    ("*WAI lets the next command run", [("*WAI;*IDN?", Match(IDENTITY.pattern))], []),
    ("*TST? passes", [("*TST?", "0")], []),
    # The event bits of the error classes.
    ("a command error sets bit 5", [("CONF:FREQ:GATE 1,2", None), ("*ESR?", "32")], [-108]),
    ("an execution error sets bit 4", [("CONF:FREQ:GATE 0.5", None), ("*ESR?", "16")], [-222]),
    ("an overflowing queue sets bit 3", [("FOO", None)] * 17 + [("*ESR?", "40")], [-113] * 15 + [-350]),
    # Overlapped commands: the work runs on while other commands answer.
    ("INITiate's sweep is waited for by *OPC?",
     [("INIT", None), ("*OPC", None), ("*OPC?", "1"), ("*ESR?", "1"), ("FETC:SWE:FREQ?", SWEEP_FREQUENCIES)], []),
    ("*WAI holds the next command until the sweep is done", [("INIT;*OPC;*WAI;*ESR?", "1")], []),
    ("a count runs while other commands answer",
     [("CONF:FREQ:GATE 10", None), ("INIT:FREQ", None), ("*OPC", None), ("*IDN?", Match(IDENTITY.pattern)),
      ("*ESR?", "0"), ("*OPC?", "1"), ("*ESR?", "1"), ("FETC:FREQ?", Match(rf"{INPUT_HZ}(\.0)?"))], []),
    # Bad input costs only itself.
    ("an empty block writes nothing", [('PROG:CHIP "24C02"', None), ("PROG:WRITE #10", None), ("*ESR?", "16")],
     [-222]),
    ("a chip's name without quotes", [("PROG:CHIP 24c02", None), ("PROG:CHIP?", '"24C02"')], []),
    ("no sweep to fetch, nor a reading",
     [("*RST", None), ("FETC:SWE:FREQ?", None), ("FETC:SWE?", None), ("FETC:FREQ?", None), ("*OPC?", "1")],
     [-230, -230, -230]),
]


class Server:
    """`meter-cli serve` on a free loopback port."""

    def __init__(self, folder, sim):
        self.log = os.path.join(folder, "serve-stderr.txt")
        with open(self.log, "w") as errors:
            self.process = start([METER_CLI, "serve", "--listen", "127.0.0.1:0", "--settings", sim.settings,
                                  "--catalogue", CATALOGUE],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=errors, text=True)
        line = LineReader(self.process.stdout).next()
        serving = SERVING.match(line)
        if not serving:
            raise AssertionError(f"not serving: {line!r}\n{self.errors()}")
        self.resource = f"TCPIP::127.0.0.1::{serving[1]}::SOCKET"

    def errors(self):
        with open(self.log) as errors:
            return errors.read()


class ConformanceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.folder.cleanup)
        cls.chip = os.path.join(cls.folder.name, "chip.bin")
        with open(cls.chip, "wb") as out:
            out.write(random.Random(3).randbytes(256))
        # The 10 s gate lasts 5 s: long enough to do other work during it.
        cls.sim = Simulator(cls.folder.name, "--identity", "CONF 1", "--input-hz", str(INPUT_HZ),
                            "--time-scale", "0.5", "--chip-image", cls.chip)
        cls.addClassCleanup(cls.sim.stop)
        cls.server = Server(cls.folder.name, cls.sim)
        cls.addClassCleanup(stop, cls.server.process)
        cls.manager = pyvisa.ResourceManager("@py")
        cls.addClassCleanup(cls.manager.close)
        cls.client = cls.connect()
        # Before any other command: the power-on event of a server just started.
        cls.power_on = [cls.client.query("*ESR?"), cls.client.query("*ESR?")]
        cls.started_hz = cls.client.query("FREQ:STAR?")

    @classmethod
    def connect(cls):
        client = cls.manager.open_resource(cls.server.resource)
        client.read_termination = client.write_termination = "\n"
        client.timeout = VISA_TIMEOUT_MS
        cls.addClassCleanup(client.close)
        return client

    def errors(self):
        codes = []
        while (answer := self.client.query("SYST:ERR?")) != BLANK:
            codes.append(int(answer.split(",")[0]))
            self.assertLess(len(codes), 40, answer)
        return codes

    def test_power_on_is_the_first_event(self):
        self.assertEqual(self.power_on, ["128", "0"])

    def test_rows(self):
        with open(self.chip, "rb") as image:
            chip = image.read()
        for name, steps, codes in ROWS:
            with self.subTest(name):
                self.client.write("*CLS;*ESE 0;*SRE 0")
                for command, expected in steps:
                    if expected is None:
                        self.client.write(command)
                        continue
                    if expected == "STARTED":
                        expected = self.started_hz
                    self.assertEqual(expected, self.client.query(command), command)
                self.assertEqual(self.errors(), codes, self.server.errors())
        with open(self.chip, "rb") as image:
            self.assertEqual(image.read(), chip, "a row wrote the chip")

    # A block longer than any chip ends its connection, with the error said first; the next connection
    # finds the error in the queue, and the enables as they were set: they are the instrument's.
    def test_a_block_longer_than_any_chip_is_said_and_ends_its_connection(self):
        chips = subprocess.run([METER_CLI, "chips", "--json", "--catalogue", CATALOGUE], capture_output=True,
                               text=True, check=True).stdout
        largest = max(json.loads(line)["bytes"] for line in chips.splitlines())
        image = random.Random(4).randbytes(largest + 1)
        self.assertIn(b"\n", image, "newlines in the image must not be taken for the end of its message")
        cases = [
            ("a length no client sends", lambda client: client.write("PROG:WRITE #9999999999")),
            ("an image larger than any chip",
             lambda client: client.write_binary_values("PROG:WRITE ", image, datatype="B")),
        ]
        with open(self.chip, "rb") as file:
            chip = file.read()
        for name, send in cases:
            with self.subTest(name):
                self.client.write('*CLS;*ESE 16;PROG:CHIP "24C02"')
                send(self.client)
                said = self.client.read()
                self.assertTrue(said.startswith('-223,"Too much data;block of '), said)
                # The server has let the connection go: else the next, opened while this one is, would be
                # refused, one client at a time.
                ended = self.client
                type(self).client = self.connect()
                self.assertRegex(self.client.query("*IDN?"), IDENTITY)
                ended.close()
                # The execution error is enabled, the error queued, and an answer waits.
                self.assertEqual(self.client.query("*ESE?;*STB?"), "16;52")
                self.assertEqual(self.errors(), [-223])
        with open(self.chip, "rb") as file:
            self.assertEqual(file.read(), chip)
        self.assertIn("closed after the error", self.server.errors())


if __name__ == "__main__":
    METER_CLI, e2e_processes.SIMULATOR, CATALOGUE = (os.path.abspath(path) for path in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]])
