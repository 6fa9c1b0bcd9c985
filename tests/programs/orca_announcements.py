#!/usr/bin/python3
"""What meter tells a listener of its own accord, as Orca says it: the link coming up and going down, the
focused counter reading, the marker as it moves, the outcome of a job; and that a fast count or a sweep does
not drown the listener in speech.

    orca_announcements.py METER KORVEL INSTRUMENT_SIM CATALOGUE [unittest options]
"""

import os
import re
import shutil
import time

import orca_speech

# A count every 10 ms: the 1 s gate, a hundred times faster.
FAST_COUNT = ("--input-hz", "999994", "--input-wander", "3", "--time-scale", "0.01")
COUNTER_SETTINGS = "[Counter]\nDevider=1\n"
READING = r"^\d{6,7} Hz\.?$"
CONNECTED = r"\bConnected: SIM 1\.0\b"


class AnnouncementsTest(orca_speech.OrcaTestCase):
    def connect(self):
        mark = self.orca.mark()
        self.orca.key("alt+c")
        self.orca.wait_for(CONNECTED, mark)

    def tab_to(self, pattern, most=12):
        """Tab until Orca names the control that `pattern` matches."""
        for _ in range(most):
            mark = self.orca.mark()
            self.orca.key("Tab")
            self.orca.quiet_for(0.5)
            if any(re.search(pattern, said, re.I) for said in self.orca.utterances_since(mark)):
                return
        self.fail(f"no Tab reached {pattern!r}; said: {self.orca.transcript()[-2000:]}")

    def readings_said(self, mark):
        return [said for said in self.orca.utterances_since(mark) if re.search(READING, said)]

    def test_a_connect_that_works_says_the_identification(self):
        self.start_meter()
        self.connect()

    def test_a_connect_that_fails_says_why(self):
        self.start_meter("--fault", "hello:silent")
        mark = self.orca.mark()
        self.orca.key("alt+c")
        # One utterance, which the log holds a sentence to a line.
        self.orca.wait_for(r"^No device\.$", mark)
        self.orca.wait_for(r"^No answer on instrument\.$", mark)
        self.orca.wait_for(r"^Check the cable and the device's power, then press Connect\.$", mark)
        self.orca.assert_not_said(r"Connected", mark)

    def test_the_focused_reading_is_said_as_it_changes_and_no_faster_than_a_listener_follows(self):
        self.start_meter(*FAST_COUNT, settings=COUNTER_SETTINGS)
        self.orca.key("alt+f")
        self.connect()
        self.tab_to(r"\bHz label\b")
        mark = self.orca.mark()
        started = time.monotonic()
        self.orca.wait_for(READING, mark)
        # Six hundred counts come in those six seconds.
        while time.monotonic() - started < 6.0:
            time.sleep(0.2)
        said = self.readings_said(mark)
        self.assertGreaterEqual(len(said), 2, said)
        self.assertLessEqual(len(said), 6, said)
        self.assertEqual(len(said), len(self.orca.utterances_since(mark)), self.orca.utterances_since(mark))

    def test_the_marker_is_said_as_the_keys_move_it_and_a_sweep_says_nothing_more(self):
        self.start_meter()
        self.orca.key("alt+a")
        self.connect()
        self.tab_to(r"\bchart\b")
        mark = self.orca.mark()
        self.orca.key("Right")
        self.orca.wait_for(r"^Point 1 of 512: \d+ Hz, \d+\.\d+ V\.?$", mark)
        mark = self.orca.mark()
        self.orca.key("End")
        self.orca.wait_for(r"^Point 511 of 512: \d+ Hz, \d+\.\d+ V\.?$", mark)
        # The sweeps go on, each changing the level at the marker: nothing is said while no key is pressed.
        self.orca.quiet_for(1.5)
        mark = self.orca.mark()
        time.sleep(4.0)
        self.assertEqual(self.orca.utterances_since(mark), [])

    def test_a_read_says_its_outcome(self):
        # The chips come from the catalogue in the program's working folder.
        folder = os.path.join(self.orca.folder, "meter")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(orca_speech.CATALOGUE, os.path.join(folder, "progr.ini"))
        self.start_meter()
        self.orca.key("alt+p")
        self.connect()
        mark = self.orca.mark()
        self.orca.key("alt+r")
        self.orca.wait_for(r"^Read chip OK\.?$", mark)


if __name__ == "__main__":
    orca_speech.main()
