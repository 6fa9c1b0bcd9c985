#!/usr/bin/python3
"""Which settings file meter writes, seen from outside: the programs installed by `cmake --install` into a
prefix of the test's own, meter started there on a virtual display, a page opened with the keyboard and the
window closed, so that the page saves its settings.

    on_virtual_display.py settings_place_e2e.py CMAKE BUILD_FOLDER [unittest options]

The prefix's bin/ may be written by the test's user, as root may write to /usr/bin: the case where the
folder's permissions alone do not keep settings out of it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

CMAKE = BUILD = None

# Generous: the machine is shared and the programs may carry the sanitizers.
WINDOW_TIMEOUT = 60
CLOSE_TIMEOUT = 30

PRESET = "[Afm]\nGenerator=20000000\n"


def window_of(process):
    """The id of the process's visible window, once it shows one."""
    end = time.monotonic() + WINDOW_TIMEOUT
    while time.monotonic() < end and process.poll() is None:
        found = subprocess.run(["xdotool", "search", "--pid", str(process.pid), "--onlyvisible"],
                               capture_output=True, text=True)
        if found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.1)
    return None


def run_meter_session(command, environment):
    """Runs meter, presses the first page button (it has the focus) and closes the window with Escape, as a
    user does; gives meter's exit status and what it printed on standard error."""
    process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    try:
        window = window_of(process)
        if window is None:
            if process.poll() is None:
                process.kill()
            raise AssertionError(f"meter showed no window (status {process.wait()}): {process.stderr.read()}")
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        subprocess.run(["xdotool", "key", "--window", window, "space"], check=True)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "--window", window, "Escape"], check=True)
        _, errors = process.communicate(timeout=CLOSE_TIMEOUT)
        return process.returncode, errors
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


class InstalledMeterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="meter-settings-place-")
        cls.prefix = os.path.join(cls.folder, "prefix")
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix], check=True, stdout=subprocess.DEVNULL)
        cls.bin = os.path.join(cls.prefix, "bin")
        # An administrator's starting values for every user of this PC.
        with open(os.path.join(cls.bin, "meter.ini"), "w", encoding="utf-8") as file:
            file.write(PRESET)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def setUp(self):
        self.home = tempfile.mkdtemp(dir=self.folder, prefix="home-")
        self.environment = {name: value for name, value in os.environ.items()
                            if name not in ("XDG_CONFIG_HOME", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
        self.environment["HOME"] = self.home
        # On a display, Qt's accessibility bridge talks D-Bus, and libdbus keeps a buffer until the process
        # ends: the sanitizer tree's leak check would fail the run for a library that is not ours.
        self.environment["ASAN_OPTIONS"] = "detect_leaks=0"
        self.bin_before = sorted(os.listdir(self.bin))
        self.assertTrue(os.access(self.bin, os.W_OK), "the test needs a bin/ it may write to")

    def assertBinUntouched(self):
        self.assertEqual(sorted(os.listdir(self.bin)), self.bin_before)
        self.assertEqual(read(os.path.join(self.bin, "meter.ini")), PRESET)

    def test_settings_go_to_the_users_configuration_folder_starting_from_the_preset(self):
        status, errors = run_meter_session([os.path.join(self.bin, "meter")], self.environment)
        self.assertEqual(status, 0, errors)

        settings = os.path.join(self.home, ".config", "meter", "meter.ini")
        self.assertTrue(os.path.isfile(settings), f"no settings file at {settings}")
        saved = read(settings).splitlines()
        self.assertIn("Generator=20000000", saved)
        self.assertIn("Gain=1.000000", saved)
        self.assertBinUntouched()
        # The command line reads meter's settings where the installed meter keeps them.
        help_text = subprocess.run([os.path.join(self.bin, "meter-cli"), "--help"], env=self.environment,
                                   capture_output=True, text=True, check=True).stdout
        self.assertIn(f"Settings file: {settings}\n", help_text)

    def test_settings_option_names_the_file_that_is_written(self):
        bench = os.path.join(self.folder, "bench-2", "meter.ini")
        os.makedirs(os.path.dirname(bench), exist_ok=True)
        status, errors = run_meter_session([os.path.join(self.bin, "meter"), "--settings", bench], self.environment)
        self.assertEqual(status, 0, errors)

        self.assertIn("Gain=1.000000", read(bench).splitlines())
        self.assertNotIn("Generator=20000000", read(bench).splitlines())
        self.assertFalse(os.path.exists(os.path.join(self.home, ".config")))
        self.assertBinUntouched()


if __name__ == "__main__":
    CMAKE, BUILD = sys.argv[1], os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
