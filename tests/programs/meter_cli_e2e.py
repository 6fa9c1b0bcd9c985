#!/usr/bin/python3
"""meter-cli run as a shell user runs it, against instrument-sim on a pseudo-terminal: what each job prints,
the files it leaves and its exit status. The Intel HEX files meter-cli writes are read back with Debian's
python3-intelhex, a reader nobody here wrote.

    meter_cli_e2e.py METER_CLI INSTRUMENT_SIM CATALOGUE [unittest options]

Every process started here is ended when its test or class ends, passed or failed.
"""

import csv
import json
import math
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

from intelhex import IntelHex

import e2e_processes
from e2e_processes import LineReader, Simulator, start, stop, swept_hz

METER_CLI = CATALOGUE = None

# Generous: the machine is shared and the programs carry the sanitizers.
RUN_TIMEOUT = 60
LINE_TIMEOUT = e2e_processes.LINE_TIMEOUT

# Exit statuses as scripts test them.
DONE, JOB_FAILED, USAGE, FILE_ERROR, NO_DEVICE, INTERRUPTED, OUTPUT_CLOSED = 0, 1, 2, 3, 4, 130, 141

CHIP_24C02 = 256
CHIP_24C256 = 32768
VERIFY_ERROR = re.compile(r"^Verify error in addr: ([0-9A-F]{6}): 0x([0-9A-F]{2}) <-> 0x([0-9A-F]{2})$", re.M)

def tearDownModule():
    e2e_processes.stop_all()


def meter_cli(*arguments, sim=None, stdin=subprocess.DEVNULL):
    command = [METER_CLI, *arguments]
    if sim:
        command += ["--settings", sim.settings]
    return subprocess.run(command, stdin=stdin, capture_output=True, text=True, timeout=RUN_TIMEOUT)


def chip_command(*arguments, sim=None):
    return meter_cli(*arguments, "--catalogue", CATALOGUE, sim=sim)


def random_bytes(size, seed):
    return random.Random(seed).randbytes(size)


def write_file(path, data):
    with open(path, "wb") as out:
        out.write(data)
    return path


def read_file(path):
    with open(path, "rb") as image:
        return image.read()


class TestCase(unittest.TestCase):
    def assertStatus(self, run, status):
        self.assertEqual(run.returncode, status, f"stdout:\n{run.stdout}\nstderr:\n{run.stderr}")


class IdentifyCountSweepTest(TestCase):
    IDENTITY = "E2E 4.2"
    INPUT_HZ = 1234567
    CORNER_HZ = 455000
    Q = 200

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.folder.cleanup)
        # A narrow band-pass, so that its peak stands out of the detector's steps by more than a point.
        cls.sim = Simulator(cls.folder.name, "--identity", cls.IDENTITY, "--input-hz", str(cls.INPUT_HZ),
                            "--model", "band-pass", "--corner-hz", str(cls.CORNER_HZ), "--q", str(cls.Q),
                            "--time-scale", "0.01")
        cls.addClassCleanup(cls.sim.stop)

    def test_identify_prints_the_identity(self):
        run = meter_cli("identify", sim=self.sim)
        self.assertStatus(run, DONE)
        self.assertEqual(run.stdout, self.IDENTITY + "\n")
        run = meter_cli("identify", "--json", sim=self.sim)
        self.assertStatus(run, DONE)
        self.assertEqual(json.loads(run.stdout)["identification"], self.IDENTITY)

    def test_count_prints_readings_then_statistics(self):
        # A 1 s gate counts the input to the hertz.
        run = meter_cli("count", "-n", "3", "--gate", "1s", sim=self.sim)
        self.assertStatus(run, DONE)
        lines = run.stdout.splitlines()
        self.assertEqual(lines[0], "time,gate_s,input_divider,count,frequency_hz")
        readings = [line.split(",") for line in lines[1:4]]
        self.assertEqual([(gate, float(hz)) for _, gate, _, _, hz in readings], [("1", self.INPUT_HZ)] * 3)
        statistics = lines[4:]
        self.assertTrue(statistics and all(line.startswith("#") for line in statistics), run.stdout)
        self.assertIn("# Readings: 3", statistics)

        csv_file = os.path.join(self.folder.name, "counts.csv")
        run = meter_cli("count", "-n", "3", "--gate", "1s", "--json", "--csv", csv_file, sim=self.sim)
        self.assertStatus(run, DONE)
        objects = [json.loads(line) for line in run.stdout.splitlines()]
        self.assertEqual(len(objects), 4, run.stdout)
        self.assertEqual([reading["frequency_hz"] for reading in objects[:3]], [self.INPUT_HZ] * 3)
        self.assertEqual(objects[-1]["statistics"]["readings"], 3)
        self.assertEqual(objects[-1]["statistics"]["mean_hz"], self.INPUT_HZ)
        with open(csv_file) as logged:
            rows = logged.read().splitlines()
        self.assertEqual(rows[0], "time,gate_s,input_divider,count,frequency_hz")
        self.assertEqual([row.split(",")[0] for row in rows[1:]], [reading["time"] for reading in objects[:3]])
        self.assertEqual([float(row.split(",")[4]) for row in rows[1:]], [self.INPUT_HZ] * 3)

    def test_sweep_finds_the_band_pass_peak(self):
        start_hz, end_hz = 400000, 510000
        csv_file = os.path.join(self.folder.name, "sweep.csv")
        run = meter_cli("sweep", "--start", "400k", "--end", "0.51M", "--csv", csv_file, sim=self.sim)
        self.assertStatus(run, DONE)
        header, line = run.stdout.splitlines()
        self.assertEqual(header, "time,start_hz,end_hz,max_hz,max_volts,min_hz,min_volts")
        _, start, end, max_hz, max_volts, _, _ = line.split(",")
        # The generator's tuning words land within a hertz or two of what was asked.
        self.assertAlmostEqual(int(start), start_hz, delta=2)
        self.assertAlmostEqual(int(end), end_hz, delta=2)

        with open(csv_file) as saved:
            points = [row.split(",") for row in saved.read().splitlines() if row[:1].isdigit()]
        self.assertEqual([int(point[0]) for point in points], list(range(512)))
        # Each point where the simulator's generator was, the last at the end.
        self.assertEqual([int(point[1]) for point in points], swept_hz(start_hz, end_hz))
        self.assertEqual(points[-1][1], end)
        peak = max(points, key=lambda point: float(point[3]))
        self.assertEqual((max_hz, max_volts), (peak[1], peak[3]))
        self.assertPeakAtCorner(int(peak[1]), int(start), int(end))

        run = meter_cli("sweep", "--start", "400 kHz", "--end", "510k", "--json", sim=self.sim)
        self.assertStatus(run, DONE)
        sweep = json.loads(run.stdout)
        self.assertEqual(len(sweep["volts"]), 512)
        self.assertEqual(sweep["frequency_hz"], swept_hz(start_hz, end_hz))
        self.assertEqual(sweep["frequency_hz"][-1], sweep["end_hz"])
        peak = max(range(512), key=lambda point: sweep["volts"][point])
        self.assertEqual((sweep["max_hz"], sweep["max_volts"]), (sweep["frequency_hz"][peak], sweep["volts"][peak]))
        self.assertPeakAtCorner(sweep["max_hz"], sweep["start_hz"], sweep["end_hz"])

    def test_sweep_analysis_finds_the_model_s_band(self):
        # 58 points across the band at -3 dB; the model's band is its centre over Q, its centre the geometric
        # mean of its -3 dB edges, and their arithmetic mean lies above it by a factor sqrt(1 + 1 / (4 Q^2)),
        # here 1.4 Hz.
        run = meter_cli("sweep", "--start", "445k", "--end", "465k", "-n", "2", "--analysis", "--json", sim=self.sim)
        self.assertStatus(run, DONE)
        sweeps = [json.loads(line) for line in run.stdout.splitlines()]
        self.assertEqual(len(sweeps), 2)
        centre = self.CORNER_HZ * math.sqrt(1 + 1 / (4 * self.Q**2))
        for sweep in sweeps:
            spacing = (sweep["end_hz"] - sweep["start_hz"]) / 511
            self.assertEqual(sweep["shape"], "band-pass")
            self.assertAlmostEqual(sweep["arithmetic_centre_3db_hz"], centre, delta=spacing)
            self.assertAlmostEqual(sweep["centre_3db_hz"], self.CORNER_HZ, delta=spacing)
            self.assertIs(sweep["clipped"], False)
            self.assertAlmostEqual(sweep["bandwidth_3db_hz"], self.CORNER_HZ / self.Q, delta=spacing)
            self.assertAlmostEqual(sweep["peak_hz"], self.CORNER_HZ, delta=spacing)
            self.assertAlmostEqual(sweep["q_3db"], self.Q, delta=0.05 * self.Q)
            # Down to -6 dB the band is sqrt(3) times as wide; the sweep's edges are 18 dB down.
            self.assertAlmostEqual(sweep["bandwidth_6db_hz"], math.sqrt(3) * self.CORNER_HZ / self.Q, delta=spacing)
            self.assertIsNone(sweep["bandwidth_60db_hz"])

        run = meter_cli("sweep", "--start", "445k", "--end", "465k", "--analysis", sim=self.sim)
        self.assertStatus(run, DONE)
        lines = run.stdout.splitlines()
        self.assertEqual(lines[0], "time,start_hz,end_hz,max_hz,max_volts,min_hz,min_volts")
        figures = dict(line[2:].split(",", 1) for line in lines[2:])
        self.assertEqual(figures["shape"], "band-pass,")
        self.assertAlmostEqual(float(figures["arithmetic_centre_3db_hz"].split(",")[0]), centre, delta=40)
        self.assertEqual(figures["clipped"], "no,")
        self.assertNotIn("bandwidth_60db_hz", figures)

    def assertPeakAtCorner(self, peak_hz, start_hz, end_hz):
        # The generator steps 511 times from start to end; the peak is within a step of the corner.
        spacing = (end_hz - start_hz) / 511
        self.assertAlmostEqual(peak_hz, self.CORNER_HZ, delta=spacing)


class OverRangeTest(TestCase):
    """A 5 MHz input fills the 24-bit count in a 10 s gate on the 1:1 input: no reading, and a failed job."""

    FULL_SCALE = 2 ** 24 - 1

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.folder.cleanup)
        cls.sim = Simulator(cls.folder.name, "--input-hz", "5e6", "--time-scale", "0.01")
        cls.addClassCleanup(cls.sim.stop)

    def test_a_full_scale_count_is_marked_and_fails_the_job(self):
        run = meter_cli("count", "-n", "2", "--gate", "10s", "--input", "1", sim=self.sim)
        self.assertStatus(run, JOB_FAILED)
        lines = run.stdout.splitlines()
        self.assertEqual([line.split(",")[1:] for line in lines[1:3]], [["10", "1", str(self.FULL_SCALE), ""]] * 2)
        self.assertIn("# Readings: 0", lines)
        self.assertEqual(run.stderr.count("Over range"), 1, run.stderr)
        self.assertIn("--input 10", run.stderr)

        csv_file = os.path.join(self.folder.name, "over.csv")
        run = meter_cli("count", "-n", "2", "--gate", "10s", "--input", "1", "--json", "--csv", csv_file, sim=self.sim)
        self.assertStatus(run, JOB_FAILED)
        objects = [json.loads(line) for line in run.stdout.splitlines()]
        self.assertEqual([(reading["count"], reading["frequency_hz"], reading["over_range"]) for reading in objects[:2]],
                         [(self.FULL_SCALE, None, True)] * 2)
        self.assertEqual(objects[2]["statistics"]["readings"], 0)
        self.assertIsNone(objects[2]["statistics"]["mean_hz"])
        with open(csv_file) as logged:
            rows = logged.read().splitlines()
        self.assertEqual([row.split(",")[3:] for row in rows[1:]], [[str(self.FULL_SCALE), ""]] * 2)

        # The advice works: the 1 s gate counts the same input.
        run = meter_cli("count", "-n", "1", "--gate", "1s", "--input", "1", "--json", sim=self.sim)
        self.assertStatus(run, DONE)
        reading = json.loads(run.stdout.splitlines()[0])
        self.assertEqual((reading["frequency_hz"], reading["over_range"]), (5e6, False))


class ChipJobsTest(TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.folder.cleanup)
        cls.chip = os.path.join(cls.folder.name, "chip.bin")
        cls.sim = Simulator(cls.folder.name, "--chip-image", cls.chip)
        cls.addClassCleanup(cls.sim.stop)

    def setUp(self):
        # No image file: a blank chip in the socket.
        if os.path.exists(self.chip):
            os.remove(self.chip)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def test_read_into_bin_and_hex(self):
        content = random_bytes(CHIP_24C02, 1)
        write_file(self.chip, content)
        run = chip_command("read", "24C02", "-o", self.path("read.bin"), sim=self.sim)
        self.assertStatus(run, DONE)
        self.assertEqual(read_file(self.path("read.bin")), content)

        run = chip_command("read", "24c02", "-o", self.path("read.hex"), sim=self.sim)
        self.assertStatus(run, DONE)
        theirs = IntelHex(self.path("read.hex"))
        self.assertEqual(theirs.segments(), [(0, CHIP_24C02)])
        self.assertEqual(theirs.tobinarray(start=0, size=CHIP_24C02).tobytes(), content)

    def test_write_then_verify_names_every_differing_address(self):
        image = random_bytes(CHIP_24C02, 2)
        run = chip_command("write", "24C02", write_file(self.path("image.bin"), image), sim=self.sim)
        self.assertStatus(run, DONE)
        self.assertIn("Verify chip OK", run.stdout)
        self.assertEqual(read_file(self.chip), image)
        self.assertStatus(chip_command("verify", "24C02", self.path("image.bin"), sim=self.sim), DONE)

        differing = [0, 1, 0x7F, 0xFF]
        other = bytearray(image)
        for address in differing:
            other[address] ^= 0x5A
        run = chip_command("verify", "24C02", write_file(self.path("other.bin"), other), sim=self.sim)
        self.assertStatus(run, JOB_FAILED)
        reported = [(int(address, 16), int(expected, 16), int(found, 16))
                    for address, expected, found in VERIFY_ERROR.findall(run.stdout)]
        self.assertEqual(reported, [(address, other[address], image[address]) for address in differing])

    def test_write_fills_what_the_file_leaves_out_with_ff(self):
        part = IntelHex()
        part.frombytes(b"\x01\x02\x03\x04", offset=0x40)
        part.write_hex_file(self.path("part.hex"))
        write_file(self.chip, random_bytes(CHIP_24C02, 3))
        run = chip_command("write", "24C02", self.path("part.hex"), sim=self.sim)
        self.assertStatus(run, DONE)
        expected = bytearray(b"\xFF" * CHIP_24C02)
        expected[0x40:0x44] = b"\x01\x02\x03\x04"
        self.assertEqual(read_file(self.chip), expected)

    def test_a_short_file_says_what_its_missing_addresses_become(self):
        rows = [
            (255, "address 00FF is", "addresses 00FF"),
            (128, "addresses 0080 to 00FF are", None),
        ]
        for size, addresses, wrong in rows:
            with self.subTest(size=size):
                write_file(self.chip, b"\x55" * CHIP_24C02)
                short = write_file(self.path("short.bin"), random_bytes(size, 4))
                said = f"{short} holds {size} bytes, fewer than the chip's 256: {addresses}"
                run = chip_command("write", "24C02", short, sim=self.sim)
                self.assertStatus(run, DONE)
                self.assertIn(said + " written as FF.", run.stderr)
                self.assertNotIn("kept their bytes", run.stderr)
                if wrong:
                    self.assertNotIn(wrong, run.stderr)
                self.assertEqual(read_file(self.chip), read_file(short) + b"\xFF" * (CHIP_24C02 - size))
                run = chip_command("verify", "24C02", short, sim=self.sim)
                self.assertStatus(run, DONE)
                self.assertIn(said + " expected to hold FF.", run.stderr)

    def test_blank_check(self):
        self.assertStatus(chip_command("blank", "24C02", sim=self.sim), DONE)
        write_file(self.chip, b"\xFF" * 100 + b"\x00" + b"\xFF" * 155)
        run = chip_command("blank", "24C02", sim=self.sim)
        self.assertStatus(run, JOB_FAILED)
        self.assertIn("0064", run.stdout)  # the first byte that is not blank


class WriteProtectedChipTest(TestCase):
    def test_write_fails_its_verify(self):
        with tempfile.TemporaryDirectory() as folder:
            sim = Simulator(folder, "--chip-write-protected")
            self.addCleanup(sim.stop)
            image = random_bytes(CHIP_24C02, 4)
            run = chip_command("write", "24C02", write_file(os.path.join(folder, "image.bin"), image), sim=sim)
            self.assertStatus(run, JOB_FAILED)
            # The chip stayed blank, so every byte that is not 0xFF in the image is named.
            self.assertEqual([int(address, 16) for address, _, _ in VERIFY_ERROR.findall(run.stdout)],
                             [address for address in range(CHIP_24C02) if image[address] != 0xFF])
            self.assertNotIn("Verify chip OK", run.stdout)


class UpgradeTest(TestCase):
    FIRMWARE = ":10000000000102030405060708090A0B0C0D0E0F78\n:0400100010111213A6\n:00000001FF\n"

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.folder.cleanup)
        cls.firmware = write_file(os.path.join(cls.folder.name, "firmware.hex"), cls.FIRMWARE.encode())

    def simulator(self, *options):
        sim = Simulator(self.folder.name, *options)
        self.addCleanup(sim.stop)
        return sim

    def test_good_firmware_is_taken(self):
        run = meter_cli("upgrade", self.firmware, sim=self.simulator())
        self.assertStatus(run, DONE)
        self.assertIn("Upgrade completed", run.stdout)

    def test_refused_line_fails_the_upgrade(self):
        # The loader takes the sync and refuses the first line: the count has moved on to the second.
        run = meter_cli("upgrade", self.firmware, sim=self.simulator("--fault", "upgrade-sync:wrong-ack,skip=1"))
        self.assertStatus(run, JOB_FAILED)
        self.assertEqual(run.stdout, "Error Upgrade line 2\n")

    def test_file_that_fails_the_check_is_not_sent(self):
        not_hex = write_file(os.path.join(self.folder.name, "firmware.bin"), b"\x02\x00\x10\xFF" * 8)
        broken = write_file(os.path.join(self.folder.name, "broken.hex"), self.FIRMWARE.replace("78", "79").encode())
        missing = os.path.join(self.folder.name, "missing.hex")
        # With no instrument at all the file's status still comes: the file is checked before the port opens.
        nowhere = os.path.join(self.folder.name, "no-such-port")
        for file in (not_hex, broken, missing):
            with self.subTest(file=os.path.basename(file)):
                self.assertStatus(meter_cli("upgrade", file, "--port", nowhere), FILE_ERROR)


class ErrorStatusTest(TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def test_usage_and_file_errors_come_before_the_port(self):
        nowhere = ["--port", self.path("no-such-port")]
        not_a_folder = write_file(self.path("plain-file"), b"")
        image = write_file(self.path("image.bin"), b"\x00" * CHIP_24C02)
        cases = [
            (("verify", "24C02", self.path("missing.bin")), FILE_ERROR),
            (("write", "24C02", self.path("missing.hex")), FILE_ERROR),
            (("read", "24C02", "-o", os.path.join(not_a_folder, "read.bin")), FILE_ERROR),
            (("read", "24C02", "-o", self.path("no-such-folder/read.hex")), FILE_ERROR),
            (("read", "24X99", "-o", self.path("read.bin")), USAGE),
            (("write", "nonsense", image), USAGE),
        ]
        if os.geteuid() != 0:  # root writes into any folder
            locked = self.path("locked")
            os.mkdir(locked, 0o500)
            cases.append((("read", "24C02", "-o", os.path.join(locked, "read.bin")), FILE_ERROR))
        for arguments, status in cases:
            with self.subTest(arguments=arguments):
                self.assertStatus(chip_command(*arguments, *nowhere), status)
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["image.bin", "plain-file"] + (
            ["locked"] if os.geteuid() != 0 else []))

    def test_usage_errors(self):
        for arguments in (("identify", "--frobnicate"), ("count", "-o", "x"), ("frobnicate",), ("read", "24C02"),
                          ("sweep", "--start", "1k")):
            with self.subTest(arguments=arguments):
                run = meter_cli(*arguments)
                self.assertStatus(run, USAGE)
                self.assertIn("--help", run.stderr)

    def test_no_device(self):
        run = meter_cli("identify", "--port", self.path("no-such-port"))
        self.assertStatus(run, NO_DEVICE)
        self.assertIn("no-such-port", run.stderr)

    def test_device_vanishing_in_a_read(self):
        sim = Simulator(self.folder.name, "--fault", "chip-read:vanish", "--reappear-after", "never", name="vanishing")
        self.addCleanup(sim.stop)
        output = self.path("vanished.bin")
        run = chip_command("read", "24C02", "-o", output, sim=sim)
        self.assertStatus(run, NO_DEVICE)
        self.assertIn("No device", run.stderr)
        self.assertFalse(os.path.exists(output))


class AutoPortTest(TestCase):
    """--port auto over a device tree of simulated instruments beside a pseudo-terminal that never answers."""

    def test_none_one_and_several_instruments(self):
        for count, status in ((0, NO_DEVICE), (1, DONE), (2, USAGE)):
            with self.subTest(instruments=count):
                folder = tempfile.TemporaryDirectory()
                self.addCleanup(folder.cleanup)
                devices = os.path.join(folder.name, "dev")
                os.mkdir(devices)
                master, slave = os.openpty()
                self.addCleanup(os.close, master)
                silent = os.path.join(devices, "ttyACM0")
                os.symlink(os.ttyname(slave), silent)
                os.close(slave)
                sims = [Simulator(devices, "--identity", f"AUTO {n}", name=f"ttyUSB{n}") for n in range(count)]
                for sim in sims:
                    self.addCleanup(sim.stop)
                settings = os.path.join(folder.name, "meter.ini")
                with open(settings, "w") as out:
                    out.write("[COM Setting]\nPort=COM1\n")
                run = subprocess.run([METER_CLI, "identify", "--port", "auto", "--settings", settings],
                                     env={**os.environ, "METER_DEVICE_ROOT": folder.name}, stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, timeout=RUN_TIMEOUT)
                self.assertStatus(run, status)
                answered = [f"{sim.link}: AUTO {n}" for n, sim in enumerate(sims)]
                for line in answered:
                    self.assertIn(line, run.stderr)
                if count == 0:
                    self.assertIn(f"{silent}: no answer", run.stderr)
                    self.assertIn("0 instruments found on 1 device (1 without answer)", run.stderr)
                    self.assertEqual(run.stdout, "")
                elif count == 1:
                    self.assertEqual(run.stdout, "AUTO 0\n")
                else:
                    self.assertIn("choose one with --port", run.stderr)
                    self.assertNotIn(silent, run.stderr)
                    self.assertEqual(run.stdout, "")


class InterruptTest(TestCase):
    """Ctrl+C in the middle of a chip job, on a line paced so that a 24C256 takes half a minute."""

    # Bytes of the chip on the line (one a transcript line at this pace) before the job is interrupted.
    UNDER_WAY = 200

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.chip = os.path.join(self.folder, "chip.bin")
        self.start_simulator()

    def start_simulator(self):
        self.transcript = os.path.join(self.folder, "transcript.txt")
        self.sim = Simulator(self.folder, "--baud", "9600", "--chip-image", self.chip, "--transcript", self.transcript)
        self.addCleanup(self.sim.stop)

    def interrupted(self, direction, *arguments, stop_signal=signal.SIGINT):
        """The job stopped by `stop_signal` once `direction` ("PC>SIM" or "SIM>PC") has carried part of the
        chip."""
        job = start([METER_CLI, *arguments, "--catalogue", CATALOGUE, "--settings", self.sim.settings],
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(stop, job)
        deadline = time.monotonic() + LINE_TIMEOUT
        while job.poll() is None and time.monotonic() < deadline:
            with open(self.transcript) as transcript:
                if transcript.read().count(direction) >= self.UNDER_WAY:
                    break
            time.sleep(0.1)
        if job.poll() is not None:
            self.fail(f"the job ended with {job.returncode} before it was interrupted: {job.communicate()[1]}")
        job.send_signal(stop_signal)
        stdout, stderr = job.communicate(timeout=RUN_TIMEOUT)
        return subprocess.CompletedProcess(job.args, job.returncode, stdout, stderr)

    def test_write_reports_where_it_stopped(self):
        image = write_file(os.path.join(self.folder, "image.bin"), random_bytes(CHIP_24C256, 5))
        run = self.interrupted("PC>SIM", "write", "24C256", image)
        self.assertStatus(run, INTERRUPTED)
        stopped_at = re.search(r"incomplete\. (\d+) of 32768 bytes were sent; the first not written is at "
                               r"address 0x([0-9A-F]+)\.", run.stderr)
        self.assertTrue(stopped_at, run.stderr)
        self.assertEqual(int(stopped_at[1]), int(stopped_at[2], 16))
        self.assertGreater(int(stopped_at[1]), 0)
        self.assertLess(int(stopped_at[1]), CHIP_24C256)
        self.assertFalse(os.path.exists(self.chip))  # the simulated chip keeps only completed writes
        # The port is free and the instrument listening for the next program.
        run = meter_cli("identify", sim=self.sim)
        self.assertStatus(run, DONE)

    def test_an_interrupted_chip_of_a_run_is_counted_and_its_number_accounted_for(self):
        image = write_file(os.path.join(self.folder, "image.bin"), random_bytes(CHIP_24C256, 8))
        log = os.path.join(self.folder, "serials.csv")
        run = self.interrupted("PC>SIM", "write", "24C256", image, "--serial", "0x10:4:1", "--repeat", "--log", log)
        self.assertStatus(run, INTERRUPTED)
        self.assertEqual(run.stdout, "chip 1, serial 1: interrupted; the number is skipped\n")
        self.assertIn("meter-cli: 1 chip programmed, 0 verified, 0 failed, 1 interrupted\n", run.stderr)
        stopped_at = re.search(r"the first not written is at address (0x[0-9A-F]+)\.", run.stderr)
        self.assertTrue(stopped_at, run.stderr)
        with open(log, newline="") as rows:
            ends = [(row["serial"], row["end"], row["first_address_not_written"]) for row in csv.DictReader(rows)]
        self.assertEqual(ends[0][:2], ("1", "taken"))
        self.assertEqual(ends[1][:2], ("1", "interrupted"))
        self.assertEqual(int(ends[1][2], 0), int(stopped_at[1], 16))

    def test_read_leaves_no_file(self):
        write_file(self.chip, random_bytes(CHIP_24C256, 6))
        before = sorted(os.listdir(self.folder))  # the transcript among them
        for name in ("read.bin", "read.hex"):
            with self.subTest(name=name):
                run = self.interrupted("SIM>PC", "read", "24C256", "-o", os.path.join(self.folder, name))
                self.assertStatus(run, INTERRUPTED)
                self.assertEqual(sorted(os.listdir(self.folder)), before)
                # The instrument goes on sending the rest of the chip: the next read gets an instrument of its own.
                self.sim.stop()
                self.start_simulator()

    def test_each_signal_ends_with_the_status_help_lists_for_it(self):
        write_file(self.chip, random_bytes(CHIP_24C256, 8))
        table = meter_cli("--help").stdout.split("Exit status:", 1)[-1]
        for stop_signal in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=stop_signal.name):
                listed = re.search(r"^  (\d+) +stopped by .*\b" + stop_signal.name + r"\b", table, re.M)
                self.assertTrue(listed, f"--help lists no status for {stop_signal.name}")
                run = self.interrupted("SIM>PC", "read", "24C256", "-o", os.path.join(self.folder, "read.bin"),
                                       stop_signal=stop_signal)
                self.assertStatus(run, int(listed[1]))
                self.sim.stop()
                self.start_simulator()


class OutputClosedTest(TestCase):
    """A standard output whose reader goes (`| head -2`) stops a job as Ctrl+C does, for every command that
    talks to the instrument: no death by SIGPIPE, and what the job says at its end still said."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.sim = Simulator(self.folder, "--time-scale", "0.01")
        self.addCleanup(self.sim.stop)
        # Paced so that a 24C256 takes half a minute to write.
        self.slow = Simulator(self.folder, "--baud", "9600", name="slow")
        self.addCleanup(self.slow.stop)

    def run_reading(self, arguments, lines):
        """The job, its output's reader gone after `lines` lines."""
        errors = open(os.path.join(self.folder, "stderr.txt"), "w+")
        self.addCleanup(errors.close)
        job = start([METER_CLI, *arguments], stdin=subprocess.DEVNULL,
                    stdout=subprocess.PIPE, stderr=errors, text=True)
        self.addCleanup(stop, job)
        for _ in range(lines):
            job.stdout.readline()
        job.stdout.close()
        status = job.wait(timeout=RUN_TIMEOUT)
        errors.seek(0)
        return status, errors.read()

    def test_each_job_stops_with_its_status_and_its_last_words(self):
        image = write_file(os.path.join(self.folder, "image.bin"), random_bytes(CHIP_24C256, 9))
        read_into = os.path.join(self.folder, "read.bin")
        fast, slow = ["--settings", self.sim.settings], ["--settings", self.slow.settings]
        chips = ["--catalogue", CATALOGUE]
        cases = [
            # (arguments, lines read, status, what standard error says)
            (["count", "-n", "0", "--gate", "10ms", *fast], 2, DONE, "# Readings: "),
            (["count", "-n", "1000000", "--gate", "10ms", *fast], 2, OUTPUT_CLOSED, "# Readings: "),
            (["sweep", "-n", "0", *fast], 1, DONE, "standard output closed"),
            (["read", "24C02", "-o", read_into, *chips, *fast], 0, DONE, ""),
            (["serve", "--listen", "127.0.0.1:0", *chips, *fast], 0, DONE, "standard output closed"),
            # The fast station's result line finds the output gone while the slow one writes its chip.
            (["write", "24C256", image, *chips, *slow, "--port", self.sim.link, "--port", self.slow.link], 0,
             OUTPUT_CLOSED, "the write was stopped: the chip is incomplete"),
        ]
        for arguments, lines, status, said in cases:
            with self.subTest(command=arguments[0], repeat=arguments[2]):
                ended, errors = self.run_reading(arguments, lines)
                self.assertEqual(ended, status, errors)
                self.assertIn(said, errors)
        self.assertEqual(os.path.getsize(read_into), CHIP_24C02)


class ReadyAfterInterruptTest(TestCase):
    """Ctrl+C leaves the instrument busy: still sending the rest of a 24C256, or waiting for the rest of a
    firmware file. The next run, started at once, finds it ready all the same and blames nothing on the
    cable."""

    FIRMWARE_RECORDS = 256

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        # No byte is the hello's acknowledgement (A0): a connect cannot tell one from the instrument's own.
        content = random_bytes(CHIP_24C256, 7).replace(b"\xA0", b"\x5A")
        self.chip = write_file(os.path.join(self.folder, "chip.bin"), content)
        self.image = write_file(os.path.join(self.folder, "image.bin"), content)
        firmware = IntelHex()
        firmware.frombytes(bytes(range(256)) * (self.FIRMWARE_RECORDS // 16))
        self.firmware = os.path.join(self.folder, "firmware.hex")
        firmware.write_hex_file(self.firmware)

    def start_simulator(self, name):
        """An instrument of the row's own, so that no row leaves the next one a busy line."""
        self.transcript = os.path.join(self.folder, name + ".txt")
        self.sim = Simulator(self.folder, "--baud", "115200", "--chip-image", self.chip,
                             "--transcript", self.transcript, name=name)
        self.addCleanup(self.sim.stop)

    def interrupt(self, arguments, under_way, after, stop_signal):
        """Starts meter-cli with `arguments`, and stops it with `stop_signal` `after` seconds after the
        transcript has shown `under_way`."""
        catalogue = [] if arguments[0] == "upgrade" else ["--catalogue", CATALOGUE]
        job = start([METER_CLI, *arguments, *catalogue, "--settings", self.sim.settings],
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(stop, job)
        deadline = time.monotonic() + LINE_TIMEOUT
        while job.poll() is None and time.monotonic() < deadline:
            with open(self.transcript) as transcript:
                if under_way(transcript.read()):
                    break
            time.sleep(0.05)
        time.sleep(after)
        if job.poll() is not None:
            self.fail(f"the job ended with {job.returncode} before it was interrupted: {job.communicate()[1]}")
        job.send_signal(stop_signal)
        _, stderr = job.communicate(timeout=RUN_TIMEOUT)
        self.assertEqual(job.returncode, INTERRUPTED if stop_signal == signal.SIGINT else -stop_signal, stderr)
        return stderr

    def test_the_next_run_works_at_once(self):
        def chip_read(text):
            return "PC>SIM 91" in text

        def second_chip_setup(text):
            # The verify that follows a write sets the chip up again, with the same bytes.
            setup = re.search(r"PC>SIM (90 [0-9A-F ]+)$", text, re.M)
            return setup is not None and text.count(setup[0]) >= 2

        def firmware_line(text):
            return "PC>SIM 3A" in text  # the colon that opens a record

        def chip_write(text):
            return "PC>SIM 92" in text

        read = ["read", "24C256", "-o", os.path.join(self.folder, "read.bin")]
        write = ["write", "24C256", self.image]
        upgrade = ["upgrade", self.firmware]
        ctrl_c, kill = signal.SIGINT, signal.SIGKILL
        rows = [
            ("read", read, chip_read, 1.5, ctrl_c, ["identify"]),
            ("verify", ["verify", "24C256", self.image], chip_read, 1.0, ctrl_c, ["identify"]),
            ("write, in its verify", write, second_chip_setup, 1.0, ctrl_c, ["identify"]),
            ("upgrade", upgrade, firmware_line, 1.5, ctrl_c, upgrade),
            # A killed run cannot wait for anything: the next one has to cope alone.
            ("read, killed", read, chip_read, 1.5, kill, ["identify"]),
            ("write, killed while writing", write, chip_write, 1.0, kill, ["identify"]),
            ("upgrade, killed", upgrade, firmware_line, 1.5, kill, upgrade),
        ]
        for row, (name, job, under_way, after, stop_signal, following) in enumerate(rows):
            with self.subTest(job=name):
                self.start_simulator(f"instrument{row}")
                interrupted = self.interrupt(job, under_way, after, stop_signal)
                self.assertNotIn("cable", interrupted)
                run = meter_cli(*following, sim=self.sim)
                self.assertStatus(run, DONE)
                self.assertNotIn("cable", run.stderr)
                # It said why it waited.
                self.assertIn("trying again once the line is quiet", run.stderr)


class ProductionTest(TestCase):
    SERIAL_ADDRESS = 0xF0

    def test_serial_numbers_over_several_chips(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        chip = os.path.join(folder.name, "chip.bin")
        # The second chip's verify reads a wrong first byte.
        sim = Simulator(folder.name, "--chip-image", chip, "--fault", "chip-read:wrong-ack,skip=1,times=1")
        self.addCleanup(sim.stop)
        image = random_bytes(CHIP_24C02, 7)
        image_file = write_file(os.path.join(folder.name, "image.bin"), image)
        state_file = image_file + ".serial"
        errors = open(os.path.join(folder.name, "stderr.txt"), "w+")
        self.addCleanup(errors.close)
        job = start([METER_CLI, "write", "24C02", image_file, "--serial", f"{self.SERIAL_ADDRESS:#x}:4:1000",
                     "--repeat", "--catalogue", CATALOGUE, "--settings", sim.settings],
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors, text=True)
        self.addCleanup(stop, job)
        lines = LineReader(job.stdout)

        def next_state():
            with open(state_file) as state:
                return int(re.search(r"^next=(\d+)$", state.read(), re.M)[1])

        def chip_serial():
            content = read_file(chip)
            stamped = bytearray(image)
            stamped[self.SERIAL_ADDRESS:self.SERIAL_ADDRESS + 4] = content[self.SERIAL_ADDRESS:self.SERIAL_ADDRESS + 4]
            self.assertEqual(content, stamped, "the chip holds the image but for the serial number")
            return int.from_bytes(content[self.SERIAL_ADDRESS:self.SERIAL_ADDRESS + 4], "little")

        # (chip number, serial number, verified): a chip that fails its verify uses up its number all the same
        expected = [(1, 1000, True), (2, 1001, False), (3, 1002, True), (4, 1003, True)]
        for number, serial, verified in expected:
            if number > 1:
                write_file(chip, random_bytes(CHIP_24C02, 100 + number))  # a new chip in the socket
                job.stdin.write("\n")
                job.stdin.flush()
            result = lines.until(r"^chip \d+, serial")[-1]
            self.assertTrue(result.startswith(f"chip {number}, serial {serial}: "), result)
            self.assertEqual("verify failed" not in result, verified, result)
            self.assertEqual(next_state(), serial + 1)
            if verified:
                self.assertEqual(chip_serial(), serial)
        job.stdin.write("q\n")
        job.stdin.close()
        self.assertEqual(job.wait(timeout=RUN_TIMEOUT), JOB_FAILED)  # one chip of the run failed
        errors.seek(0)
        self.assertIn("4 chips programmed, 3 verified, 1 failed", errors.read())
        self.assertEqual(next_state(), 1004)


class ReplugTest(TestCase):
    """The adapter pulled and plugged in again under a job that runs until it is stopped: the simulator drops
    off the line once, removes its link and makes it again 300 ms later."""

    INPUT_HZ = 1000000

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.errors = open(os.path.join(self.folder, "stderr.txt"), "w+")
        self.addCleanup(self.errors.close)

    def replugging(self, fault):
        sim = Simulator(self.folder, "--input-hz", str(self.INPUT_HZ), "--time-scale", "0.01", "--fault", fault,
                        "--reappear-after", "300", name="replug")
        self.addCleanup(sim.stop)
        return sim

    def wait_for_error_text(self, text):
        deadline = time.monotonic() + LINE_TIMEOUT
        while time.monotonic() < deadline:
            self.errors.seek(0)
            if text in self.errors.read():
                return
            time.sleep(0.05)
        self.errors.seek(0)
        self.fail(f"not said: {text!r}\n{self.errors.read()}")

    def test_count_goes_on_in_the_same_log(self):
        sim = self.replugging("counter-read:vanish=1,skip=5,times=1")
        log = os.path.join(self.folder, "counts.csv")
        job = start([METER_CLI, "count", "-n", "0", "--gate", "1s", "--csv", log, "--settings", sim.settings],
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.errors, text=True)
        self.addCleanup(stop, job)
        lines = LineReader(job.stdout)
        self.wait_for_error_text(f"Waiting for {sim.link} to come back")
        for _ in range(8):  # readings before the gap and some after it
            self.assertIsNotNone(lines.next(), "the job ended")
        job.send_signal(signal.SIGINT)
        self.assertEqual(job.wait(timeout=RUN_TIMEOUT), DONE)
        with open(log) as rows:
            rows = list(csv.reader(rows))[1:]
        gaps = [index for index, row in enumerate(rows) if row[1:] == ["", "", "", ""]]
        self.assertEqual(len(gaps), 1, rows)
        self.assertTrue(0 < gaps[0] < len(rows) - 2, rows)
        self.assertTrue(all(float(row[4]) == self.INPUT_HZ for index, row in enumerate(rows) if index != gaps[0]))

    def test_serve_answers_the_client_that_stayed(self):
        sim = self.replugging("counter-read:vanish=1,times=1")
        server = start([METER_CLI, "serve", "--listen", "127.0.0.1:0", "--settings", sim.settings],
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.errors, text=True)
        self.addCleanup(stop, server)
        serving = re.match(r"^serving SCPI on 127\.0\.0\.1:(\d+)$", LineReader(server.stdout).next() or "")
        self.assertTrue(serving)
        with socket.create_connection(("127.0.0.1", int(serving[1])), timeout=LINE_TIMEOUT) as client:
            answers = client.makefile("r")
            # The first count drops the device; the measurement is taken once it is back.
            for _ in range(2):
                client.sendall(b"MEAS:FREQ?\n")
                self.assertEqual(float(answers.readline()), self.INPUT_HZ)
            self.errors.seek(0)
            self.assertIn(f"Waiting for {sim.link} to come back", self.errors.read())
            client.sendall(b"SYST:ERR?\n")
            self.assertEqual(answers.readline().strip(), '0,"No error"')


if __name__ == "__main__":
    METER_CLI, e2e_processes.SIMULATOR, CATALOGUE = (os.path.abspath(path) for path in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]])
