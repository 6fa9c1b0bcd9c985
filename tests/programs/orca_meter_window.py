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

    # Tab walks the page as it reads, the reading first; each group's name is told as the focus enters it,
    # before the choice and its state.
    def test_tab_walks_the_frequency_page_and_tells_each_group(self):
        self.start_meter()
        self.orca.key("alt+f")
        self.orca.press_until("Tab", r"\bHz\b")
        for group, choice in (("Counter time", "10 seconds"), ("Input Select", "1 : 1")):
            said = self.orca.press_until("Tab", r"radio button", presses=1)
            self.assertIn(f"{group}.", said)
            self.assertIn(f"{choice}.", said)
            self.assertLess(said.index(f"{group}."), said.index(f"{choice}."))
        self.orca.press_until("Tab", r"^chart\.$", presses=1)

    def test_the_port_dialog_tells_its_group(self):
        self.start_meter()
        mark = self.orca.mark()
        self.orca.key("alt+o")
        self.orca.wait_for(r"^COM1\.$", mark)
        said = self.orca.utterances_since(mark)
        self.assertIn("Port.", said)
        self.assertLess(said.index("Port."), said.index("COM1."))

    # Connect greys Config at once: its keys then tell why instead of echoing a letter.
    def test_config_keys_while_connected_tell_why_it_is_greyed(self):
        self.start_meter()
        mark = self.orca.mark()
        self.orca.key("alt+c", "alt+o")
        self.orca.wait_for(r"^The port cannot be changed while the instrument is connected", mark)
        self.orca.assert_not_said(r"^o$", mark)

    # Back from a message box, the window is named; its free text (the status column, the statistics) is
    # not read out again.
    def test_back_from_a_message_box_the_window_is_only_named(self):
        self.start_meter()
        self.orca.key("alt+c", "alt+o")
        self.orca.wait_for(r"^OK push button\.$", 0)
        mark = self.orca.mark()
        self.orca.key("Return")
        focus = self.orca.wait_for(r"push button\.$", mark)
        said = self.orca.utterances_since(mark)
        self.assertEqual(said[:said.index(focus)], ["return", "Meter frame."])

    # Each drop-down list of the analysis window is told by its label and its current choice.
    def test_the_analysis_lists_tell_their_choice(self):
        self.start_meter()
        self.orca.key("alt+a", "alt+n")
        for label, choice in (("Show levels in:", "dB relative to the peak"), ("Averaging or hold", "Off"),
                              ("Enter as:", "Start and stop")):
            said = self.orca.press_until("Tab", r"combo box")
            self.assertIn(f"{label} combo box.", said)
            self.assertIn(f"{choice}.", said)


if __name__ == "__main__":
    orca_speech.main()
