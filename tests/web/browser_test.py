#!/usr/bin/python3
"""Plays arena's browser page in headless Chromium as a player would.

A seeded game must write exactly what "arena --seed N" writes natively for
the same answers (a clear is a form feed there, an escape sequence here).
Usage: browser_test.py PAGE-FOLDER NATIVE-ARENA
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_driver import CLEAR, Keys, page_session  # noqa: E402

PAGE, NATIVE = sys.argv[1], sys.argv[2]


def native(seed, answers):
    run = subprocess.run([NATIVE, "--seed", str(seed)], input=answers.encode(),
                         capture_output=True, timeout=60, check=True)
    return run.stdout.decode()


class browser_test(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = page_session(PAGE)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_a_seeded_game_writes_what_the_native_game_writes(self):
        answers = "Hero\n1\n" + "1\n" * 200  # The seeded game 42: a defeat in stage 1.
        self.session.open("?seed=42")
        self.assertEqual(self.session.text_of("seed-number"), "42")
        played = self.session.play(answers)
        self.assertIn("GAME OVER", played)
        self.assertEqual(played.replace(CLEAR, "\f"), native(42, answers))

    def test_a_quit_and_a_name_in_utf8_with_its_frame_straight(self):
        answers = "H\u00e9ros\u52c7\u8005\n1\n0\ny\n"
        self.session.open("?seed=7")
        played = self.session.play(answers)
        self.assertTrue(played.endswith("Are you sure to exit? Y/N\n"), played[-200:])
        self.assertEqual(played.replace(CLEAR, "\f"), native(7, answers))
        # On the widget's screen the name line ends in the frame's column.
        ends = self.session.browser.execute_script("""
            const buffer = arenaPage.terminal.buffer.active;
            const lastHash = (row) => {
              const line = buffer.getLine(row);
              for (let x = line.length - 1; x >= 0; --x) {
                if (line.getCell(x).getChars() === '#') return x;
              }
              return -1;
            };
            for (let row = 1; row < buffer.length; ++row) {
              if (buffer.getLine(row).translateToString(true).startsWith('# Player')) {
                return [lastHash(row - 1), lastHash(row)];
              }
            }
            return null;""")
        self.assertIsNotNone(ends)
        self.assertEqual(ends[0], ends[1])

    def test_backspace_takes_back_whole_characters(self):
        self.session.open("?seed=1")
        self.session.type("Zo\u00e9" + Keys.BACKSPACE + "ex" + Keys.BACKSPACE + Keys.ENTER)
        self.session.wait_until("line")
        self.session.type("1" + Keys.ENTER)
        self.session.wait_until("key")
        self.session.type("x")
        self.session.wait_until("line")
        self.assertIn("# Player       Zoe   LV.", self.session.page("transcript()"))

    def test_a_pause_takes_one_key_and_play_again_starts_a_new_game(self):
        self.session.open("?seed=3")
        for answer in ("Hero", "1"):
            self.session.type(answer + Keys.ENTER)
            self.session.wait_until("line" if answer == "Hero" else "key")
        self.session.type(Keys.ARROW_UP)  # Several bytes, one key.
        self.session.wait_until("line")
        self.session.type("0" + Keys.ENTER)
        self.session.wait_until("line")
        self.session.type("y" + Keys.ENTER)
        self.session.wait_until("ended")
        self.session.click("again")
        self.session.wait_until("line")
        self.assertEqual(self.session.page("transcript()"), "Please input player's name: ")
        self.assertNotEqual(self.session.text_of("seed-number"), "3")
        self.assertIn("seed=" + self.session.text_of("seed-number"),
                      self.session.browser.current_url)

    def test_the_page_opens_from_its_folder_with_no_server(self):
        self.session.open_file(PAGE)
        self.assertEqual(self.session.page("transcript()"), "Please input player's name: ")
        self.assertRegex(self.session.text_of("seed-number"), r"^[0-9]+$")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
