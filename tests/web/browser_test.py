#!/usr/bin/python3
"""Plays arena's browser page in headless Chromium as a player would.

A seeded game must write exactly what "arena --seed N" writes natively for
the same answers (a clear is a form feed there, an escape sequence here),
and the widget must draw it in the columns the game counts.
Usage: browser_test.py PAGE-FOLDER NATIVE-ARENA [TEST-NAME...]
(with test names, only those tests run).
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_driver import CLEAR, Keys, page_session  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402

PAGE, NATIVE = sys.argv[1], sys.argv[2]
SEEDED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "seeded")
LINES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "results_lines.txt")
NAME_PROMPT = "Please input player's name: "
PAUSE = "Press any key to continue . . . "

# Where the last "#" of each line of every status frame on the widget's
# screen stands, from the frame's top line to its bottom line.
FRAME_ENDS = """
    const buffer = arenaPage.terminal.buffer.active;
    const lastHash = (row) => {
      const line = buffer.getLine(row);
      for (let x = line.length - 1; x >= 0; --x) {
        if (line.getCell(x).getChars() === '#') return x;
      }
      return -1;
    };
    const frames = [];
    for (let row = 1; row + 8 < buffer.length; ++row) {
      if (buffer.getLine(row).translateToString(true).startsWith('# Player')) {
        frames.push([row - 1, row, row + 1, row + 2, row + 3, row + 8].map(lastHash));
      }
    }
    return frames;"""

# The widget's screen, line by line, as text.
SCREEN = """
    const buffer = arenaPage.terminal.buffer.active;
    const lines = [];
    for (let row = 0; row < buffer.length; ++row) {
      lines.push(buffer.getLine(row).translateToString(true));
    }
    return lines;"""


def native(seed, answers):
    run = subprocess.run([NATIVE, "--seed", str(seed)], input=answers.encode(),
                         capture_output=True, timeout=60, check=True)
    return run.stdout.decode()


def kept(path):
    with open(path, "rb") as file:
        return file.read().decode()


class browser_test(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = page_session(PAGE)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def tearDown(self):
        self.session.reset_viewport()

    def script(self, code, *arguments):
        return self.session.browser.execute_script(code, *arguments)

    def to_the_first_command(self):
        """From a name typed at its question: the name is given, then the
        Swordsman, then a key at the stage's pause, and the game waits for
        its first command."""
        self.session.type(Keys.ENTER)
        self.session.wait_until("line")
        self.session.type("1" + Keys.ENTER)
        self.session.wait_until("key")
        self.session.type("x")
        self.session.wait_until("line")

    def test_a_seeded_game_writes_what_the_native_game_writes(self):
        answers = "Hero\n1\n" + "1\n" * 200  # The seeded game 42: a defeat in stage 1.
        self.session.open("?seed=42")
        self.assertEqual(self.session.text_of("seed-number"), "42")
        played = self.session.play(answers)
        self.assertIn("GAME OVER", played)
        self.assertEqual(played.replace(CLEAR, "\f"), native(42, answers))
        # The pause that the game ended with has had its key: no prompt stays.
        screen = [line for line in self.script(SCREEN) if line]
        self.assertTrue(screen[-1].endswith("GAME OVER"), screen[-3:])
        self.assertEqual(self.session.text_of("ending"),
                         "The game is over: GAME OVER, your fighter fell.")

    # The names that platforms' own width tables pad differently: the page
    # writes the kept Linux transcript byte for byte (the Windows build is
    # held to the same files), and the widget draws each status frame
    # straight, so its cells are the game's columns.
    def test_hard_names_write_the_linux_bytes_and_keep_their_frames_straight(self):
        wider = {"mixed": 2}  # Columns past 10: the name line ends that much further right.
        games = sorted(glob.glob(os.path.join(SEEDED, "1-*.in")))
        self.assertEqual(len(games), 14)
        for game in games:
            label = os.path.basename(game)[2:-3]
            with self.subTest(label):
                answers = kept(game)
                self.session.open("?seed=1")
                played = self.session.play(answers)
                self.assertEqual(played.replace(CLEAR, "\f"), kept(game[:-3] + ".out"))
                self.assertEqual(played.replace(CLEAR, "\f"), native(1, answers))
                frames = self.script(FRAME_ENDS)
                self.assertGreaterEqual(len(frames), 1)
                for frame in frames:
                    name_line = frame.pop(1)
                    self.assertEqual(frame, [61] * 5, frames)
                    self.assertEqual(name_line, 61 + wider.get(label, 0), frames)

    # A name is cut at its 256th byte, which may fall inside a character: the
    # bytes left of it count one column each, and the widget draws each one
    # in a cell of its own, so the frame stays straight.
    def test_a_name_cut_inside_a_character_keeps_its_frame_straight(self):
        for label, name in [("one byte of two left", "\u200b" * 85 + "\u00e9"),
                            ("two bytes of three left", "\u200b" * 83 + "aaaaa\uac00"),
                            ("the whole character kept", "\u200b" * 84 + "a\uac00")]:
            with self.subTest(label):
                self.session.open("?seed=1")
                played = self.session.play(name + "\n1\n0\ny\n")
                self.assertTrue(played.endswith("Are you sure to exit? Y/N\n"), played[-200:])
                self.assertEqual(self.script(FRAME_ENDS), [[61] * 6])

    def test_a_quit_and_a_name_typed_in_utf8_with_its_frame_straight(self):
        answers = "H\u00e9ros\u52c7\u8005\n1\n0\ny\n"
        self.session.open("?seed=7")
        played = self.session.play(answers)
        self.assertTrue(played.endswith("Are you sure to exit? Y/N\n"), played[-200:])
        self.assertEqual(played.replace(CLEAR, "\f"), native(7, answers))
        self.assertEqual(self.script(FRAME_ENDS), [[61] * 6])

    def test_backspace_takes_back_whole_characters_and_their_cells(self):
        self.session.open("?seed=1")
        # A wide character, then an emoji sequence of six cells, each taken
        # back by one Backspace; then a plain letter.
        self.session.type("Zo\uac00" + Keys.BACKSPACE)
        self.session.give("\U0001F468\u200d\U0001F469\u200d\U0001F467\x7f")
        self.session.type("ex" + Keys.BACKSPACE)
        self.session.settle()
        self.assertEqual(self.script(SCREEN)[0].rstrip(), NAME_PROMPT + "Zoe")
        self.assertEqual(self.script("return arenaPage.terminal.buffer.active.cursorX;"),
                         len(NAME_PROMPT + "Zoe"))
        self.to_the_first_command()
        self.assertIn("# Player       Zoe   LV.", self.session.page("transcript()"))

    # A zero-width character typed as a key of its own (a virama, an
    # accent, a zero width space) is drawn with the character before it, so
    # Backspace takes back what is drawn: the whole character as a reader
    # sees it, both code points, and the cells the game counts for it; and
    # where it joins nothing in the answer (the answer's first key, drawn on
    # the prompt's blank), that blank is drawn plain again.
    def test_backspace_takes_back_a_mark_typed_as_a_key_of_its_own(self):
        for label, keys in [
                ("ka, then a virama", ["Zo", "\u0915", "\u094d", Keys.BACKSPACE, "e"]),
                ("e, then an acute", ["Zo", "e", "\u0301", Keys.BACKSPACE, "e"]),
                ("a thumb, then its skin tone",
                 ["Zo", "\U0001F44D", "\U0001F3FD", Keys.BACKSPACE, "e"]),
                ("a zero width space after a letter", ["Zoe", "\u200b", Keys.BACKSPACE]),
                ("an acute as the first key", ["\u0301", Keys.BACKSPACE, "Zoe"]),
                ("e, then two acutes", ["Zo", "e", "\u0301", "\u0301", Keys.BACKSPACE, "e"]),
                ("an acute right after a Backspace",
                 ["Zoex", Keys.BACKSPACE, "\u0301", Keys.BACKSPACE, "e"])]:
            with self.subTest(label):
                self.session.open("?seed=1")
                for key in keys:
                    if all(ord(character) <= 0xFFFF for character in key):
                        self.session.type(key)
                    else:
                        self.session.give(key)
                self.session.settle()
                self.assertEqual(self.script(SCREEN)[0].rstrip(), NAME_PROMPT + "Zoe")
                self.assertEqual(self.script(
                    "return arenaPage.terminal.buffer.active.cursorX;"), len(NAME_PROMPT + "Zoe"))
                self.to_the_first_command()
                self.assertIn("# Player       Zoe   LV.", self.session.page("transcript()"))
        # Without the Backspace the game takes both code points, as drawn.
        self.session.open("?seed=1")
        for key in ["Zo", "\u0915", "\u094d"]:
            self.session.type(key)
        self.session.settle()
        self.assertEqual(self.script(SCREEN)[0].rstrip(), NAME_PROMPT + "Zo\u0915\u094d")

    def test_pasted_lines_answer_one_question_each(self):
        self.session.open("?seed=1")
        self.session.browser.execute_script("arenaPage.terminal.paste('Hero\\n1\\n');")
        self.session.wait_until("key")
        played = self.session.page("transcript()")
        self.assertIn("Please choose a job: 1 Swordsman, 2 Archer, 3 Mage\n", played)
        self.assertTrue(played.endswith("STAGE1\nYour opponent, a Level 1 Swordsman.\n" + PAUSE),
                        played[-200:])
        # At a pause, one key goes to the pause and the rest waits: "x" goes
        # on, and "1" is the first command, a bash.
        waits = self.session.page("waits()")
        self.session.browser.execute_script("arenaPage.terminal.paste('x1\\n');")
        self.session.wait_until("key")
        self.assertEqual(self.session.page("waits()"), waits + 2)
        self.assertIn("Hero uses bash", self.session.page("transcript()"))
        self.assertEqual(self.session.page("transcript()").count(PAUSE), 2)

    # A tab in pasted text reaches the game as a terminal passes it on, a
    # blank between words, so the game splits the line where the native
    # game does; it is drawn as blanks to the next tab stop (every 8
    # columns), and one Backspace takes them all back.
    def test_a_pasted_tab_is_a_blank_between_words(self):
        for pasted, rest, drawn in [
                ("Hero\t1", "0\ny\n", "Hero" + " " * 8 + "1"),
                ("\tHero", "1\n0\ny\n", " " * 4 + "Hero"),
                ("Hero \t 1", "0\ny\n", "Hero" + " " * 8 + " 1")]:
            with self.subTest(pasted):
                self.session.open("?seed=1")
                self.script("arenaPage.terminal.paste(arguments[0]);", pasted)
                self.session.settle()
                self.assertEqual(self.script(SCREEN)[0].rstrip(), NAME_PROMPT + drawn)
                self.script("arenaPage.terminal.paste('\\n');")
                played = self.session.play(rest.rstrip("\n"))
                self.assertEqual(played.replace(CLEAR, "\f"), native(1, pasted + "\n" + rest))
                self.assertIn("# Player      Hero   LV.", played)
        for pasted, backspaces, then in [("Zo\t", 1, "e"), ("Zoe\t\t", 2, ""),
                                         ("Hero\t", 1, ""), ("Zo\t\u0301", 2, "e")]:
            with self.subTest(pasted=pasted, backspaces=backspaces):
                self.session.open("?seed=1")
                self.script("arenaPage.terminal.paste(arguments[0]);", pasted)
                self.session.type(Keys.BACKSPACE * backspaces + then)
                self.session.settle()
                name = (pasted.split("\t")[0] + then)
                self.assertEqual(self.script(SCREEN)[0].rstrip(), NAME_PROMPT + name)
                self.assertEqual(self.script("return arenaPage.terminal.buffer.active.cursorX;"),
                                 len(NAME_PROMPT + name))
                self.to_the_first_command()
                self.assertIn(f"# Player{name:>10}   LV.", self.session.page("transcript()"))

    def test_typing_ahead_keeps_what_the_next_question_takes(self):
        self.session.open("?seed=1")
        # Two lines typed before the game takes the first: real keys, fast.
        self.session.type("Hero" + Keys.ENTER + "1" + Keys.ENTER)
        self.session.wait_until("key")
        self.assertIn("STAGE1", self.session.page("transcript()"))

    def test_a_seed_that_is_no_seed_is_refused_with_a_notice(self):
        kRefusal = (r"^'(.*)' is not a seed \(a whole number from 0 to 4294967295\): "
                    r"this is a new game, seed ([0-9]+)$")
        for asked in ("abc", "-1", "99999999999", "", "4294967296", "1x"):
            with self.subTest(asked):
                self.session.open(f"?lang=en&seed={asked}")
                notice = self.session.text_of("notice")
                refusal = re.match(kRefusal, notice)
                self.assertIsNotNone(refusal, notice)
                self.assertEqual(refusal.group(1), asked)
                seed = refusal.group(2)
                self.assertEqual(self.session.text_of("seed-number"), seed)
                self.assertTrue(self.session.browser.current_url.endswith(
                    f"/index.html?lang=en&seed={seed}"), self.session.browser.current_url)
                self.assertEqual(self.script(
                    "return document.getElementById('notice').getAttribute('role');"), "status")
        for asked, seed in (("4294967295", "4294967295"), ("0", "0"), ("007", "7")):
            with self.subTest(asked):
                self.session.open(f"?seed={asked}")
                self.assertEqual(self.session.text_of("notice"), "")
                self.assertEqual(self.session.text_of("seed-number"), seed)

    def test_answers_without_a_seed_are_refused_with_a_notice(self):
        kRefusal = (r"^This address has a game's answers but no seed, so it shares no game: "
                    r"this is a new game, seed ([0-9]+)$")
        self.session.open("?answers=Hero+1+0+y")
        refusal = re.match(kRefusal, self.session.text_of("notice"))
        self.assertIsNotNone(refusal, self.session.text_of("notice"))
        self.assertEqual(self.session.text_of("seed-number"), refusal.group(1))
        # Its neighbours: a seed that is none says so instead; a seed alone is no refusal.
        self.session.open("?seed=x&answers=Hero+1+0+y")
        self.assertTrue(self.session.text_of("notice").startswith("'x' is not a seed"))
        self.session.open("?seed=5")
        self.assertEqual(self.session.text_of("notice"), "")

    def test_the_terminal_shows_where_the_keys_go(self):
        self.session.open("?seed=1")
        self.session.wait_until("line")
        ring = "return getComputedStyle(document.getElementById('terminal-box')).outlineStyle;"
        self.script("arenaPage.terminal.focus();")
        self.assertEqual(self.script(ring), "solid")
        self.script("document.querySelector('a[href]').focus();")
        self.assertEqual(self.script(ring), "none")

    def layout(self):
        """Where the page draws its parts, and the terminal's size."""
        self.session.fitted()
        return self.script("""
            const rect = (selector) => document.querySelector(selector).getBoundingClientRect();
            const screen = rect('#terminal .xterm-screen');
            const viewport = document.querySelector('#terminal .xterm-viewport');
            const kept = document.getElementById('kept');
            return {
              scrollWidth: document.documentElement.scrollWidth,
              scrollHeight: document.documentElement.scrollHeight,
              innerWidth: innerWidth, innerHeight: innerHeight,
              cols: arenaPage.terminal.cols, rows: arenaPage.terminal.rows,
              font: arenaPage.terminal.options.fontSize,
              screenTop: screen.top, screenBottom: screen.bottom,
              boxRight: rect('#terminal-box').right,
              boxTop: rect('#terminal-box').top, boxBottom: rect('#terminal-box').bottom,
              controlsBottom: rect('#controls').bottom,
              keptTop: kept.hidden ? null : kept.getBoundingClientRect().top,
              scrollbar: viewport.offsetWidth - viewport.clientWidth,
            };""")

    def test_the_terminal_fits_the_window(self):
        sizes = ((320, 568), (360, 640), (400, 800), (1000, 800), (1920, 1200))
        self.session.open("?seed=1")
        self.script("localStorage.clear();")
        fresh = {}
        for width, height in sizes:
            with self.subTest(f"{width}x{height}"):
                self.session.viewport(width, height)
                self.session.open("?seed=1")
                fit = fresh[width, height] = self.layout()
                self.assertEqual(fit["innerWidth"], width)
                self.assertLessEqual(fit["scrollWidth"], fit["innerWidth"], fit)
                self.assertLessEqual(fit["boxRight"], fit["innerWidth"], fit)
                if height >= 800:  # A phone's page scrolls down to the controls.
                    self.assertLessEqual(fit["controlsBottom"], fit["innerHeight"], fit)
                    self.assertLessEqual(fit["scrollHeight"], fit["innerHeight"], fit)
                self.assertGreaterEqual(fit["cols"], 72, fit)
                self.assertLessEqual(fit["cols"], 80, fit)
                self.assertGreaterEqual(fit["rows"], 14, fit)
                self.assertEqual(fit["scrollbar"], 0, fit)
                self.assertGreaterEqual(fit["screenTop"], fit["boxTop"] - 0.5, fit)
                self.assertLessEqual(fit["screenBottom"], fit["boxBottom"] + 0.5, fit)
                # The text is the same size in every window, 7/8 of the
                # browser's 16 px; a wide window has all 80 columns.
                self.assertEqual(fit["font"], 14, fit)
                if width >= 1000:
                    self.assertEqual(fit["cols"], 80, fit)
                if width >= 1920:
                    self.assertGreaterEqual(fit["rows"], 32, fit)
        # Kept games take none of the terminal's room, when the page opens
        # with them or when a game ends: they follow the controls, and the
        # page scrolls down to them. The terminal is as it would be with no
        # kept games.
        self.session.reset_viewport()
        self.session.open("?seed=3")
        self.session.play("Hero\n1\n0\ny\n")
        for width, height in sizes:
            for ending in (False, True):
                with self.subTest(f"{width}x{height} with kept games", at_the_end=ending):
                    self.session.viewport(width, height)
                    self.session.open("?seed=3")
                    if ending:
                        self.session.play("Hero\n1\n0\ny\n")
                    fit = self.layout()
                    self.assertLessEqual(fit["scrollWidth"], fit["innerWidth"], fit)
                    self.assertLessEqual(fit["boxRight"], fit["innerWidth"], fit)
                    self.assertGreaterEqual(fit["screenTop"], fit["boxTop"] - 0.5, fit)
                    self.assertLessEqual(fit["screenBottom"], fit["boxBottom"] + 0.5, fit)
                    if height >= 800:
                        self.assertLessEqual(fit["controlsBottom"], fit["innerHeight"], fit)
                    self.assertGreaterEqual(fit["keptTop"], fit["controlsBottom"], fit)
                    self.script("document.getElementById('kept').hidden = true;")
                    alone = self.layout()
                    for figure in ("cols", "rows", "font"):
                        self.assertEqual(fit[figure], alone[figure], (figure, fit, alone))
                    for edge in ("boxTop", "boxBottom"):
                        self.assertAlmostEqual(fit[edge], alone[edge], delta=1,
                                               msg=(edge, fit, alone))

    # A window too short for the page and a whole terminal of 14 rows (a
    # phone held sideways, a small window): the page scrolls up and down,
    # never sideways; the terminal is never cut, and the rows that the
    # player answers (a question, its menu and the cursor's row) are in the
    # window at each question and pause, however far down the game has
    # written; at the end "Play again" is in view and has the focus.
    def test_a_short_window_keeps_the_question_and_the_cursor_in_view(self):
        for width, height in ((800, 300), (320, 300), (360, 360), (320, 240), (640, 200),
                              (1920, 360), (400, 500)):
            with self.subTest(f"{width}x{height}"):
                self.session.viewport(width, height)
                self.session.open("?seed=1")
                for key, then in (("Hero" + Keys.ENTER, "line"), ("1" + Keys.ENTER, "key"),
                                  ("x", "line")):
                    self.session.type(key)
                    self.session.wait_until(then)
                self.assert_in_view("Please give command:", 2)
                # An attack's messages take the cursor down to the last row.
                self.session.type("1" + Keys.ENTER)
                self.session.wait_until("key")
                self.assert_in_view(PAUSE.rstrip(), 0)
                self.session.play("0\ny")
                again = self.script("""
                    const box = document.getElementById('again').getBoundingClientRect();
                    // Less than a pixel past the edge is in view: the page scrolls
                    // by whole pixels.
                    return [document.activeElement.id,
                            box.top >= -0.5 && box.bottom <= innerHeight + 0.5];""")
                self.assertEqual(again, ["again", True])

    # A screen taller than the terminal of a phone-sized page (the seeded
    # game 1's leap attack and level-up: 27 lines and the command's echo):
    # its top, the status frame's HP line, scrolls into the widget's
    # scroll-back, which scrolling back shows while the pause waits on.
    def test_the_top_of_a_tall_screen_stays_in_the_scroll_back(self):
        self.session.viewport(640, 300)
        self.session.open("?seed=1")
        for key in ("Hero" + Keys.ENTER, "1" + Keys.ENTER, "x", "2" + Keys.ENTER, "x", "x"):
            waits = self.session.page("waits()")
            self.session.type(key)
            deadline = time.monotonic() + 10
            while self.session.page("waits()") == waits and time.monotonic() < deadline:
                time.sleep(0.005)
        self.session.wait_until("key")
        self.session.settle()
        self.assertTrue(self.session.page("transcript()").endswith(
            "Warrior obtained 12 experience.\n" + PAUSE))
        shown = self.script("""
            const term = arenaPage.terminal;
            const buffer = term.buffer.active;
            const text = (row) => buffer.getLine(row).translateToString(true);
            let hp = buffer.length - 1;
            while (hp >= 0 && !text(hp).startsWith('# HP 150/150')) --hp;
            const bottom = buffer.viewportY;
            term.scrollLines(hp - bottom);
            const top = text(buffer.viewportY);
            term.scrollToBottom();
            return { rows: term.rows, hp, bottom, top };""")
        self.assertLess(shown["rows"], 28, shown)
        self.assertGreaterEqual(shown["hp"], 0, shown)
        self.assertLess(shown["hp"], shown["bottom"], shown)  # Above the rows shown.
        self.assertTrue(shown["top"].startswith("# HP 150/150"), shown)
        self.assertEqual(self.session.page("waiting()"), "key")

    # The game's text in every window that players have: a phone held
    # upright and sideways, a desktop, and a desktop at 200% zoom (the same
    # window, half as many CSS pixels, each two device pixels). The text is
    # never under 12 CSS pixels, zoom enlarges it, the page never scrolls
    # sideways, and where the terminal is wider than its box the box scrolls
    # and says so, while the column typed stays in view. On a phone held
    # sideways the whole status frame is in the window at the command.
    def test_the_game_text_is_legible_and_zoomable_in_every_window(self):
        layouts = (  # name, CSS width and height, device pixels a CSS pixel, scrolls sideways
            ("phone 320x568", 320, 568, 1, True), ("phone 568x320 sideways", 568, 320, 1, True),
            ("phone 360x640", 360, 640, 1, True), ("phone 640x360 sideways", 640, 360, 1, True),
            ("desktop 1280x800", 1280, 800, 1, False), ("desktop at 200%", 640, 400, 2, True))
        glyph = {}
        for name, width, height, scale, scrolls in layouts:
            with self.subTest(name):
                self.session.zoomed_viewport(width, height, scale)
                self.session.open("?seed=1")
                self.session.type("Hero" + "x" * 40)  # The name's column, far right.
                self.session.settle()
                shown = self.script("""
                    const box = document.getElementById('terminal-box');
                    const rows = document.querySelector('#terminal .xterm-rows');
                    const cue = document.getElementById('scroll-cue');
                    const term = arenaPage.terminal;
                    const screen = document.querySelector('#terminal .xterm-screen')
                      .getBoundingClientRect();
                    const cursor = screen.left + term.buffer.active.cursorX * screen.width / term.cols;
                    const inBox = box.getBoundingClientRect();
                    return {
                      css: parseFloat(getComputedStyle(rows).fontSize), scale: devicePixelRatio,
                      pageWidth: document.documentElement.scrollWidth, innerWidth,
                      boxScrolls: box.scrollWidth > box.clientWidth,
                      cue: cue !== null && !cue.hidden && cue.getBoundingClientRect().height > 0,
                      cursorInBox: cursor >= inBox.left && cursor <= inBox.left + box.clientWidth,
                    };""")
                glyph[name] = shown["css"] * shown["scale"]
                self.assertGreaterEqual(shown["css"], 12, shown)
                self.assertEqual(shown["scale"], scale, shown)
                self.assertLessEqual(shown["pageWidth"], shown["innerWidth"], shown)
                self.assertEqual(shown["boxScrolls"], scrolls, shown)
                self.assertEqual(shown["cue"], scrolls, shown)
                self.assertTrue(shown["cursorInBox"], shown)
                if "sideways" in name:
                    self.assert_the_frame_fits()
        self.assertGreaterEqual(glyph["desktop at 200%"], 1.8 * glyph["desktop 1280x800"], glyph)

    def assert_the_frame_fits(self):
        """At the first command: the status frame's 10 rows and 62 columns
        are all in the window and in the box's part that shows."""
        self.to_the_first_command()
        self.session.settle()
        frame = self.script("""
            const term = arenaPage.terminal;
            const buffer = term.buffer.active;
            const screen = document.querySelector('#terminal .xterm-screen')
              .getBoundingClientRect();
            const box = document.getElementById('terminal-box');
            const seen = box.getBoundingClientRect();
            const cell = { width: screen.width / term.cols, height: screen.height / term.rows };
            let top = 0;
            while (!buffer.getLine(buffer.viewportY + top).translateToString(true)
              .startsWith('#####')) ++top;
            return {
              top: screen.top + top * cell.height, bottom: screen.top + (top + 10) * cell.height,
              left: screen.left, right: screen.left + 62 * cell.width,
              seenLeft: seen.left, seenRight: seen.left + box.clientWidth, innerHeight,
              buttons: document.getElementById('answers').getBoundingClientRect().bottom,
            };""")
        self.assertGreaterEqual(frame["top"], -0.5, frame)
        self.assertLessEqual(frame["bottom"], frame["innerHeight"] + 0.5, frame)
        self.assertGreaterEqual(frame["left"], frame["seenLeft"] - 0.5, frame)
        self.assertLessEqual(frame["right"], frame["seenRight"] + 0.5, frame)
        self.assertLessEqual(frame["buttons"], frame["innerHeight"] + 0.5, frame)

    def answer_buttons(self):
        return self.script("""
            return [...document.querySelectorAll('#answers button, #answers input')]
              .filter((element) => !element.classList.contains('status'))
              .map((element) => element.tagName === 'INPUT' ? 'field' : element.textContent);""")

    # A seeded game played by touch alone on a phone-sized page: the name
    # in the answers' field (typed there by the phone's keyboard), each
    # other answer a button, each pause "Continue"; it writes what the
    # native game writes. The buttons are those of the question asked, big
    # enough for a finger, and none covers the terminal.
    def test_a_seeded_game_played_by_touch_writes_what_the_native_game_writes(self):
        answers = kept(os.path.join(SEEDED, "42.in"))
        self.session.touch_viewport(360, 640)
        self.session.open("?seed=42")
        expected = {"name": ["field", "OK"], "job": ["1 Swordsman"],
                    "command": ["1 Attack", "2 Special", "3 Heal", "4 Water", "0 Quit"],
                    "quitting": ["Y: quit", "N: play on"], "pause": ["Continue"]}
        lines = answers.split("\n")
        asked = []
        rows = set()
        deadline = time.monotonic() + 120
        while not self.session.page("ended()") and time.monotonic() < deadline:
            question, waits = self.script("return [arenaPage.question(), arenaPage.waits()];")
            if question is None:
                time.sleep(0.002)
                continue
            self.session.settle()
            asked.append(question)
            if "command" in asked:  # The bar keeps its height: the terminal its rows.
                rows.add(self.script("return arenaPage.terminal.rows;"))
            self.assertEqual(self.answer_buttons(), expected[question], question)
            self.assert_buttons_stand_clear()
            if question == "pause":
                self.session.tap("#answers button.answer")
            elif question == "name":
                self.session.tap("#name-field")
                self.session.browser.execute_cdp_cmd("Input.insertText", {"text": lines.pop(0)})
                self.session.tap("#answers button.answer")
            else:
                line = lines.pop(0)
                index = [label.split(" ")[0].rstrip(":") for label in expected[question]].index(line)
                self.session.tap(f"#answers button.answer:nth-of-type({index + 1})")
            while (self.session.page("waits()") == waits and not self.session.page("ended()")
                   and time.monotonic() < deadline):
                time.sleep(0.002)
        played = self.session.page("transcript()")
        self.assertEqual(played.replace(CLEAR, "\f"), native(42, answers))
        self.assertEqual(set(asked), {"name", "job", "command", "pause"})
        self.assertEqual(len(rows), 1, rows)
        self.assertEqual(self.answer_buttons(), [])

    def assert_buttons_stand_clear(self):
        boxes = self.script("""
            const rect = (element) => { const r = element.getBoundingClientRect();
              return [r.left, r.top, r.right, r.bottom]; };
            return { terminal: rect(document.getElementById('terminal-box')),
                     buttons: [...document.querySelectorAll('#answers button, #answers input')]
                       .map(rect) };""")
        left, top, right, bottom = boxes["terminal"]
        for button in boxes["buttons"]:
            self.assertGreaterEqual(button[2] - button[0], 44, boxes)
            self.assertGreaterEqual(button[3] - button[1], 44, boxes)
            apart = (button[1] >= bottom - 0.5 or button[3] <= top + 0.5 or
                     button[0] >= right - 0.5 or button[2] <= left + 0.5)
            self.assertTrue(apart, boxes)

    # The quit question's buttons send what Y and N would: N plays on, Y quits.
    def test_the_quit_buttons_answer_the_quit_question(self):
        self.session.open("?seed=1")
        self.session.play("Hero\n1\n0")
        self.assertEqual(self.session.page("question()"), "quitting")
        self.assertEqual(self.answer_buttons(), ["Y: quit", "N: play on"])
        self.session.answers_ready()
        self.session.browser.find_element("css selector", "#answers button.answer:nth-of-type(2)").click()
        self.session.wait_until("line")
        self.assertEqual(self.session.page("question()"), "command")
        self.session.play("0\ny")  # The keys themselves still answer.
        self.assertEqual(self.session.page("transcript()").replace(CLEAR, "\f"),
                         native(1, "Hero\n1\n0\nN\n0\ny\n"))

    # The keys that a tap on the first button of each question sends.
    FIRST_BUTTON_KEYS = {"job": ["1", "\r"], "command": ["1", "\r"], "pause": ["\r"]}

    def next_question(self, waits):
        """Waits, a bounded while, for the game's next question after waits."""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            question, now = self.script("return [arenaPage.question(), arenaPage.waits()];")
            if question is not None and now != waits:
                return question
            time.sleep(0.002)
        raise AssertionError(f"no question after wait {waits}")

    # The next question's buttons come within milliseconds where the last
    # ones were, so the second tap of a double tap (50, 150 or 300 ms after
    # the first) would answer it: "1 Swordsman" and "1 Attack" would press
    # "Continue", and "Continue" a command. It answers nothing, and so does
    # the second click of a mouse's double click; a single tap on the next
    # question, once its buttons take a press, answers it.
    def test_a_double_tap_answers_one_question_only(self):
        first = "#answers button.answer"
        for gap in (0.05, 0.15, 0.3):
            with self.subTest(gap=gap):
                self.session.touch_viewport(360, 640)
                self.session.open("?seed=42")
                self.session.answer_lines(["Hero"])
                question = self.next_question(None)
                expected = list(self.session.page("taken()"))
                double_tapped = []
                while len(double_tapped) < 3:
                    self.session.answers_ready()
                    x, y = self.script("""
                        const box = document.querySelector(arguments[0]).getBoundingClientRect();
                        return [box.left + box.width / 2, box.top + box.height / 2];""", first)
                    waits = self.session.page("waits()")
                    self.session.touch("touchStart", x, y)
                    self.session.touch("touchEnd", x, y)
                    time.sleep(gap)
                    self.session.touch("touchStart", x, y)
                    self.session.touch("touchEnd", x, y)
                    expected += self.FIRST_BUTTON_KEYS[question]
                    double_tapped.append(question)
                    # The next question, answered once by a single tap.
                    question = self.next_question(waits)
                    waits = self.session.page("waits()")
                    self.session.tap(first)
                    expected += self.FIRST_BUTTON_KEYS[question]
                    question = self.next_question(waits)
                    self.assertEqual(self.session.page("taken()"), expected, double_tapped)
                self.assertEqual(set(double_tapped) - {"job"}, {"command", "pause"}, double_tapped)
        self.session.reset_viewport()
        self.session.open("?seed=42")
        self.session.answer_lines(["Hero", "1"])
        self.session.wait_until("line")
        self.session.answers_ready()
        expected = list(self.session.page("taken()")) + ["1", "\r"]
        button = self.session.browser.find_element("css selector", first)
        ActionChains(self.session.browser).double_click(button).perform()
        waits = self.session.page("waits()")
        self.session.answers_ready()
        self.session.tap(first)
        expected += ["\r"]
        self.next_question(waits)
        self.assertEqual(self.session.page("taken()"), expected)

    # Each question's set of answers starts where the one before stood, and
    # a lone button ("Continue", "1 Swordsman") sits well inside "1 Attack",
    # never over a gap between two rows of commands, where a finger's stray
    # tap goes to the nearest command, nor over "0 Quit"; "0 Quit" sits over
    # no "Y: quit" of the quit question that it asks.
    def test_each_set_of_answers_stands_where_a_stray_tap_does_no_harm(self):
        inside = 8  # CSS px from each edge: more than a finger's adjustment picks.
        for width, height in ((320, 568), (360, 640), (640, 360), (1280, 800)):
            with self.subTest(window=(width, height)):
                self.session.touch_viewport(width, height)
                self.session.open("?seed=1")
                boxes = {}
                keys = {"name": "Hero\n", "job": "1\n", "pause": " ", "command": "0\n",
                        "quitting": "n\n"}
                waits = None
                while "quitting" not in boxes or "pause" not in boxes:
                    question = self.next_question(waits)
                    waits = self.session.page("waits()")
                    if question not in boxes:
                        self.session.settle()
                        boxes[question] = self.script("""
                            return Object.fromEntries([...document.querySelectorAll(
                              '#answers button, #answers input')].map((element) => {
                                const box = element.getBoundingClientRect();
                                return [element.textContent || element.id,
                                        [box.left, box.top, box.right, box.bottom]]; }));""")
                    self.session.type(keys[question])
                tops = {question: min(box[1] for box in found.values())
                        for question, found in boxes.items()}
                self.assertEqual(len(set(tops.values())), 1, tops)

                def middle(box):
                    return ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)

                def within(point, box, margin):
                    return (box[0] + margin <= point[0] <= box[2] - margin and
                            box[1] + margin <= point[1] <= box[3] - margin)
                attack = boxes["command"]["1 Attack"]
                for lone in (boxes["pause"]["Continue"], boxes["job"]["1 Swordsman"]):
                    self.assertTrue(within(middle(lone), attack, inside), boxes)
                self.assertFalse(within(middle(boxes["command"]["0 Quit"]),
                                        boxes["quitting"]["Y: quit"], -inside), boxes)

    # A press on an answer's button by the keyboard, at once (a keyboard
    # has no double tap): the keys go back to the terminal, where the next
    # key answers the game, and never to nothing.
    def test_an_answer_pressed_by_the_keyboard_gives_the_keys_back_to_the_terminal(self):
        self.session.open("?seed=42")
        self.session.answer_lines(["Hero"])
        for key, question in ((Keys.ENTER, "job"), (" ", "pause")):
            with self.subTest(question=question):
                self.assertEqual(self.next_question(None), question)
                waits = self.session.page("waits()")
                self.script("document.querySelector('#answers button.answer').focus();")
                ActionChains(self.session.browser).send_keys(key).perform()
                self.next_question(waits)
                self.assertEqual(self.script("return document.activeElement.className;"),
                                 "xterm-helper-textarea")
        waits = self.session.page("waits()")
        ActionChains(self.session.browser).send_keys("1" + Keys.ENTER).perform()
        self.next_question(waits)
        self.assertEqual(self.session.page("taken()")[-2:], ["1", "\r"])

    # What the page says to a screen reader over a whole seeded game: the
    # game's text but for its status frames, each line once and in order,
    # and each status screen as a sentence of its figures, once while they
    # stay the same; no ruler. The widget's own live region is gone, and
    # its rows stay for reading line by line.
    def test_the_live_region_says_each_line_once_and_no_ruler(self):
        # Two commands that are none ask again on the same screen.
        answers = "Hero\n1\n5\n7\n" + "1\n" * 200
        self.session.open("?seed=42")
        self.script("""
            window.said = [...document.getElementById('spoken').children]
              .map((line) => line.textContent);
            new MutationObserver((changes) => {
              for (const change of changes) {
                for (const node of change.addedNodes) window.said.push(node.textContent);
              }
            }).observe(document.getElementById('spoken'), { childList: true });""")
        played = self.session.play(answers)
        said = self.script("return window.said;")
        status = re.compile(r"^(.+): HP (\d+) of (\d+), MP (\d+) of (\d+)\. (.+): HP (\d+) of (\d+)\.$")
        sentences = [line for line in said if status.match(line)]
        words = [line for line in said if not status.match(line)]
        for line in said:
            self.assertNotIn("#", line)
            self.assertNotIn("---", line)
        # The frames of the game's own text, read off the transcript here,
        # give the sentences; the rest is the text said.
        frames, rest, lines = [], [], played.replace(CLEAR, "\n").split("\n")
        row = 0
        while row < len(lines):
            if lines[row].startswith("#####"):
                name = re.match(r"# Player +(.+?)   LV\. .*# Opponent +(.+?)   LV\.", lines[row + 1])
                points = re.findall(r"(\d+)/ *(\d+)", lines[row + 2])
                frames.append(f"{name[1]}: HP {points[0][0]} of {points[0][1]}, MP {points[1][0]} "
                              f"of {points[1][1]}. {name[2]}: HP {points[2][0]} of {points[2][1]}.")
                row += 10
                continue
            rest.append(lines[row])
            row += 1
        once = [frame for number, frame in enumerate(frames)
                if number == 0 or frame != frames[number - 1]]
        self.assertGreater(len(frames), len(once))  # Some screens are the same.
        self.assertEqual(sentences, once)
        self.assertEqual("".join(words).replace(" ", ""), "".join(rest).replace(" ", ""))
        self.assertEqual(self.script(
            "return document.querySelectorAll('[aria-live=assertive]').length;"), 0)
        self.assertGreater(self.script(
            "return document.querySelectorAll('.xterm-accessibility-tree > div').length;"), 0)
        # The status key says the whole status.
        self.session.open("?seed=42")
        self.session.play("Hero\n1")
        self.session.type(Keys.F2)
        self.session.settle()
        self.assertEqual(self.session.page("question()"), "command")
        last = self.script("return document.getElementById('spoken').lastElementChild.textContent;")
        # The figures of the seed's first status screen, as the native game draws it.
        self.assertEqual(last, "Hero, level 1: HP 150 of 150, MP 75 of 75, AP 25, DP 25, "
                         "speed 25, experience 75. Your bag: 1 Heal, 1 Magic Water. Warrior, "
                         "level 1: HP 150 of 150, MP 75 of 75, AP 25, DP 25, speed 25, "
                         "experience 75.")
        self.assertEqual(self.session.page("transcript()").replace(CLEAR, "\f"),
                         native(42, "Hero\n1\n"))

    # A screen taller than the terminal scrolls back under a finger too: a
    # drag down shows the rows above, in the widget's scroll-back.
    def test_a_finger_scrolls_the_terminal_back(self):
        self.session.touch_viewport(640, 300)
        self.session.open("?seed=1")
        self.session.play("Hero\n1\n2")  # Up to the pause after the leap attack's level-up.
        self.session.settle()
        before = self.script("const b = arenaPage.terminal.buffer.active; "
                             "return [b.viewportY, b.baseY, scrollY];")
        self.assertGreater(before[1], 0, before)  # Rows above the terminal's screen.
        x, y = self.script("""
            const box = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
            return [box.left + 40, box.top + 20];""")
        self.session.swipe(x, y, y + 120)
        self.session.settle()
        after = self.script("return [arenaPage.terminal.buffer.active.viewportY, scrollY];")
        self.assertLess(after[0], before[0], (before, after))
        self.assertEqual(after[1], before[2], "the page stays where it is")

    def assert_in_view(self, question, rows_below):
        """Checks the page's layout once the game waits: no sideways scroll,
        72 to 80 columns and at least 14 rows, none of them cut by the box
        around the terminal; and the rows from the last row that holds the
        question down to the cursor's row, rows_below it, in the window."""
        self.session.settle()
        shown = self.script("""
            const term = arenaPage.terminal;
            const buffer = term.buffer.active;
            const screen = document.querySelector('#terminal .xterm-screen')
              .getBoundingClientRect();
            const box = document.getElementById('terminal-box').getBoundingClientRect();
            const rowHeight = screen.height / term.rows;
            // Each row of the widget's screen: its text, and where it is drawn.
            const rows = [];
            for (let row = 0; row < term.rows; ++row) {
              const top = screen.top + row * rowHeight;
              rows.push([buffer.getLine(buffer.viewportY + row).translateToString(true),
                         top, top + rowHeight]);
            }
            return {
              rows, cursorRow: buffer.baseY + buffer.cursorY - buffer.viewportY,
              screen: [screen.top, screen.bottom], box: [box.top, box.bottom, box.right],
              scrollWidth: document.documentElement.scrollWidth, innerWidth, innerHeight,
              cols: term.cols, termRows: term.rows,
            };""")
        self.assertLessEqual(shown["scrollWidth"], shown["innerWidth"], shown)
        self.assertLessEqual(shown["box"][2], shown["innerWidth"], shown)
        self.assertGreaterEqual(shown["cols"], 72, shown)
        self.assertLessEqual(shown["cols"], 80, shown)
        self.assertGreaterEqual(shown["termRows"], 14, shown)
        # The box shows the whole terminal: none of its rows is cut.
        self.assertGreaterEqual(shown["screen"][0], shown["box"][0] - 0.5, shown)
        self.assertLessEqual(shown["screen"][1], shown["box"][1] + 0.5, shown)
        texts = [text.rstrip() for text, _, _ in shown["rows"]]
        self.assertIn(question, texts, shown)
        asked = len(texts) - 1 - texts[::-1].index(question)
        self.assertEqual(shown["cursorRow"], asked + rows_below, texts)
        for row in range(asked, asked + rows_below + 1):
            _, top, bottom = shown["rows"][row]
            self.assertGreaterEqual(top, -0.5, (row, shown))
            self.assertLessEqual(bottom, shown["innerHeight"] + 0.5, (row, shown))

    def test_the_end_of_a_game_is_reached_and_left_with_the_keyboard(self):
        self.session.viewport(1000, 800)
        self.session.open("?seed=3")
        self.session.play("Hero\n1\n0\ny\n")
        state = self.script("""
            const again = document.getElementById('again');
            const box = again.getBoundingClientRect();
            return [document.activeElement.id, box.top >= 0 && box.bottom <= innerHeight,
                    document.getElementById('ending').getAttribute('role')];""")
        self.assertEqual(state, ["again", True, "status"])
        self.assertEqual(self.session.text_of("ending"), "The game is over: you left the game.")
        # Shift-Tab goes back to the terminal, and Tab from there to the button.
        active = "return document.activeElement.className || document.activeElement.id;"
        self.session.browser.switch_to.active_element.send_keys(Keys.SHIFT + Keys.TAB)
        self.assertEqual(self.script(active), "xterm-helper-textarea")
        self.session.type(Keys.TAB)
        self.assertEqual(self.script(active), "again")
        self.session.browser.switch_to.active_element.send_keys(Keys.ENTER)
        self.session.wait_until("line")
        self.assertEqual(self.session.page("transcript()"), NAME_PROMPT)
        seed = self.session.text_of("seed-number")
        self.assertNotEqual(seed, "3")
        self.assertEqual(self.session.text_of("ending"), f"A new game, seed {seed}.")
        self.assertIn("seed=" + seed, self.session.browser.current_url)
        self.assertEqual(self.script(active), "xterm-helper-textarea")
        # Space on the button starts a game too.
        self.session.play("Hero\n1\n0\ny\n")
        self.session.browser.switch_to.active_element.send_keys(Keys.SPACE)
        self.session.wait_until("line")
        self.assertNotEqual(self.session.text_of("seed-number"), seed)

    def accessible(self, element_id):
        """The role, the liveness and the text of an element as the browser
        gives them to screen readers (its accessibility tree); None for an
        element that the tree leaves out."""
        browser = self.session.browser
        document = browser.execute_cdp_cmd("DOM.getDocument", {})
        found = browser.execute_cdp_cmd("DOM.querySelector", {
            "nodeId": document["root"]["nodeId"], "selector": "#" + element_id})
        backend = browser.execute_cdp_cmd("DOM.describeNode", {
            "nodeId": found["nodeId"]})["node"]["backendNodeId"]
        nodes = browser.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        by_id = {node["nodeId"]: node for node in nodes}
        region = next((node for node in nodes if node.get("backendDOMNodeId") == backend
                       and not node.get("ignored")), None)
        if region is None:
            return None

        def text(node):
            if node.get("role", {}).get("value") == "StaticText":
                return node["name"]["value"]
            return "".join(text(by_id[child]) for child in node.get("childIds", [])
                           if child in by_id)
        live = {property["name"]: property["value"]["value"]
                for property in region.get("properties", [])}.get("live")
        return region["role"]["value"], live, text(region)

    # The live regions (the notice above the terminal and the ending under
    # it) stay in the accessibility tree while they say nothing, so that a
    # screen reader that watches only the regions it has seen announces the
    # first thing said in them; what each says then is in the tree.
    def test_the_live_regions_are_there_while_they_say_nothing(self):
        self.session.open("?seed=3")
        for region in ("notice", "ending"):
            with self.subTest(region):
                self.assertEqual(self.session.text_of(region), "")
                self.assertEqual(self.accessible(region), ("status", "polite", ""))
        self.session.play("Hero\n1\n0\ny\n")
        self.assertEqual(self.accessible("ending"),
                         ("status", "polite", "The game is over: you left the game."))
        self.assertEqual(self.accessible("notice"), ("status", "polite", ""))
        self.session.open("?seed=abc")
        role, live, said = self.accessible("notice")
        self.assertEqual((role, live), ("status", "polite"))
        self.assertTrue(said.startswith("'abc' is not a seed"), said)
        self.assertEqual(self.accessible("ending"), ("status", "polite", ""))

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
        self.assertEqual(self.session.page("transcript()"), NAME_PROMPT)
        self.assertNotEqual(self.session.text_of("seed-number"), "3")
        self.assertIn("seed=" + self.session.text_of("seed-number"),
                      self.session.browser.current_url)

    # The player's games: every page game is kept, listed under the
    # terminal, and replays from its watch link to the very transcript of
    # the native game, for each of the pinned seeded games.
    def test_every_game_is_kept_and_its_watch_link_replays_it(self):
        self.session.open("?seed=1")
        self.script("localStorage.clear();")
        games = sorted(os.path.basename(path)[:-3]
                       for path in glob.glob(os.path.join(SEEDED, "*.in")))
        self.assertGreaterEqual(len(games), 18)
        for number, game in enumerate(games, 1):
            seed = game.split("-")[0]
            with self.subTest(game=game):
                answers = kept(os.path.join(SEEDED, game + ".in"))
                self.session.open("?seed=" + seed)
                played = self.session.play(answers)
                pinned = kept(os.path.join(SEEDED, game + ".out"))
                self.assertEqual(played.replace(CLEAR, "\f"), pinned)
                lines = self.script("return arenaResults.text();").splitlines()
                self.assertEqual(len(lines), number)
                self.assertIn(f"\tseed={seed}\tanswers=", lines[-1])
                rows = self.session.browser.find_elements("css selector", "#kept-games tr")
                self.assertEqual(len(rows), number)
                self.assertTrue(rows[0].text.startswith(f"{number} "), rows[0].text)
                rows[0].find_element("css selector", "a.watch").click()
                self.session.wait_until("key")
                replayed = self.session.play("")
                self.assertEqual(replayed.replace(CLEAR, "\f"), pinned)
                self.assertIn("(a replay)", self.session.text_of("ending"))
                self.assertEqual(self.session.text_of("notice"), "")
                self.assertEqual(len(self.script(
                    "return arenaResults.text();").splitlines()), number,
                    "a replay is not kept again")

    # A share link carries the seed and the answers: a browser that has
    # never seen the game, with a profile of its own, plays the same game.
    def test_a_share_link_in_a_fresh_browser_replays_the_same_game(self):
        answers = kept(os.path.join(SEEDED, "42.in"))
        self.session.open("?seed=42")
        self.script("localStorage.clear();")
        self.session.play(answers)
        share = self.session.browser.find_element(
            "css selector", "#kept-games tr button.share").get_attribute("data-link")
        query = urllib.parse.urlparse(share).query
        self.assertEqual(urllib.parse.parse_qs(query)["seed"], ["42"])
        fresh = page_session(PAGE)
        try:
            fresh.open("?" + query, first="key")
            replayed = fresh.play("")
            self.assertEqual(replayed.replace(CLEAR, "\f"), native(42, answers))
            self.assertEqual(fresh.browser.execute_script(
                "return arenaResults.text();"), "", "a replay is not kept")
            self.assertEqual(fresh.text_of("seed-number"), "42")
        finally:
            fresh.close()

    # A tampered or cut answers parameter plays as far as it goes, then
    # says so; a bad seed gets the notice of any bad seed.
    def test_a_cut_or_tampered_share_link_replays_as_far_as_it_goes(self):
        for answers, words in (("Hero 1 1", "Hero\n1\n1\n"),
                               ("Hero 1 1\\q 1 1", "Hero\n1\n1\n"),
                               ("Hero 1 1 1\\x4", "Hero\n1\n1\n1\n")):
            with self.subTest(answers=answers):
                query = urllib.parse.urlencode({"seed": "42", "answers": answers})
                self.session.open("?" + query, first="key")
                replayed = self.session.play("")
                self.assertEqual(replayed.replace(CLEAR, "\f"), native(42, words))
                self.assertIn("went as far as its answers go", self.session.text_of("notice"))
        self.session.open("?" + urllib.parse.urlencode({"seed": "x1", "answers": "Hero 1"}))
        self.assertIn("'x1' is not a seed", self.session.text_of("notice"))
        self.assertEqual(self.session.page("transcript()"), NAME_PROMPT)
        errors = [entry for entry in self.session.browser.get_log("browser")
                  if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [])

    # A shared game whose name holds raw 8-bit controls (OSC, ST), controls
    # that reorder a line and a byte that is no UTF-8: the page shows each as
    # "?", as a terminal is shown it, in a straight frame. An override typed
    # on the answer's line is echoed as "?" and kept in the answer.
    def test_a_name_that_could_drive_or_reorder_a_terminal_shows_question_marks(self):
        unsafe = re.compile("[\x00-\x09\x0b-\x1f\x7f-\x9f\u061c\u200e\u200f"
                            "\u202a-\u202e\u2066-\u2069\ufffd]")
        name = "H\\x9d0\\x9cr\u202e\u2066\\xff"
        query = urllib.parse.urlencode({"seed": "1", "answers": name + " 1 1"})
        self.session.open("?" + query, first="key")
        replayed = self.session.play("")
        self.assertIn("# Player  H?0?r???   LV.", replayed)
        self.assertIsNone(unsafe.search(replayed.replace(CLEAR, "")), replayed)
        self.assertEqual(self.script(FRAME_ENDS)[0], [61] * 6)
        self.session.open("?seed=1")
        self.session.type("\u202eZo\u2067")
        self.session.settle()
        self.assertEqual(self.script(SCREEN)[0].rstrip(), NAME_PROMPT + "?Zo?")
        self.session.type(Keys.BACKSPACE + "e")
        self.to_the_first_command()
        typed = self.session.page("transcript()")
        self.assertIn("# Player      ?Zoe   LV.", typed)
        self.assertIsNone(unsafe.search(typed.replace(CLEAR, "")), typed)

    # The list of kept games shows each name by the game's own rule, as the
    # native --results table does: a character past U+FFFF is one character,
    # not two halves; a U+FFFD typed as a name is itself; and a character
    # cut at the name's 256-byte limit leaves one "?" for each of its bytes.
    def test_the_kept_games_show_each_name_by_the_games_rule(self):
        rows = (("a letter past U+FFFF between two others", "A\U0001F600B", "A\U0001F600B"),
                ("two letters past U+FFFF", "\U0001D537\U0001F600", "\U0001D537\U0001F600"),
                ("a typed U+FFFD", "\ufffd", "\ufffd"),
                ("an emoji cut after two of its bytes", "a" * 254 + "\U0001F600",
                 "a" * 254 + "??"))
        self.session.open("?seed=42")
        self.script("localStorage.clear();")
        for _, typed, _ in rows:
            self.session.open("?seed=42")
            self.session.play(typed + "\n1\n0\ny\n")
        shown = self.script("return [...document.querySelectorAll('#kept-games tr')]"
                            ".map((row) => row.cells[1].textContent);")
        # The newest game first.
        for (label, _, name), cell in zip(reversed(rows), shown):
            with self.subTest(label):
                self.assertEqual(cell, name)
        self.assertEqual(len(shown), len(rows))
        # The native table of the very lines that the page kept shows the
        # same names, where they fit its column.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "results")
            with open(path, "wb") as file:
                file.write(self.script(
                    "return arenaResults.text();").encode())
            table = subprocess.run([NATIVE, "--results", "--results-file", path],
                                   capture_output=True, timeout=60, check=True).stdout.decode()
        names = dict(re.findall(r"^ *([0-9]+)  (.*?) *  quit ", table, re.MULTILINE))
        for number, (label, _, name) in enumerate(rows[:3], 1):
            with self.subTest("native: " + label):
                self.assertEqual(names.get(str(number)), name, table)

    # Kept lines that a name typed in the page never makes, as a results
    # file from elsewhere can hold them: the list shows their names as the
    # native table does, one "?" for each raw control byte and each byte
    # that is no UTF-8, one for an encoded control or a reordering control;
    # and a line with an escape that is none is no game, in either.
    def test_the_kept_games_show_raw_and_encoded_controls_as_the_native_table_does(self):
        rows = (("plain letters", "Hero", "Hero"),
                ("raw 8-bit controls and a byte that is no UTF-8", "H\\x9d0\\x9cr\\xff",
                 "H?0?r?"),
                ("an encoded CSI and the reordering controls",
                 "a\\xc2\\x9bb\u202e\u2066\u200fc\u061c", "a?b???c?"),
                ("C0 and DEL", "\\x1b[2J\\x7f", "?[2J?"),
                ("a tab and a line end", "\\t\\n", "??"),
                ("an escape that is none", "x\\qy", None))
        self.session.open("?seed=42")
        self.script("localStorage.clear();")
        self.session.play("Hero\n1\n0\ny\n")
        line = self.script("return arenaResults.text();").rstrip("\n")
        lines = [re.sub(r"\tname=[^\t]*\t", lambda _: f"\tname={name}\t", line)
                 for _, name, _ in rows]
        # Written as the page kept its lines before it kept one key a game.
        self.script("localStorage.clear(); localStorage.setItem('arena.results', arguments[0]);",
                    "\n".join(lines) + "\n")
        self.session.open("?seed=42")
        shown = dict(self.script(
            "return [...document.querySelectorAll('#kept-games tr')]"
            ".map((row) => [row.cells[0].textContent, row.cells[1].textContent]);"))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "results")
            with open(path, "wb") as file:
                file.write(("\n".join(lines) + "\n").encode())
            table = subprocess.run([NATIVE, "--results", "--results-file", path],
                                   capture_output=True, timeout=60, check=True).stdout.decode()
        names = dict(re.findall(r"^ *([0-9]+)  (.*?) *  quit ", table, re.MULTILINE))
        for number, (label, _, name) in enumerate(rows, 1):
            with self.subTest(label):
                self.assertEqual(shown.get(str(number)), name)
                self.assertEqual(names.get(str(number)), name, table)

    # The table of results lines that both readers follow
    # (tests/results_lines.txt), kept in the page as one text that ends in a
    # line cut short: the page lists the games that the native table of
    # every game shows of the same bytes, by the same numbers.
    def test_the_kept_games_are_those_of_the_native_table_of_the_same_lines(self):
        text = ""
        cut = None
        with open(LINES, encoding="utf-8", newline="") as table:
            lines = table.read().split("\n")
        at = 0
        while at < len(lines):
            head = lines[at]
            at += 1
            if head == "" or head.startswith("#"):
                continue
            fields = dict(field.split("=", 1) for field in head.split("\t"))
            line = lines[at]
            at += 1
            ending = {"lf": "\n", "crlf": "\r\n", "none": ""}[fields.get("ending", "lf")]
            if "padded" in fields:
                line += "\tpad="
                line += "x" * (int(fields["padded"]) - len(line.encode()) - len(ending))
            if ending == "":
                cut = line
            else:
                text += line + ending
        text += cut
        self.session.open("?seed=42")
        # The lines alone: no game that another test kept.
        self.script("localStorage.clear(); localStorage.setItem('arena.results', arguments[0]);",
                    text)
        self.session.open("?seed=42")
        shown = self.script("return [...document.querySelectorAll('#kept-games tr')]"
                            ".map((row) => [row.cells[0].textContent,"
                            " row.querySelector('a.watch') !== null,"
                            " row.querySelector('button.share') !== null]);")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "results")
            with open(path, "wb") as file:
                file.write(text.encode())
            native = subprocess.run([NATIVE, "--results", "--all", "--results-file", path],
                                    capture_output=True, timeout=60, check=True).stdout.decode()
        # Each row's game number follows the day it ended, and its replay's
        # mark ends the row: the page replays a seeded game alone, so only
        # a game whose mark is its seed has a watch link and a copy link.
        rows = [re.search(r"[0-9]{4}-[0-9]{2}-[0-9]{2} +([0-9]+)  (.*)$", row)
                for row in native.splitlines()[1:]]
        self.assertNotIn(None, rows, native)
        numbers = [(row[1], row[2].isdigit(), row[2].isdigit()) for row in rows]
        self.assertGreater(len(numbers), 10)
        self.assertGreater(sum(1 for _, seeded, _ in numbers if seeded), 3)
        self.assertGreater(sum(1 for _, seeded, _ in numbers if not seeded), 3)
        self.assertEqual([tuple(row) for row in shown], numbers)
        self.script("localStorage.clear();")

    # A storage that is full, or none at all: the game plays and ends as
    # ever, and a notice says that it was not kept.
    def test_a_full_or_missing_storage_keeps_nothing_and_says_so(self):
        for failure, why in (
                ("new DOMException('full', 'QuotaExceededError')", "is full"),
                ("new DOMException('denied', 'SecurityError')", "keeps no storage")):
            with self.subTest(why=why):
                self.session.open("?seed=42")
                self.script(f"Storage.prototype.setItem = () => {{ throw {failure}; }};")
                played = self.session.play("Hero\n1\n0\ny\n")
                self.assertEqual(played.replace(CLEAR, "\f"), native(42, "Hero\n1\n0\ny\n"))
                self.assertIn("This game was not kept: the browser", self.session.text_of("notice"))
                self.assertIn(why, self.session.text_of("notice"))
                self.assertFalse(self.session.browser.find_element(
                    "id", "again").get_attribute("hidden"))

    def test_the_page_opens_from_its_folder_with_no_server(self):
        self.session.open_file(PAGE)
        self.assertEqual(self.session.page("transcript()"), NAME_PROMPT)
        self.assertRegex(self.session.text_of("seed-number"), r"^[0-9]+$")

    def wait_for(self, session, script, what):
        """Waits, a bounded while, until script returns something true."""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            value = session.browser.execute_script(script)
            if value:
                return value
            time.sleep(0.01)
        raise AssertionError(f"never: {what}")

    # Two tabs of the page whose games end at once: both keeps read what is
    # stored, and only then does either write. Both games are kept, and
    # listed, the first tab's and the second's.
    def test_two_tabs_whose_games_end_together_both_keep_their_games(self):
        browser = self.session.browser
        self.session.open("?seed=42")
        self.script("localStorage.clear(); localStorage.setItem('arena.results', arguments[0]);",
                    "version=1.0.0\tend=2026-01-01T00:00:00Z\tname=Old\tresult=quit\t"
                    "stage=1\tlevel=1\tturns=0\thp=150\tmp=75\n")
        first = browser.current_window_handle
        browser.switch_to.new_window("tab")
        second = browser.current_window_handle
        names = {first: "Ann", second: "Bob"}
        try:
            for tab in (first, second):
                browser.switch_to.window(tab)
                self.session.open("?seed=42")
                self.script("arenaResults.hold();")
                self.session.answer_lines([names[tab], "1", "0"])
                self.session.type("y" + Keys.ENTER)
                self.wait_for(self.session, "return arenaResults.holding() === 1;",
                              "the keep waits to write")
            for tab in (first, second):
                browser.switch_to.window(tab)
                self.script("arenaResults.release();")
                self.session.wait_until("ended")
            for tab in (first, second):
                browser.switch_to.window(tab)
                self.session.open("?seed=42")
                lines = self.script("return arenaResults.text();").splitlines()
                self.assertEqual([re.search("\tname=([^\t]*)", line).group(1) for line in lines],
                                 ["Old", "Ann", "Bob"], lines)
                rows = self.script("return [...document.querySelectorAll('#kept-games tr')]"
                                   ".map((row) => row.cells[1].textContent);")
                self.assertEqual(rows, ["Bob", "Ann", "Old"])
        finally:
            browser.switch_to.window(second)
            browser.close()
            browser.switch_to.window(first)
            self.script("localStorage.clear();")

    # A game kept in another tab of the page shows in this tab's table at
    # once, with no reload; and so does a storage cleared there.
    def test_a_game_kept_in_another_tab_shows_in_this_ones_table(self):
        browser = self.session.browser
        self.session.open("?seed=1")
        self.script("localStorage.clear();")
        self.session.play("Ann\n1\n0\ny\n")
        first = browser.current_window_handle
        count = "return document.querySelectorAll('#kept-games tr').length"
        self.assertEqual(self.script(count + ";"), 1)
        browser.switch_to.new_window("tab")
        try:
            self.session.open("?seed=2")
            self.session.play("Bob\n1\n0\ny\n")
            browser.switch_to.window(first)
            self.wait_for(self.session, count + " === 2;", "the other tab's game is listed")
            names = self.script("return [...document.querySelectorAll('#kept-games tr')]"
                                ".map((row) => row.cells[1].textContent);")
            self.assertEqual(names, ["Bob", "Ann"])
            self.assertFalse(self.script("return document.getElementById('kept').hidden;"))
            browser.switch_to.window(browser.window_handles[-1])
            self.script("localStorage.clear();")
            browser.switch_to.window(first)
            self.wait_for(self.session, "return document.getElementById('kept').hidden;",
                          "the cleared table goes")
            self.assertEqual(self.script(count + ";"), 0)
        finally:
            for tab in browser.window_handles:
                if tab != first:
                    browser.switch_to.window(tab)
                    browser.close()
            browser.switch_to.window(first)
            self.script("localStorage.clear();")

    # A watch link clicked during a game never starts a second run in the
    # module: the replay opens in a new tab, and the game goes on here to
    # the native game's transcript, with no error.
    def test_a_watch_clicked_mid_game_opens_a_new_tab_and_the_game_goes_on(self):
        browser = self.session.browser
        answers = kept(os.path.join(SEEDED, "42.in"))
        self.session.open("?seed=42")
        self.script("localStorage.clear();")
        self.session.play(answers)
        self.session.open("?seed=42")
        tabs = set(browser.window_handles)
        lines = answers.split("\n")
        self.session.answer_lines(lines[:3])
        browser.find_element("css selector", "#kept-games tr a.watch").click()
        self.assertIn("opens in a new tab", self.session.text_of("notice"))
        deadline = time.monotonic() + 10
        while len(browser.window_handles) == len(tabs) and time.monotonic() < deadline:
            time.sleep(0.01)
        new = set(browser.window_handles) - tabs
        self.assertEqual(len(new), 1)
        here = browser.current_window_handle
        browser.switch_to.window(new.pop())
        self.session.wait_until("key")
        replayed = self.session.play("")
        self.assertEqual(replayed.replace(CLEAR, "\f"), native(42, answers))
        browser.close()
        browser.switch_to.window(here)
        self.assertEqual(self.session.page("waiting()"), "line")
        played = self.session.play("\n".join(lines[3:]))
        self.assertEqual(played.replace(CLEAR, "\f"), native(42, answers))
        errors = [entry for entry in browser.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [])

    # A watch link clicked twice fast (a double click) is one click: during
    # a game one new tab, during a replay one too, with a notice that says
    # the replay goes on here; with no game running, one replay here and no
    # tab. The page's window.open is watched, and still opens each tab.
    def test_a_watch_clicked_twice_fast_opens_one_replay(self):
        browser = self.session.browser
        self.session.open("?seed=1")
        self.script("localStorage.clear();")
        self.session.play("Hero\n1\n0\ny\n")
        here = browser.current_window_handle
        twice = """
            if (window.opened === undefined) {
              const open = window.open.bind(window);
              window.open = (...how) => { window.opened.push(how[0]); return open(...how); };
            }
            window.opened = [];
            const watch = document.querySelector('#kept-games a.watch');
            watch.click();
            watch.click();
            return window.opened.length;"""
        try:
            self.session.open("?seed=42")
            self.session.answer_lines(["Hero", "1"])
            self.assertEqual(self.script(twice), 1)
            self.assertIn("this game goes on here", self.session.text_of("notice"))
            self.session.open("?seed=1&answers=Hero+1+0+y", first="key")
            self.script("document.getElementById('replay-toggle').click();")
            self.assertEqual(self.script(twice), 1)
            self.assertIn("the replay here goes on", self.session.text_of("notice"))
            self.script("document.getElementById('replay-toggle').click();")
            self.session.wait_until("ended")
            self.assertEqual(self.script(twice), 0)
            self.session.wait_until("ended")
            self.assertEqual(self.session.page("transcript()").replace(CLEAR, "\f"),
                             native(1, "Hero\n1\n0\ny\n"))
        finally:
            for tab in browser.window_handles:
                if tab != here:
                    browser.switch_to.window(tab)
                    browser.close()
            browser.switch_to.window(here)
            self.script("localStorage.clear();")
        errors = [entry for entry in browser.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [])

    # A reload during a game warns first, and then the game is resumed where
    # it stopped: the keys it took are given again, and the game goes on to
    # the native transcript. A game that is over, or has taken no key yet,
    # does not warn; a page opened anew (not reloaded) starts a new game.
    def test_a_reload_mid_game_warns_and_resumes_the_game(self):
        warns = ("const event = new Event('beforeunload', { cancelable: true });"
                 "dispatchEvent(event); return event.defaultPrevented;")
        answers = kept(os.path.join(SEEDED, "42.in"))
        lines = answers.split("\n")
        for stop in (1, 2, 5):
            with self.subTest(answers_before_the_reload=stop):
                self.session.open("?seed=42")
                self.assertFalse(self.script(warns))
                self.session.answer_lines(lines[:stop])
                self.assertTrue(self.script(warns))
                before = self.session.page("transcript()")
                self.session.browser.refresh()
                self.session.wait_until("line")
                self.session.settle()
                self.assertEqual(self.session.page("transcript()"), before)
                self.assertIn("goes on from where the reload stopped it",
                              self.session.text_of("ending"))
                played = self.session.play("\n".join(lines[stop:]))
                self.assertEqual(played.replace(CLEAR, "\f"), native(42, answers))
                self.assertFalse(self.script(warns))
        self.session.open("?seed=42")
        self.session.answer_lines(["Hero"])
        self.session.open("?seed=42")
        self.assertEqual(self.session.page("transcript()"), NAME_PROMPT)

    # A replay plays itself at the speed chosen, to the native transcript;
    # paused, it waits at its pause for a key, as ever.
    def test_a_replay_plays_itself_and_pauses(self):
        answers = kept(os.path.join(SEEDED, "42.in"))
        query = urllib.parse.urlencode({"seed": "42", "answers": " ".join(answers.split())})
        self.session.open("?" + query, first="key")
        self.script("const speed = document.getElementById('replay-speed');"
                    "speed.value = '50'; speed.dispatchEvent(new Event('change'));")
        self.session.wait_until("ended")
        self.assertEqual(self.session.page("transcript()").replace(CLEAR, "\f"),
                         native(42, answers))
        self.assertTrue(self.script("return document.getElementById('replay-controls').hidden;"))
        self.session.open("?" + query, first="key")
        self.session.click("replay-toggle")
        self.assertEqual(self.script(
            "return document.getElementById('replay-toggle').getAttribute('aria-pressed');"),
            "true")
        waits = self.session.page("waits()")
        self.script("const speed = document.getElementById('replay-speed');"
                    "speed.value = '50'; speed.dispatchEvent(new Event('change'));")
        self.session.settle()
        self.assertEqual(self.session.page("waits()"), waits)
        self.session.click("replay-toggle")
        self.session.wait_until("ended")
        self.assertEqual(self.session.page("transcript()").replace(CLEAR, "\f"),
                         native(42, answers))

    # "copy link" puts the game's link on the clipboard, or, where the
    # browser refuses, shows it in a field to copy by hand: over http the
    # page's address, with the seed and the answers that replay the game.
    def test_copy_link_puts_the_share_address_on_the_clipboard_or_in_a_field(self):
        browser = self.session.browser
        answers = kept(os.path.join(SEEDED, "42.in"))
        self.session.open("?seed=42")
        self.script("localStorage.clear();")
        self.session.play(answers)
        origin = f"http://127.0.0.1:{self.session.server.server_port}"
        browser.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": origin, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        share = browser.find_element("css selector", "#kept-games tr button.share")
        link = share.get_attribute("data-link")
        self.assertTrue(link.startswith(origin + "/index.html?seed=42&answers="), link)
        query = urllib.parse.parse_qs(urllib.parse.urlparse(link).query)
        line = self.script("return arenaResults.text();")
        self.assertEqual(query["answers"], re.findall("\tanswers=([^\t\n]*)", line))
        share.click()
        self.wait_for(self.session, "return document.getElementById('notice').textContent"
                      ".includes('is copied');", "the link is copied")
        browser.set_script_timeout(10)
        self.assertEqual(browser.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0]);"), link)
        self.assertTrue(self.script("return document.getElementById('copy-box').hidden;"))
        self.script("navigator.clipboard.writeText = () => Promise.reject(new Error('no'));")
        share.click()
        self.wait_for(self.session, "return !document.getElementById('copy-box').hidden;",
                      "the field shows the link")
        self.assertEqual(self.script("return document.getElementById('copy-field').value;"), link)
        self.assertEqual(self.script("return document.activeElement.id;"), "copy-field")

    # Where the browser refuses the clipboard on a phone's narrow window, the
    # field with the link fits the page, which never scrolls sideways; it
    # goes with "Play again", as it does when the clipboard takes the link.
    def test_the_field_to_copy_by_hand_fits_a_phone_and_goes_with_play_again(self):
        self.session.open("?seed=1")
        self.script("localStorage.clear();")
        self.session.touch_viewport(320, 568)
        self.session.open("?seed=1")
        self.session.play("W" * 120 + "\u4e2d" * 40 + "\n1\n" + "1\n" * 20 + "0\ny\n")
        self.script("navigator.clipboard.writeText = () => Promise.reject(new Error('no'));"
                    "document.querySelector('#kept-games button.share').click();")
        self.wait_for(self.session, "return !document.getElementById('copy-box').hidden;",
                      "the field shows the link")
        fit = self.script("""
            const field = document.getElementById('copy-field').getBoundingClientRect();
            return { right: field.right, innerWidth,
                     page: document.documentElement.scrollWidth,
                     link: document.getElementById('copy-field').value };""")
        self.assertIn("answers=", fit["link"])
        self.assertLessEqual(fit["right"], fit["innerWidth"], fit)
        self.assertLessEqual(fit["page"], fit["innerWidth"], fit)
        self.session.click("again")
        self.session.wait_until("line")
        self.assertTrue(self.script("return document.getElementById('copy-box').hidden;"))
        self.script("localStorage.clear();")

    # From the page's folder, with no published copy named at its build, the
    # link is the terminal's command that replays the game: its query is
    # the seed and the answers as URLSearchParams writes them.
    def test_a_link_shared_from_the_folder_is_the_terminal_replay_command(self):
        self.session.open_file(PAGE)
        self.script("localStorage.clear();")
        name = "Zo\u00eb's"
        self.session.play(name + "\n1\n0\ny\n")
        link = self.script("return document.querySelector('#kept-games tr button.share')"
                           ".dataset.link;")
        command = re.fullmatch(r"arena --replay '([^']*)'", link)
        self.assertIsNotNone(command, link)
        self.assertEqual(urllib.parse.parse_qs(command.group(1)),
                         {"seed": [self.session.text_of("seed-number")],
                          "answers": [name + " 1 0 y"]})
        self.assertIsNone(self.script("return navigator.serviceWorker?.controller ?? null;"))
        self.assertIsNone(self.script("return document.querySelector('link[rel=manifest]');"))
        self.script("localStorage.clear();")

    # A page built with the address of its published copy (ARENA_PAGE_URL,
    # which the build writes into page-games.js) shares from its folder a
    # link to that copy, with the seed and the answers in its query.
    def test_a_link_shared_from_the_folder_names_the_published_copy(self):
        published = "https://example.org/arena/index.html"
        with tempfile.TemporaryDirectory() as folder:
            copy = os.path.join(folder, "page")
            shutil.copytree(PAGE, copy)
            script = os.path.join(copy, "page-games.js")
            with open(script, encoding="utf-8") as file:
                text = file.read()
            self.assertIn("const kPublishedPage = '';", text)
            with open(script, "w", encoding="utf-8") as file:
                file.write(text.replace("const kPublishedPage = '';",
                                        f"const kPublishedPage = '{published}';"))
            self.session.open_file(copy)
            self.script("localStorage.clear();")
            self.session.play("Hero\n1\n0\ny\n")
            link = self.script("return document.querySelector('#kept-games tr button.share')"
                               ".dataset.link;")
            self.script("localStorage.clear();")
        self.assertEqual(link, published + "?" + urllib.parse.urlencode(
            {"seed": self.session.text_of("seed-number"), "answers": "Hero 1 0 y"}))

    # The kept games in a window 320 pixels wide: stacked rows that never
    # scroll the page sideways, a long name included; and the best-first
    # view ranks them as "arena --results" does.
    def test_the_kept_games_fit_a_phone_and_list_the_best_first(self):
        self.session.open("?seed=42")
        self.script("localStorage.clear();")
        # The seeded game 42 played three ways: a defeat, a quit at once and
        # a quit after some turns, which rank 2, 3, 1 (fewer turns first).
        games = [("Cy", "1\n" + "1\n" * 200), ("W" * 120, "1\n0\ny\n"),
                 ("Bea", "1\n1\n1\n0\ny\n")]
        for name, rest in games:
            self.session.open("?seed=42")
            self.session.play(name + "\n" + rest)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "results")
            with open(path, "wb") as file:
                file.write(self.script("return arenaResults.text();").encode())
            table = subprocess.run([NATIVE, "--results", "--results-file", path],
                                   capture_output=True, timeout=60, check=True).stdout.decode()
        # The game's number follows the day it ended, then its replay: its seed.
        native_order = [int(number) for number in
                        re.findall(r"^ *[0-9]+  .*?  [0-9]{4}-[0-9]{2}-[0-9]{2} +([0-9]+)  42$",
                                   table, re.MULTILINE)]
        self.assertEqual(native_order, [2, 3, 1], table)
        order = "document.getElementById('kept-order')"
        self.script(f"{order}.value = 'best'; {order}.dispatchEvent(new Event('change'));")
        shown = self.script("return [...document.querySelectorAll('#kept-games tr')]"
                            ".map((row) => row.cells[0].textContent);")
        self.assertEqual(shown, [f"{rank} (game {number})"
                                 for rank, number in enumerate(native_order, 1)])
        for width, height in ((320, 568), (360, 640)):
            with self.subTest(f"{width}x{height}"):
                self.session.viewport(width, height)
                self.session.open("?seed=42")
                self.session.fitted()
                fit = self.script("""
                    const kept = document.getElementById('kept');
                    const right = Math.max(...[...kept.querySelectorAll('td, caption, select')]
                      .map((cell) => cell.getBoundingClientRect().right));
                    return { scrollWidth: document.documentElement.scrollWidth, innerWidth,
                             keptScroll: kept.scrollWidth - kept.clientWidth, right };""")
                self.assertLessEqual(fit["scrollWidth"], fit["innerWidth"], fit)
                self.assertLessEqual(fit["keptScroll"], 0, fit)
                self.assertLessEqual(fit["right"], fit["innerWidth"], fit)

    # The kept games in every window, with names short and long: a table
    # where it fits, its names wrapped wherever they need (a long name of a
    # single word too), or else a block for each game; never wider than its
    # box, and the page never scrolls sideways. A window wide enough for it
    # and a short name keeps the table.
    def test_the_kept_table_is_never_wider_than_its_box(self):
        line = ("version=1.1.0\tend=2026-12-19T11:00:00Z\tname={name}\tresult=victory\t"
                "stage=5\tlevel=12\tturns=123\thp=150\tmp=75\tseed=4294967295\t"
                "answers=x 1 0 y\n")
        names = ["Ann", "N" * 10, "W" * 24, "\u4e2d" * 30, "W" * 120 + "\u4e2d" * 40]
        self.session.open("?seed=1")
        try:
            for width, height in ((320, 568), (360, 640), (568, 320), (640, 360), (740, 360),
                                  (800, 600), (1280, 800)):
                for name in names:
                    with self.subTest(window=(width, height), name=len(name)):
                        self.script("localStorage.clear();"
                                    "localStorage.setItem('arena.results', arguments[0]);",
                                    line.format(name=name))
                        self.session.touch_viewport(width, height)
                        self.session.open("?seed=1")
                        self.session.fitted()
                        fit = self.script("""
                            const kept = document.getElementById('kept');
                            const table = kept.querySelector('table');
                            return { table: table.getBoundingClientRect().width,
                                     box: kept.clientWidth, keptScroll: kept.scrollWidth,
                                     page: document.documentElement.scrollWidth, innerWidth,
                                     stacked: kept.classList.contains('stacked'),
                                     name: kept.querySelector('td.name').textContent };""")
                        self.assertEqual(fit["name"], name)
                        self.assertLessEqual(fit["table"], fit["box"] + 0.5, fit)
                        self.assertLessEqual(fit["keptScroll"], fit["box"], fit)
                        self.assertLessEqual(fit["page"], fit["innerWidth"], fit)
                        if width >= 1280 or (width >= 800 and len(name) <= 24):
                            self.assertFalse(fit["stacked"], fit)
                        if width <= 360:
                            self.assertTrue(fit["stacked"], fit)
        finally:
            self.script("localStorage.clear();")

    # A hosted copy plays offline after its first visit: its service worker
    # answers when the server is gone.
    def test_a_hosted_copy_plays_offline_after_its_first_visit(self):
        fresh = page_session(PAGE)
        try:
            fresh.open("?seed=7")
            fresh.browser.set_script_timeout(10)
            fresh.browser.execute_async_script(
                "navigator.serviceWorker.ready.then(() => arguments[0]());")
            self.wait_for(fresh, "return navigator.serviceWorker.controller !== null;",
                          "the worker answers for the page")
            self.assertIsNotNone(fresh.browser.execute_script(
                "return document.querySelector('link[rel=manifest]');"))
            fresh.server.shutdown()
            fresh.server.server_close()
            fresh.browser.refresh()
            fresh.wait_until("line")
            answers = "Hero\n1\n0\ny\n"
            played = fresh.play(answers)
            self.assertEqual(played.replace(CLEAR, "\f"), native(7, answers))
        finally:
            fresh.browser.quit()

    # Game after game in one page, typed with real keys and begun with
    # "Play again": the heap, once collected, stays flat (no game leaves
    # anything behind but its kept line, and the storage is cleared here).
    def test_the_heap_stays_flat_over_twenty_games(self):
        def heap():
            browser = self.session.browser
            browser.execute_cdp_cmd("HeapProfiler.enable", {})
            browser.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
            usage = browser.execute_cdp_cmd("Runtime.getHeapUsage", {})
            # The script's objects, the page's (DOM) objects, and the bytes
            # behind typed arrays.
            return sum(usage.get(part, 0) for part in
                       ("usedSize", "embedderHeapUsedSize", "backingStorageSize"))

        self.session.open("?seed=42")
        for game in range(25):
            self.script("localStorage.clear();")
            self.session.play("Hero\n1\n1\n1\n0\ny\n")
            if game == 4:
                first = heap()
            self.session.click("again")
            self.session.wait_until("line")
        # Below a leak of 125 KB a game (a quarter of the one that a page
        # without its fixes showed): what a collected heap still varies by
        # from one game to the next, about 1 MB on a busy machine, is no leak.
        grown = heap() - first
        self.assertLess(grown, 2_500_000, f"{grown} bytes more after 20 games")

    def test_the_page_carries_and_links_its_licences(self):
        self.session.open("?seed=1")
        links = self.script("return [...document.querySelectorAll('footer a')]"
                            ".map((a) => a.getAttribute('href'));")
        self.assertEqual(sorted(links), ["LICENSE.txt", "licenses/compiler-rt.txt",
                                         "licenses/emscripten.txt", "licenses/libc++.txt",
                                         "licenses/libc++abi.txt", "licenses/musl.txt",
                                         "licenses/xterm.js.txt"])
        for link in links:
            with self.subTest(link):
                with open(os.path.join(PAGE, link), encoding="utf-8") as text:
                    self.assertGreater(len(text.read()), 500)
        with open(os.path.join(PAGE, "xterm.js"), encoding="utf-8") as script:
            self.assertRegex(script.readline(),
                             r"^/\*! xterm\.js [0-9.]+, .* MIT licence: licenses/xterm\.js\.txt \*/$")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
