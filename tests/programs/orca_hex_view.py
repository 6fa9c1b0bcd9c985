#!/usr/bin/python3
"""The PROG page's hex view as Orca speaks it: the byte under the caret whole, the address, the byte and the
digit at every move of the caret, and the byte as it is typed.

    orca_hex_view.py METER KORVEL INSTRUMENT_SIM CATALOGUE [unittest options]
"""

import os
import re
import shutil
import subprocess

import orca_speech

# The chip in the simulator's socket; the page chooses a 256-byte chip on a first run.
CHIP = bytes([0x53] + [(i * 0x10 + i // 16) & 0xFF for i in range(1, 256)])


def heard(address, digit, selected=""):
    """What Orca says of the caret on `address`, on its first or second `digit`."""
    return re.compile(rf"^Address 0x{address:04X}, byte {CHIP[address]:02X}, {digit} digit{selected}\.?$")


class HexViewTest(orca_speech.OrcaTestCase):
    def setUp(self):
        super().setUp()
        image = os.path.join(self.orca.folder, "chip.bin")
        with open(image, "wb") as out:
            out.write(CHIP)
        # The chips come from the catalogue beside the program.
        folder = os.path.join(self.orca.folder, "meter")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(orca_speech.CATALOGUE, os.path.join(folder, "progr.ini"))
        self.start_meter("--chip-image", image)
        self.orca.key("alt+p")
        self.orca.quiet_for(1.0)
        self.orca.key("alt+c")
        # READ does nothing until the link is up.
        self.orca.press_until("alt+r", r"^Read chip OK\.?$", presses=20)
        # READ leaves the focus on the view, whatever had it before; the message gives it back on closing.
        self.mark = self.orca.mark()
        self.orca.key("Return")
        self.window_back()

    def window_back(self):
        """The window that a message or a dialog was shown over is active again, as a desktop's window manager
        makes it when the message closes (the virtual display has none)."""
        subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Meter$", "windowfocus"], env=self.orca.env, check=True,
                       timeout=30)

    def test_focus_and_go_to_speak_the_whole_byte(self):
        self.orca.wait_for(r"^Chip image text\.?$", self.mark)
        self.orca.wait_for(heard(0x0000, "first"), self.mark)
        mark = self.orca.mark()
        self.orca.key("ctrl+g")
        self.orca.wait_for(r"^Go to Address dialog\.?$", mark)
        # The address the dialog offers, whole: four zeros, which Orca counts.
        self.orca.wait_for(r"^(0000|4 0 characters) selected\.?$", mark)
        self.orca.type("2")
        self.orca.quiet_for(0.5)
        mark = self.orca.mark()
        self.orca.key("Return")
        self.window_back()
        self.orca.wait_for(heard(0x0002, "first"), mark)

    def test_moving_the_caret_speaks_address_byte_and_digit(self):
        self.orca.wait_for(heard(0x0000, "first"), self.mark)
        self.orca.quiet_for(0.5)
        walk = (
            ("Right", heard(0x0000, "second")),
            ("Right", heard(0x0001, "first")),
            ("Down", heard(0x0011, "first")),
            ("Left", heard(0x0010, "second")),
            ("End", heard(0x00FF, "second")),
            ("Home", heard(0x0000, "first")),
            ("Page_Down", None),
            ("Up", None),
            ("shift+Right", None),
        )
        for key, expected in walk:
            mark = self.orca.mark()
            self.orca.key(key)
            if expected:
                self.orca.wait_for(expected, mark)
            else:
                self.orca.wait_for(r"^Address 0x00[0-9A-F]{2}, byte [0-9A-F]{2}, (first|second) digit(, selected .*)?\.?$",
                                   mark)
            self.orca.quiet_for(0.5)

    def test_a_typed_byte_is_spoken(self):
        self.orca.wait_for(heard(0x0000, "first"), self.mark)
        self.orca.quiet_for(0.5)
        mark = self.orca.mark()
        self.orca.type("a")
        self.orca.wait_for(r"^Address 0x0000, byte A3, second digit\.?$", mark)
        self.orca.quiet_for(0.5)
        mark = self.orca.mark()
        self.orca.type("5")
        self.orca.wait_for(r"^Typed A5 at 0x0000\.$", mark)
        self.orca.wait_for(heard(0x0001, "first"), mark)

    # WRITE ends in a message, as READ does; the focus comes back to the view, caret where it was.
    def test_write_gives_the_focus_back_to_the_view(self):
        self.orca.wait_for(heard(0x0000, "first"), self.mark)
        self.orca.key("Right", "Right")
        self.orca.wait_for(heard(0x0001, "first"), self.mark)
        self.orca.quiet_for(0.5)
        mark = self.orca.mark()
        self.orca.key("alt+w")
        self.orca.wait_for(r"^Verify chip OK\.?$", mark)
        mark = self.orca.mark()
        self.orca.key("Return")
        self.window_back()
        self.orca.wait_for(heard(0x0001, "first"), mark)
        self.orca.assert_not_said(r"^(AFM|FREQ|PROG|READ|WRITE|VERIFY) push button", mark)

    # A page's key from a control on a page: the new page's first control, never a button of the window.
    def test_a_page_key_lands_on_the_new_page(self):
        self.orca.wait_for(heard(0x0000, "first"), self.mark)
        self.orca.quiet_for(0.5)
        mark = self.orca.mark()
        self.orca.key("alt+f")
        self.orca.wait_for(r"\bHz\b", mark)
        mark = self.orca.mark()
        self.orca.key("alt+p")
        self.orca.wait_for(r"^24C02 combo box\.?$", mark)
        self.orca.quiet_for(1.0)
        self.orca.assert_not_said(r"^(AFM|FREQ|PROG) push button", self.mark)


if __name__ == "__main__":
    orca_speech.main()
