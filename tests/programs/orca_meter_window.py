#!/usr/bin/python3
"""meter's window as Orca speaks it, the keys pressed as a listener presses them.

    orca_meter_window.py METER KORVEL INSTRUMENT_SIM CATALOGUE [unittest options]
"""

import orca_speech


class MeterWindowTest(orca_speech.OrcaTestCase):
    def test_tab_reaches_connect_by_its_name_and_role(self):
        self.start_meter()
        mark = self.orca.mark()
        self.orca.key("Tab", "Tab", "Tab")
        self.orca.wait_for(r"^Connect push button\.?$", mark)


if __name__ == "__main__":
    orca_speech.main()
