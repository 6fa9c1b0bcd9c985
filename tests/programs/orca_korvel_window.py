#!/usr/bin/python3
"""Korvel's windows as Orca speaks them, the keys pressed as a listener presses them.

    orca_korvel_window.py METER KORVEL INSTRUMENT_SIM CATALOGUE [unittest options]
"""

import orca_speech


class KorvelWindowTest(orca_speech.OrcaTestCase):
    def test_enter_on_add_new_opens_the_type_selection_named_on_its_first_type(self):
        self.start_korvel()
        mark = self.orca.mark()
        self.orca.key("Tab")
        self.orca.wait_for(r"^Add New push button\.?$", mark)
        # Twice: the first selection's end leaves Korvel running, and Enter on the button opens it again.
        for _ in range(2):
            mark = self.orca.mark()
            self.orca.key("Return")
            self.orca.wait_for(r"^Select Type dialog\.?$", mark)
            self.orca.wait_for(r"^I2C\.?$", mark)
            self.orca.quiet_for(orca_speech.SETTLE_S)
            self.orca.key("Escape")

    def test_enter_in_the_chip_list_opens_the_chip_it_named(self):
        mark = self.start_korvel()
        self.orca.wait_for(r"^24C01\.?$", mark)
        mark = self.orca.mark()
        self.orca.key("Return")
        self.orca.wait_for(r"^Setup I2C Memory dialog\b", mark)


if __name__ == "__main__":
    orca_speech.main()
