#!/usr/bin/python3
"""meter-cli write --serial as a production line runs it, against simulated instruments: several processes on
one state file, runs killed at random moments, several instruments from one run. Whatever happens, no serial
number is on two chips, and every number a chip carries is in the log.

    production_line_e2e.py METER_CLI INSTRUMENT_SIM CATALOGUE [unittest options]
"""

import csv
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import e2e_processes
from e2e_processes import LineReader, Simulator, start, stop

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from private_postgres import PrivatePostgres  # noqa: E402

METER_CLI = CATALOGUE = None

RUN_TIMEOUT = 60
DONE, JOB_FAILED, SOURCE_FAILED, NO_DEVICE = 0, 1, 3, 4

SERIAL_ADDRESS = 0x10
SERIAL_BYTES = 4
CHIP_SIZES = {"24C02": 256, "24C16": 2048}


def tearDownModule():
    e2e_processes.stop_all()


def write_file(path, data):
    with open(path, "wb") as out:
        out.write(data)
    return path


def chip_serial(chip_file):
    """The serial number the chip in the simulator's socket carries, or None for a chip never written whole."""
    if not os.path.exists(chip_file):
        return None
    with open(chip_file, "rb") as chip:
        content = chip.read()
    return int.from_bytes(content[SERIAL_ADDRESS:SERIAL_ADDRESS + SERIAL_BYTES], "little")


def log_rows(log_file):
    with open(log_file, newline="") as log:
        return list(csv.DictReader(log))


def state_next(state_file):
    with open(state_file) as state:
        return int(re.search(r"^next=(\d+)$", state.read(), re.M)[1])


class TestCase(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.image = write_file(self.path("image.bin"), random.Random(1).randbytes(CHIP_SIZES["24C02"]))
        self.state = self.path("line.serial")
        self.log = self.path("line.csv")

    def path(self, name):
        return os.path.join(self.folder, name)

    def simulator(self, name, *options):
        sim = Simulator(self.folder, "--chip-image", self.path(name + ".bin"), *options, name=name)
        self.addCleanup(sim.stop)
        return sim

    # Where the numbers come from: the state file unless a test names a database.
    database = None

    def write_command(self, chip, *ports_and_options, settings):
        source = ["--serial-db", self.database] if self.database else ["--serial-state", self.state]
        return [METER_CLI, "write", chip, self.image, "--serial", f"{SERIAL_ADDRESS:#x}:{SERIAL_BYTES}:1000",
                *source, "--log", self.log, "--catalogue", CATALOGUE, "--settings", settings, *ports_and_options]

    def start_line(self, command):
        """A meter-cli run that programs chip after chip, its result lines read as they come."""
        errors = open(self.path(f"stderr{len(os.listdir(self.folder))}.txt"), "w+")
        self.addCleanup(errors.close)
        job = start(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors, text=True)
        self.addCleanup(stop, job)
        return job, LineReader(job.stdout), errors

    def assertAccountedFor(self, numbers_on_chips, taken):
        """No number on two chips, each in the log, and the log's taken numbers all different."""
        self.assertEqual(len(set(numbers_on_chips)), len(numbers_on_chips), numbers_on_chips)
        rows = log_rows(self.log)
        taken_rows = [int(row["serial"]) for row in rows if row["end"] == "taken"]
        self.assertEqual(len(set(taken_rows)), len(taken_rows), taken_rows)
        self.assertEqual(sorted(taken_rows), sorted(taken))
        self.assertLessEqual(set(numbers_on_chips), set(taken_rows))


class TwoProcesses:
    """Two stations, each its own meter-cli, on one source of numbers."""

    ROUNDS = 5

    def test_every_chip_gets_its_own_number(self):
        sims = [self.simulator(f"station{index}") for index in range(2)]
        jobs = [self.start_line(self.write_command("24C02", "--repeat", settings=sim.settings)) for sim in sims]
        serials = []
        for round_ in range(self.ROUNDS):
            if round_:
                # Both stations are asked for their next chip at once: their numbers are taken together.
                for job, _, _ in jobs:
                    job.stdin.write("\n")
                    job.stdin.flush()
            for index, (_, lines, _) in enumerate(jobs):
                result = lines.until(r"^chip \d+, serial")[-1]
                match = re.match(rf"^chip {round_ + 1}, serial (\d+): verified$", result)
                self.assertTrue(match, result)
                serials.append(int(match[1]))
                self.assertEqual(chip_serial(self.path(f"station{index}.bin")), serials[-1])
        for job, _, errors in jobs:
            job.stdin.write("q\n")
            job.stdin.close()
            self.assertEqual(job.wait(timeout=RUN_TIMEOUT), DONE)
            errors.seek(0)
            self.assertIn(f"{self.ROUNDS} chips programmed, {self.ROUNDS} verified, 0 failed", errors.read())
        self.assertEqual(sorted(serials), list(range(1000, 1000 + 2 * self.ROUNDS)))
        if self.database:
            self.assertFalse(os.path.exists(self.image + ".serial"))
            self.assertFalse(os.path.exists(self.state))
        else:
            self.assertEqual(state_next(self.state), 1000 + 2 * self.ROUNDS)
        self.assertAccountedFor(serials, serials)
        verified = [int(row["serial"]) for row in log_rows(self.log) if row["end"] == "verified"]
        self.assertEqual(sorted(verified), sorted(serials))

    def test_a_source_that_fails_stops_the_line_before_an_unnumbered_chip(self):
        sim = self.simulator("station")
        job, lines, errors = self.start_line(self.write_command("24C02", "--repeat", settings=sim.settings))
        self.assertRegex(lines.until(r"^chip \d+, serial")[-1], r"^chip 1, serial 1000: verified$")
        self.break_source()
        fresh = write_file(self.path("station.bin"), random.Random(3).randbytes(CHIP_SIZES["24C02"]))
        job.stdin.write("\n")
        job.stdin.flush()
        self.assertEqual(job.wait(timeout=RUN_TIMEOUT), SOURCE_FAILED)
        self.assertEqual(job.stdout.read(), "")  # no line for a second chip
        with open(fresh, "rb") as chip:
            self.assertEqual(chip.read(), random.Random(3).randbytes(CHIP_SIZES["24C02"]), "the next chip was written")
        errors.seek(0)
        said = errors.read()
        self.assertIn("The line stops: no chip is written without a serial number.", said)
        self.assertIn("1 chip programmed, 1 verified, 0 failed", said)


class TwoProcessesOnOneStateFileTest(TwoProcesses, TestCase):
    def break_source(self):
        with open(self.state, "a") as state:
            state.write("next=damaged\n")


class TwoProcessesOnOneDatabaseTest(TwoProcesses, TestCase):
    """The PCs of a line on one PostgreSQL server, started for the test on a private socket folder."""

    def setUp(self):
        super().setUp()
        self.server = PrivatePostgres(self.path("postgres"))
        if self.server.unavailable:
            self.skipTest(self.server.unavailable)
        self.server.start()
        self.addCleanup(self.server.stop)
        self.database = self.server.uri

    def break_source(self):
        self.server.stop()


class EveryEndAccountedForTest(TestCase):
    def test_each_end_is_logged_under_its_number(self):
        # (simulator options, meter-cli options, exit status, result line's end, log's end, its detail column)
        cases = [
            (["--fault", "chip-read:wrong-ack,times=1"], [], JOB_FAILED, "verify failed; the number is skipped",
             "verify-failed", ("differing_bytes", "1")),
            (["--fault", "chip-write:vanish,skip=2", "--reappear-after", "never"], [], NO_DEVICE,
             "the link was lost; the number is skipped", "no-device", None),
            ([], ["--no-verify"], DONE, "written (not verified)", "written", None),
        ]
        for index, (sim_options, options, status, said, end, detail) in enumerate(cases):
            with self.subTest(end=end):
                self.log = self.path(f"log{index}.csv")
                sim = self.simulator(f"case{index}", *sim_options)
                run = subprocess.run(self.write_command("24C02", *options, settings=sim.settings),
                                     stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=RUN_TIMEOUT)
                self.assertEqual(run.returncode, status, run.stderr)
                serial = 1000 + index
                self.assertIn(f"chip 1, serial {serial}: {said}\n", run.stdout)
                rows = log_rows(self.log)
                self.assertEqual([(row["serial"], row["end"]) for row in rows], [(str(serial), "taken"), (str(serial), end)])
                if detail:
                    self.assertEqual(rows[1][detail[0]], detail[1])


class KilledAtRandomMomentsTest(TestCase):
    RUNS = 20
    # A 24C16 written and verified at this pace takes about half a second: the kills fall before, in and
    # after the write, in the verify and after the end.
    BAUD = "115200"
    LONGEST_DELAY = 0.5

    def test_no_number_on_two_chips(self):
        delays = random.Random(36).uniform
        self.image = write_file(self.path("image.bin"), random.Random(2).randbytes(CHIP_SIZES["24C16"]))
        on_chips = []
        for run in range(self.RUNS):
            # A fresh chip in a fresh instrument each run: one killed mid-write leaves its instrument waiting.
            sim = self.simulator(f"run{run}", "--baud", self.BAUD)
            job = start(self.write_command("24C16", settings=sim.settings), stdin=subprocess.DEVNULL,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(delays(0, self.LONGEST_DELAY))
            job.send_signal(signal.SIGKILL)
            job.wait(timeout=RUN_TIMEOUT)
            sim.stop()
            serial = chip_serial(self.path(f"run{run}.bin"))
            if serial is not None:
                on_chips.append(serial)
        taken = [int(row["serial"]) for row in log_rows(self.log) if row["end"] == "taken"]
        self.assertAccountedFor(on_chips, taken)
        self.assertGreater(len(on_chips), 0, "no run lasted to the end of its write")
        self.assertLess(len(on_chips), self.RUNS, "every run ended before its kill")
        self.assertGreater(state_next(self.state), max(taken))


class SeveralInstrumentsInOneRunTest(TestCase):
    STATIONS = 3
    ROUNDS = 2

    def test_each_chip_its_own_number_and_a_summary_per_port(self):
        sims = [self.simulator(f"station{index}") for index in range(self.STATIONS)]
        ports = [option for sim in sims for option in ("--port", sim.link)]
        job, lines, errors = self.start_line(self.write_command("24C02", "--repeat", *ports,
                                                                settings=sims[0].settings))
        serials = []
        for round_ in range(self.ROUNDS):
            if round_:
                job.stdin.write("\n")  # one Enter for every station
                job.stdin.flush()
            results = {}
            while len(results) < self.STATIONS:
                line = lines.next()
                match = re.match(rf"^(.+): chip {round_ + 1}, serial (\d+): verified$", line)
                if match:
                    results[match[1]] = int(match[2])
            self.assertEqual(sorted(results), sorted(sim.link for sim in sims))
            for index, sim in enumerate(sims):
                self.assertEqual(chip_serial(self.path(f"station{index}.bin")), results[sim.link])
            serials += results.values()
        job.stdin.write("q\n")
        job.stdin.close()
        self.assertEqual(job.wait(timeout=RUN_TIMEOUT), DONE)
        self.assertEqual(sorted(serials), list(range(1000, 1000 + self.STATIONS * self.ROUNDS)))
        self.assertAccountedFor(serials, serials)
        self.assertEqual({row["port"] for row in log_rows(self.log)}, {sim.link for sim in sims})
        errors.seek(0)
        summary = errors.read()
        for sim in sims:
            self.assertIn(f"meter-cli: {sim.link}: {self.ROUNDS} chips programmed, {self.ROUNDS} verified, 0 failed",
                          summary)
        total = self.STATIONS * self.ROUNDS
        self.assertIn(f"meter-cli: in all: {total} chips programmed, {total} verified, 0 failed", summary)


if __name__ == "__main__":
    METER_CLI, e2e_processes.SIMULATOR, CATALOGUE = (os.path.abspath(path) for path in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]])
